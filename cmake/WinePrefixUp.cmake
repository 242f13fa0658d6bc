# cmake -DWINE=<wine> -DWINESERVER=<wineserver> -P WinePrefixUp.cmake
# Creates or updates the wine prefix, waits until every process wine started for it has
# ended, and checks that its command interpreter runs.
execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot --init: ${status}")
endif()
execute_process(COMMAND ${WINESERVER} --wait)
execute_process(COMMAND ${WINE} cmd /c echo ready OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "ready")
    message(FATAL_ERROR "the wine prefix's cmd does not run: ${status} ${out}")
endif()
execute_process(COMMAND ${WINESERVER} --wait)
