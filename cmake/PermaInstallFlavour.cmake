# One flavour per install prefix. The host and the device build install files of the same
# names (libperma.a, the CMake package, perma.pc), so a second install of the other flavour
# into one prefix refuses before it writes anything; a prefix each can share a prefix path.
# Included before any install rule, so its check runs first.
if(PERMA_DEVICE)
    set(PERMA_FLAVOUR device)
else()
    set(PERMA_FLAVOUR host)
endif()
set(PERMA_BUILT "${PERMA_FLAVOUR} build for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}")
set(perma_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/perma)

file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/PermaInstallFlavourCheck.cmake CONTENT [[
set(version_file "@perma_cmake_dir@/permaConfigVersion.cmake")
if(NOT IS_ABSOLUTE "${version_file}")
    set(version_file "${CMAKE_INSTALL_PREFIX}/${version_file}")
endif()
set(version_file "$ENV{DESTDIR}${version_file}")
if(EXISTS "${version_file}")
    file(STRINGS "${version_file}" installed REGEX "^set\\(_perma_built ")
    string(REGEX REPLACE "^set\\(_perma_built \"(.*)\"\\)$" "\\1" installed "${installed}")
    if(NOT installed STREQUAL "@PERMA_BUILT@")
        message(FATAL_ERROR "${CMAKE_INSTALL_PREFIX} holds the perma ${installed}; this "
            "@PERMA_BUILT@ would overwrite its library and packages. Install it into a "
            "prefix of its own (both may be on one CMAKE_PREFIX_PATH).")
    endif()
endif()
]] @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/PermaInstallFlavourCheck.cmake)
