# Checks the device build of the store as a firmware engineer would before linking it:
#   cmake -DCHECK=<undefined|halfword|checksum-loop|text-size> -DLIB=libperma.a
#         -DNM=... -DOBJDUMP=... -DSIZE=... [-DMAX_TEXT=2560] -P CheckDeviceLibrary.cmake
# that a C++ firmware linked without --gc-sections holds none of the C interface:
#   cmake -DCHECK=no-c-interface -DELF=firmware.elf -DNM=... -P CheckDeviceLibrary.cmake
# and the sources as a firmware's own build compiles them:
#   cmake -DCHECK=plain-compile -DCXX=... -DFLAGS="..." -DSOURCE_DIR=device/perma
#         -DWORK=<scratch dir> -DNM=... -P CheckDeviceLibrary.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/RunTool.cmake)

# The symbol names of nm output lines of the given kinds ("U", or "[A-Za-z]").
function(nm_symbols out text kinds)
    string(REGEX MATCHALL "(^|\n)[ \t0-9a-fA-F]* ${kinds} [^\n]+" lines "${text}")
    set(names "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n?[ \t0-9a-fA-F]* ${kinds} " "" name "${line}")
        list(APPEND names "${name}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "undefined")
    # The store links against nothing: not the C library, not a runtime helper. Its objects
    # may call each other (the C interface calls the class); what no object of the archive
    # defines, a firmware would have to bring.
    run_tool(text ${NM} -u ${LIB})
    nm_symbols(undefined "${text}" "U")
    run_tool(text ${NM} --defined-only ${LIB})
    nm_symbols(defined "${text}" "[A-Za-z]")
    list(REMOVE_ITEM undefined ${defined})
    if(undefined)
        list(JOIN undefined "\n  " names)
        message(FATAL_ERROR "${LIB} needs symbols none of its objects defines:\n  ${names}")
    endif()
    message(STATUS "${LIB}: every symbol an object needs, an object of it defines")

elseif(CHECK STREQUAL "no-c-interface")
    run_tool(text ${NM} ${ELF})
    string(REGEX MATCHALL "[^\n]* CPerma_[^\n]*" found "${text}")
    if(found)
        message(FATAL_ERROR "${ELF} links the C interface:\n${found}")
    endif()
    message(STATUS "${ELF}: no CPerma_ function linked")

elseif(CHECK STREQUAL "halfword")
    # Backup memory is reached by byte accesses only.
    run_tool(text ${OBJDUMP} -d ${LIB})
    string(REGEX MATCHALL "\n[^\n]*\t(ldrh|strh|ldrsh)[^\n]*" found "${text}")
    if(found)
        message(FATAL_ERROR "halfword accesses in ${LIB}:${found}")
    endif()
    message(STATUS "${LIB}: no ldrh, strh or ldrsh")

elseif(CHECK STREQUAL "checksum-loop")
    # The 908-byte sum must stay an inline loop: no call inside either checksum operation.
    run_tool(text ${OBJDUMP} -d ${LIB})
    foreach(op BadChecksum UpdateChecksum)
        string(REGEX MATCH "<_ZN6CPerma[0-9]+${op}Ev>:\n([^\n]+\n)+" body "${text}")
        if(NOT body)
            message(FATAL_ERROR "CPerma::${op} not found in ${LIB}")
        endif()
        if(body MATCHES "\t(bl|blx)\t")
            message(FATAL_ERROR "CPerma::${op} makes a call:\n${body}")
        endif()
    endforeach()
    message(STATUS "${LIB}: checksum loops make no calls")

elseif(CHECK STREQUAL "text-size")
    run_tool(text ${SIZE} -t ${LIB})
    string(REGEX MATCH "\n[ \t]*([0-9]+)[^\n]*\\(TOTALS\\)" total "${text}")
    set(bytes "${CMAKE_MATCH_1}")
    message(STATUS "${LIB}: ${bytes} bytes of text (budget ${MAX_TEXT})\n${text}")
    if(bytes GREATER MAX_TEXT)
        message(FATAL_ERROR "${LIB} has ${bytes} bytes of text, over the ${MAX_TEXT}-byte budget")
    endif()

elseif(CHECK STREQUAL "plain-compile")
    # Only the firmware's flags: no PERMA_DEVICE, exceptions on. The store still gets the
    # device backend and needs nothing from outside (no stand-in array, no unwind personality
    # routine); its C interface needs only the store; the host stand-in's source compiles to
    # nothing and its header refuses.
    separate_arguments(flags UNIX_COMMAND "${FLAGS}")
    file(MAKE_DIRECTORY ${WORK})
    foreach(source perma perma_c backup_memory_host)
        run_tool(ignored ${CXX} ${flags} -c ${SOURCE_DIR}/${source}.cpp -o ${WORK}/${source}.o)
    endforeach()
    run_tool(text ${NM} -u ${WORK}/perma.o)
    if(NOT text STREQUAL "")
        message(FATAL_ERROR "perma.cpp compiled with '${FLAGS}' needs:\n${text}")
    endif()
    run_tool(text ${NM} -u ${WORK}/perma_c.o)
    string(REGEX REPLACE "[ \t]+U _ZN6CPerma[^\n]*\n" "" foreign "${text}")
    if(NOT foreign STREQUAL "")
        message(FATAL_ERROR
            "perma_c.cpp compiled with '${FLAGS}' needs more than CPerma:\n${foreign}")
    endif()
    run_tool(text ${NM} ${WORK}/backup_memory_host.o)
    if(NOT text STREQUAL "")
        message(FATAL_ERROR "backup_memory_host.cpp compiled with '${FLAGS}' defines:\n${text}")
    endif()
    execute_process(
        COMMAND ${CXX} ${flags} -fsyntax-only -x c++ ${SOURCE_DIR}/backup_memory_host.h
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(rc EQUAL 0 OR NOT out MATCHES "backup_memory_host.h is the host stand-in")
        message(FATAL_ERROR "backup_memory_host.h does not refuse '${FLAGS}' (${rc}):\n${out}")
    endif()
    message(STATUS "'${FLAGS}': device backend, no outside symbol, no host stand-in")

else()
    message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
