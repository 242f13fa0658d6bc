# Runs the host's hypso and the emulated table printer for every temperature 0..40 and
# fails unless both succeed every time and the printed text is, byte for byte, the
# file the host's hypso leaves.
#   cmake -DHOST=<hypso> -DDEVICE=<elf> -DEMULATOR=<prog|opt|...> -DWORK=<dir>
#         -P CompareWithHost.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(failures "")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/host ${WORK}/device)
foreach(t RANGE 0 40)
    if(t LESS 10)
        set(name hypso0${t}.txt)
    else()
        set(name hypso${t}.txt)
    endif()
    execute_process(COMMAND ${HOST} ${t}
        WORKING_DIRECTORY ${WORK}/host RESULT_VARIABLE host_status)
    if(NOT host_status EQUAL 0 OR NOT EXISTS ${WORK}/host/${name})
        message(FATAL_ERROR "host hypso ${t} exited with ${host_status}, wrote no ${name}")
    endif()
    # Straight to a file: the bytes as printed, no line end touched.
    execute_process(COMMAND ${emulator} ${DEVICE} ${t}
        WORKING_DIRECTORY ${WORK}/device RESULT_VARIABLE device_status
        OUTPUT_FILE ${WORK}/device/${name} ERROR_VARIABLE device_err)
    if(NOT device_status EQUAL 0)
        list(APPEND failures "${t}: emulated table printer exited with ${device_status}: ${device_err}")
        continue()
    endif()
    file(SHA256 ${WORK}/host/${name} host_sum)
    file(SHA256 ${WORK}/device/${name} device_sum)
    if(NOT host_sum STREQUAL device_sum)
        list(APPEND failures "${t}: the printed tables differ from the host's ${name}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The device's maths library changes the tables:\n  ${text}")
endif()
message(STATUS "hypso00.txt to hypso40.txt are the host's, byte for byte")
