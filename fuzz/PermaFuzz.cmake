# perma_add_fuzzer(<name> SOURCES <src>... [LIBRARIES <lib>...] CORPUS <dir> [SIZES <n>...])
#
# A libFuzzer program <name>. SOURCES hold the checking code, LIBRARIES the code under
# test, which alone gets comparison tracing. The seed directory <dir> is committed and never
# minimised: a crash found later joins it as one more file. The test <name>_seeds runs the
# program once on every file there and checks that the directory holds an input of each
# length in SIZES, the limits the program's decoder has.
# The target fuzz_<name> fuzzes it in one process for PERMA_FUZZ_SECONDS from those seeds,
# an input that takes over 10 s counting as a failure; the target fuzz runs every one.
include_guard(GLOBAL)

set(PERMA_FUZZ_SECONDS 60 CACHE STRING "Time the fuzz target spends on each fuzzer")
if(NOT TARGET fuzz)
    add_custom_target(fuzz)
endif()

function(perma_add_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS" "SOURCES;LIBRARIES;SIZES")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES OR NOT arg_CORPUS)
        message(FATAL_ERROR "perma_add_fuzzer(${name}): needs SOURCES and CORPUS, got ${ARGN}")
    endif()
    get_filename_component(corpus ${arg_CORPUS} ABSOLUTE)
    if(NOT IS_DIRECTORY ${corpus})
        message(FATAL_ERROR "perma_add_fuzzer(${name}): no seed directory ${corpus}")
    endif()

    add_executable(${name} ${arg_SOURCES})
    # The checking code's own comparisons would crowd out those of the code under test in
    # libFuzzer's table of recent compares, and slow every run: branch coverage only.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer -fno-sanitize-coverage=trace-cmp)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})

    add_test(NAME ${name}_seeds
        COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DCORPUS=${corpus}
            "-DSIZES=${arg_SIZES}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ReplaySeeds.cmake)

    # New inputs go to a directory in the build tree; the committed seeds stay as they are.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
    set(artifacts ${CMAKE_CURRENT_BINARY_DIR}/${name}.crashes/)
    add_custom_target(fuzz_${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work} ${artifacts}
        COMMAND ${name} -max_total_time=${PERMA_FUZZ_SECONDS} -timeout=10 -print_final_stats=1
            -artifact_prefix=${artifacts} ${work} ${corpus}
        DEPENDS ${name}
        COMMENT "Fuzzing ${name} for ${PERMA_FUZZ_SECONDS} s"
        USES_TERMINAL
        VERBATIM)
    add_dependencies(fuzz fuzz_${name})
endfunction()
