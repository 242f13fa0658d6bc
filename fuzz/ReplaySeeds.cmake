# Runs a fuzzer once on every committed seed (no fuzzing), after checking that the seeds
# hold an input of each required length:
#   cmake -DFUZZER=<program> -DCORPUS=<dir> -DSIZES=<n;...> -P ReplaySeeds.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB seeds LIST_DIRECTORIES false ${CORPUS}/*)
if(NOT seeds)
    message(FATAL_ERROR "no seeds in ${CORPUS}")
endif()
foreach(seed IN LISTS seeds)
    file(SIZE ${seed} size)
    list(APPEND sizes ${size})
endforeach()
foreach(size IN LISTS SIZES)
    if(NOT size IN_LIST sizes)
        message(FATAL_ERROR "no seed of ${size} bytes in ${CORPUS}")
    endif()
endforeach()

list(LENGTH seeds count)
message(STATUS "${count} seeds from ${CORPUS}")
execute_process(COMMAND ${FUZZER} ${seeds} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${rc}) on a seed in ${CORPUS}")
endif()
