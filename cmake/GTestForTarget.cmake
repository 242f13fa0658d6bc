# GoogleTest for the target being built: the installed package on the host,
# built from Debian's sources when cross-compiling for Windows.
if(CMAKE_CROSSCOMPILING AND WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)
include(WinePrefix)

# Registers a GoogleTest program's cases with ctest. They are listed when ctest runs, so a
# cross build never runs its tests while building; listing a Windows program means starting
# wine, which can take well over GoogleTest's default 5 s when several start at once.
function(add_gtest_cases target)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES FIXTURES_REQUIRED "${PERMA_TEST_FIXTURES}")
endfunction()
