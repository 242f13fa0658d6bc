# Runs a device program under the emulator with an instruction trace and reads the trace
# with perma_cycles:
#   cmake -DMODE=bench|check -DEMULATOR="qemu-arm;-cpu;ti925t" -DPROGRAM=<elf> -DMAP=<map>
#         -DARCHIVE=libperma.a -DOBJDUMP=... -DCYCLES=<perma_cycles> -DWORK=<dir>
#         [-DFIRMWARE_MAP=<map> -DFIRMWARE_GOAL=<bytes>] -P RunBench.cmake
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${WORK})
set(trace ${WORK}/trace.log)
set(listing ${WORK}/listing.txt)
set(ops ${WORK}/operations.txt)

# The operations and what they must store, then the traced run: one instruction a
# translation block, each logged with the registers before it ran.
if(MODE STREQUAL "bench")
    execute_process(COMMAND ${EMULATOR} ${PROGRAM} --list
        OUTPUT_FILE ${ops} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} --list failed under the emulator (${rc}): ${err}")
    endif()
endif()
execute_process(COMMAND ${EMULATOR} -singlestep -d exec,cpu,nochain -D ${trace} ${PROGRAM}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed under the emulator (${rc}): ${out}${err}")
endif()
execute_process(COMMAND ${OBJDUMP} -d ${PROGRAM} OUTPUT_FILE ${listing} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${PROGRAM} failed (${rc})")
endif()

execute_process(COMMAND ${CYCLES} ${MODE} --listing ${listing} --trace ${trace} --ops ${ops}
    --map ${MAP} --archive ${ARCHIVE} RESULT_VARIABLE status OUTPUT_VARIABLE figures)
# The trace is large; what it says is in the figures.
file(REMOVE ${trace})

if(FIRMWARE_MAP)
    execute_process(COMMAND ${CYCLES} store-code --map ${FIRMWARE_MAP} --archive ${ARCHIVE}
        --goal ${FIRMWARE_GOAL} RESULT_VARIABLE firmware_status OUTPUT_VARIABLE firmware)
    string(APPEND figures "${firmware}")
    if(NOT firmware_status EQUAL 0)
        set(status ${firmware_status})
    endif()
endif()
# Kept beside the build, as a test's output shows only when it fails or runs verbosely.
file(WRITE ${WORK}/figures.txt "${figures}")
message("${figures}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "perma_cycles ${MODE}: exit status ${status}")
endif()
