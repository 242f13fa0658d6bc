# hypso_add_tables(<target> [TEMPERATURE <0..40>])
#
# Compiles the altitude tables for the sea-level temperature NN (default 15) into <target>,
# once, and gives the target's sources, and those of targets that link it, the declaration
# header and the temperature:
#     #include "hypso_tables.h"   // NUM_PZLUTS, PZLUT_ENTRIES, PA_INIT, PA_DELTA and
#                                 // extern const int gHypso[..][..]
#     HYPSO_TEMPERATURE_C         // defined on the compiler's command line
# Any number of its C and C++ sources may include the header: the one in device/hypso/ of
# the checkout, installed beside perma.h, the same one a build without CMake includes.
# Beside it, hypso_altitude.h: the altitude in cm from a pressure, and the table that reads
# a known height best.
#
# hypso writes hypsoNN.txt at build time into a directory of the target's own
# (<binary dir>/hypso_tables/<target>/), so targets of one directory never share a table,
# and the definition is compiled in a generated unit of the target that includes the
# declaration before the text: the array has external linkage in C++ as in C.
#
# A target whose own source includes "hypsoNN.txt" directly keeps that source as the one
# definition, as before: no generated unit is added, the text's directory goes on the
# include path and the source sees the declaration first (a forced include), so other
# sources may read the table through the header. Two such sources, or one naming another
# temperature, stop the configure. Otherwise the text is not on the include path, so a
# source that starts including it fails to compile instead of linking a second copy.
#
# Call it in the directory that defines <target>. The generator is a host program:
# HYPSO_EXECUTABLE when set; else the hypso target of this build (not when
# cross-compiling); else perma::hypso of a host install; else, inside the project's
# checkout, a host hypso built with the host compiler; else a hypso on the prefix path or PATH.
include_guard(GLOBAL)

set(HYPSO_EXECUTABLE "" CACHE FILEPATH "Host hypso used to generate the altitude tables")

# Builds tools/hypso of the checkout with the host compiler, once per build tree.
function(_hypso_host_build checkout out_exe)
    set(prefix ${CMAKE_BINARY_DIR}/perma-host-hypso)
    set(exe ${prefix}/build/tools/hypso/hypso${CMAKE_HOST_EXECUTABLE_SUFFIX})
    if(NOT TARGET perma_host_hypso)
        include(ExternalProject)
        # An empty toolchain file: nothing of the cross build reaches the host one.
        ExternalProject_Add(perma_host_hypso
            SOURCE_DIR ${checkout}
            PREFIX ${prefix}
            BINARY_DIR ${prefix}/build
            CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_BUILD_TYPE=Release -DPERMA_DEVICE=OFF
                -DPERMA_BUILD_TESTS=OFF -DPERMA_BUILD_TOOLS=OFF -DPERMA_INSTALL=OFF
            # A make of its own, not a part of the outer one's job server.
            BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                ${CMAKE_COMMAND} --build <BINARY_DIR> --target hypso
            BUILD_BYPRODUCTS ${exe}
            BUILD_ALWAYS ON
            INSTALL_COMMAND ""
            EXCLUDE_FROM_ALL ON)
    endif()
    set(${out_exe} ${exe} PARENT_SCOPE)
endfunction()

# The command that runs hypso, the file it depends on, and the target to build first.
function(_hypso_generator target out_command out_file out_target)
    set(checkout ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
    set(first "")
    if(HYPSO_EXECUTABLE)
        set(command ${HYPSO_EXECUTABLE})
        set(file ${HYPSO_EXECUTABLE})
    elseif(TARGET hypso AND NOT CMAKE_CROSSCOMPILING)
        # A target name as the command also orders the build after it.
        set(command hypso)
        set(file hypso)
    elseif(TARGET perma::hypso)
        set(command perma::hypso)
        set(file $<TARGET_FILE:perma::hypso>)
    elseif(EXISTS ${checkout}/tools/hypso/CMakeLists.txt)
        _hypso_host_build(${checkout} command)
        set(file ${command})
        set(first perma_host_hypso)
    else()
        find_program(HYPSO_FOUND_EXECUTABLE hypso)
        if(NOT HYPSO_FOUND_EXECUTABLE)
            message(FATAL_ERROR "hypso_add_tables(${target}): no host hypso to run; set "
                                "HYPSO_EXECUTABLE to the hypso of a host install")
        endif()
        set(command ${HYPSO_FOUND_EXECUTABLE})
        set(file ${HYPSO_FOUND_EXECUTABLE})
    endif()
    set(${out_command} ${command} PARENT_SCOPE)
    set(${out_file} ${file} PARENT_SCOPE)
    set(${out_target} "${first}" PARENT_SCOPE)
endfunction()

# The directory of the declaration header: the installed one when the package set it.
function(_hypso_header_dir out_dir)
    get_property(dir GLOBAL PROPERTY PERMA_HYPSO_INCLUDE_DIR)
    if(NOT dir)
        set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../device/hypso)
        cmake_path(NORMAL_PATH dir)
    endif()
    if(NOT EXISTS ${dir}/hypso_tables.h)
        message(FATAL_ERROR "hypso_add_tables: no hypso_tables.h in ${dir}")
    endif()
    set(${out_dir} ${dir} PARENT_SCOPE)
endfunction()

function(hypso_add_tables target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEMPERATURE" "")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "hypso_add_tables: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    # An empty quoted value is dropped by cmake_parse_arguments without a trace, so the
    # keyword is looked for in the arguments themselves.
    set(keyword_given OFF)
    foreach(i RANGE 1 ${ARGC})
        if(i LESS ARGC AND "${ARGV${i}}" STREQUAL "TEMPERATURE")
            set(keyword_given ON)
        endif()
    endforeach()
    if(keyword_given AND "${arg_TEMPERATURE}" STREQUAL "")
        message(FATAL_ERROR "hypso_add_tables(${target}): TEMPERATURE is given without a value "
                            "(an empty or unset variable?); leave it out for 15 degrees")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "hypso_add_tables: '${target}' is not a target")
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(NOT source_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        message(FATAL_ERROR "hypso_add_tables(${target}): call it in ${source_dir}, "
                            "the directory that defines the target")
    endif()
    get_target_property(earlier ${target} HYPSO_TEMPERATURE)
    if(earlier)
        message(FATAL_ERROR "hypso_add_tables(${target}): the target already has the tables "
                            "for ${earlier} degrees")
    endif()
    if(NOT keyword_given)
        set(arg_TEMPERATURE 15)
    endif()
    if(NOT arg_TEMPERATURE MATCHES "^[0-9]+$" OR arg_TEMPERATURE GREATER 40)
        message(FATAL_ERROR "hypso_add_tables(${target}): TEMPERATURE must be a whole number "
                            "of degrees Celsius from 0 to 40, not '${arg_TEMPERATURE}'")
    endif()
    math(EXPR temp "${arg_TEMPERATURE}")  # drops leading zeros
    if(temp LESS 10)
        set(temp "0${temp}")
    endif()
    set_target_properties(${target} PROPERTIES HYPSO_TEMPERATURE ${temp})

    _hypso_generator(${target} command command_file first)
    if(first)
        add_dependencies(${target} ${first})
    endif()

    set(dir ${CMAKE_CURRENT_BINARY_DIR}/hypso_tables/${target})
    set(text ${dir}/tables/hypso${temp}.txt)
    # No other temperature's text stays where a source could still include it.
    file(MAKE_DIRECTORY ${dir}/tables)
    file(GLOB stale ${dir}/tables/hypso*.txt)
    list(REMOVE_ITEM stale ${text})
    if(stale)
        file(REMOVE ${stale})
    endif()
    add_custom_command(OUTPUT ${text}
        COMMAND ${command} ${temp}
        WORKING_DIRECTORY ${dir}/tables
        DEPENDS ${command_file}
        COMMENT "Generating altitude tables hypso${temp}.txt for ${target}"
        VERBATIM)

    _hypso_header_dir(header_dir)
    target_sources(${target} PRIVATE ${text})
    set_source_files_properties(${text} PROPERTIES HEADER_FILE_ONLY ON)
    # Public: a library that holds the tables gives its users the declaration too.
    target_include_directories(${target} PUBLIC ${header_dir})
    target_compile_definitions(${target} PUBLIC HYPSO_TEMPERATURE_C=${temp})

    # Sources added after this call count too: the definition is placed once the directory
    # is read.
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL _hypso_place_definition [[${target}]] [[${dir}]] ${temp} [[${header_dir}/hypso_tables.h]])")
endfunction()

# Adds the generated definition unit, unless one of the target's sources includes the text.
function(_hypso_place_definition target dir temp header)
    get_target_property(sources ${target} SOURCES)
    set(cxx OFF)
    set(includers "")
    set(named "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|C|cc|cp|cpp|cxx|c\\+\\+|h|hh|hpp|hxx|inl)$")
            continue()
        endif()
        if(NOT source MATCHES "\\.(c|h)$")
            set(cxx ON)
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
        string(FIND "${path}" "${dir}/" generated)
        if(NOT EXISTS ${path} OR generated EQUAL 0)
            continue()
        endif()
        file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]hypso[0-9]+\\.txt[\">]")
        if(lines)
            list(APPEND includers ${path})
            string(REGEX MATCH "hypso[0-9]+\\.txt" named "${lines}")
        endif()
    endforeach()

    list(LENGTH includers count)
    if(count GREATER 1)
        list(JOIN includers "\n  " includers)
        message(FATAL_ERROR "hypso_add_tables(${target}): more than one source includes the "
                            "table text, so each would hold its own copy:\n  ${includers}\n"
                            "Include \"hypso_tables.h\" in them instead.")
    endif()
    if(count EQUAL 1)
        if(NOT named STREQUAL "hypso${temp}.txt")
            message(FATAL_ERROR "hypso_add_tables(${target}): ${includers} includes ${named}, "
                                "but the target's tables are for ${temp} degrees. Include "
                                "\"hypso_tables.h\" instead, which needs no temperature.")
        endif()
        target_include_directories(${target} PRIVATE ${dir}/tables)
        # The declaration first, so that the definition has external linkage in C++ too and
        # the target's other sources link to it.
        if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC"
           OR CMAKE_C_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
            set(force_include /FI${header})
        else()
            set(force_include -include ${header})
        endif()
        set_property(SOURCE ${includers} APPEND PROPERTY COMPILE_OPTIONS ${force_include})
        # Should that source stop including the text, the generated unit must take over.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${includers})
        return()
    endif()

    # The unit is in the target's language: a C unit in a C++ target would need C enabled.
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    get_target_property(linker_language ${target} LINKER_LANGUAGE)
    if(NOT "C" IN_LIST languages OR ("CXX" IN_LIST languages AND (cxx OR linker_language STREQUAL "CXX")))
        set(unit ${dir}/hypso_tables.cpp)
    else()
        set(unit ${dir}/hypso_tables.c)
    endif()
    file(CONFIGURE OUTPUT ${unit} CONTENT [[
/* Generated by hypso_add_tables: the one definition of gHypso for @target@. The declaration
   comes first, so that the definition has external linkage. */
#include "@header@"
#include "tables/hypso@temp@.txt"
]] @ONLY)
    target_sources(${target} PRIVATE ${unit})
    set_source_files_properties(${unit} PROPERTIES OBJECT_DEPENDS ${dir}/tables/hypso${temp}.txt)
endfunction()
