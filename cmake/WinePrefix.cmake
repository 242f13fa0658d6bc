# The tests of a Windows build run under wine. A new WINEPREFIX is created by the first
# program started in it and is finished in the background afterwards; tests started
# meanwhile can find its command interpreter unable to start a program (status 9009). So
# one setup test brings the prefix up and waits for wine to settle, and every Windows test
# requires it (PERMA_TEST_FIXTURES). Every test program is started through wine-retry, since
# wine itself now and then fails to start one when many start at once.
include_guard(GLOBAL)

set(PERMA_TEST_FIXTURES "")
if(CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine)
    get_filename_component(wine_dir ${wine} DIRECTORY)
    find_program(PERMA_WINESERVER NAMES wineserver64 wineserver HINTS ${wine_dir})
    if(NOT PERMA_WINESERVER)
        message(FATAL_ERROR "no wineserver beside ${wine}: it waits for a new wine prefix")
    endif()
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine-retry")
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-retry
            ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} "-DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}"
        -DWINESERVER=${PERMA_WINESERVER} -P ${CMAKE_CURRENT_LIST_DIR}/WinePrefixUp.cmake)
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
    set(PERMA_TEST_FIXTURES wine_prefix)
endif()
