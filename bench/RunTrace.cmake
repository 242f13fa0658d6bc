# Runs a device program under the emulator with an instruction trace and reads the trace
# with perma_cycles:
#   cmake -DMODE=bench|check|calls -DEMULATOR="qemu-arm|-cpu|ti925t" -DPROGRAM=<elf>
#         -DCYCLES=<perma_cycles> -DOBJDUMP=... -DWORK=<dir> "-DARGS=--archive|libperma.a"
#         [-DFIRMWARES=<map>|<goal>|...] [-DREPORT=<script>] -P RunTrace.cmake
# The program's link map is <elf>.map. A REPORT script is included at the end with the
# figures in `figures` and the program's output in `output`.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" firmwares "${FIRMWARES}")
file(MAKE_DIRECTORY ${WORK})
set(trace ${WORK}/trace.log)
set(listing ${WORK}/listing.txt)
set(ops ${WORK}/operations.txt)

# The operations and what they must store, then the traced run: one instruction a
# translation block, each logged with the registers before it ran.
if(MODE STREQUAL "bench")
    execute_process(COMMAND ${emulator} ${PROGRAM} --list
        OUTPUT_FILE ${ops} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} --list failed under the emulator (${rc}): ${err}")
    endif()
    set(listed --ops ${ops})
endif()
execute_process(COMMAND ${emulator} -singlestep -d exec,cpu,nochain -D ${trace} ${PROGRAM}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed under the emulator (${rc}): ${output}${err}")
endif()
execute_process(COMMAND ${OBJDUMP} -d ${PROGRAM} OUTPUT_FILE ${listing} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${PROGRAM} failed (${rc})")
endif()

execute_process(COMMAND ${CYCLES} ${MODE} --listing ${listing} --trace ${trace}
    --map ${PROGRAM}.map ${args} ${listed} RESULT_VARIABLE status OUTPUT_VARIABLE figures)
# The trace is large; what it says is in the figures.
file(REMOVE ${trace})

# What each firmware links of the archive, against its goal.
while(firmwares)
    list(POP_FRONT firmwares map goal)
    get_filename_component(firmware ${map} NAME_WE)
    execute_process(COMMAND ${CYCLES} store-code --map ${map} ${args} --goal ${goal}
        RESULT_VARIABLE firmware_status OUTPUT_VARIABLE code)
    string(APPEND figures "${firmware}:\n${code}")
    if(NOT firmware_status EQUAL 0)
        set(status ${firmware_status})
    endif()
endwhile()
# Kept beside the build, as a test's output shows only when it fails or runs verbosely.
file(WRITE ${WORK}/figures.txt "${figures}")
message("${figures}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "perma_cycles ${MODE}: exit status ${status}")
endif()
if(REPORT)
    include(${REPORT})
endif()
