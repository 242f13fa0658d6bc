# The installed packages: find_package(perma CONFIG) gives perma::perma (the host or the
# device library, whichever build was installed), hypso_add_tables, and on a host install
# the generator itself as perma::hypso; beside them the ARM toolchain file. pkg-config's
# perma.pc gives the same library to a build without CMake. Host and device installs, each
# in a prefix of its own (PermaInstallFlavour), may share one prefix path: the version file
# accepts only the one built for the consumer's platform.
include(CMakePackageConfigHelpers)

install(EXPORT permaTargets NAMESPACE perma:: DESTINATION ${perma_cmake_dir})
if(TARGET hypso)
    install(EXPORT hypsoTargets NAMESPACE perma:: DESTINATION ${perma_cmake_dir})
endif()

# perma.h and the tables' declaration header; beside the device library, perma_fast.ld.
set(PERMA_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/perma)
set(PERMA_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/permaConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfig.cmake
    INSTALL_DESTINATION ${perma_cmake_dir}
    PATH_VARS PERMA_HEADER_DIR PERMA_LIBRARY_DIR)
# The number alone; permaConfigVersion.cmake adds the platform.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/permaVersionNumber.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/permaConfigVersion.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfigVersion.cmake @ONLY)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfigVersion.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/permaVersionNumber.cmake
    ${CMAKE_CURRENT_LIST_DIR}/HypsoTables.cmake
    DESTINATION ${perma_cmake_dir})
# The handheld's toolchain file, so that a firmware built against an install needs no
# checkout: --toolchain <prefix>/lib/cmake/perma/arm-none-eabi.cmake.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake DESTINATION ${perma_cmake_dir})

# pkg-config: the machine options the library was compiled with (a firmware compiles and
# links with the same ones, which also pick the C library's multilib), and the backend's
# define. The variables let a Makefile test the flavour and take the include path and
# define alone (shared_cflags) for sources it builds with other machine options, such as
# ARM code beside the thumb library. Paths relative to the file, so the install can move.
string(REGEX MATCHALL "(^| )-m[^ ]+" machine_flags " ${CMAKE_CXX_FLAGS}")
string(STRIP "${machine_flags}" machine_flags)
string(REPLACE ";" "" machine_flags "${machine_flags}")
string(REGEX REPLACE "  +" " " machine_flags "${machine_flags}")
set(pc_shared_cflags "-I\${includedir}")
set(pc_fast_ldflags "")
if(PERMA_DEVICE)
    string(APPEND pc_shared_cflags " -DPERMA_DEVICE")
    set(pc_fast_ldflags "-Wl,-T,\${libdir}/perma_fast.ld")
endif()
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${pc_dir}")
    set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH pc_up /root/${pc_dir} /root)
    string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
    set(pc_prefix "\${pcfiledir}/${pc_up}")
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/perma.pc CONTENT [[
prefix=@pc_prefix@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@/perma
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
flavour=@PERMA_FLAVOUR@
machine_flags=@machine_flags@
shared_cflags=@pc_shared_cflags@
fast_ldflags=@pc_fast_ldflags@

Name: perma
Description: Persistent store in battery-backed backup memory (@PERMA_FLAVOUR@ build)
Version: @PROJECT_VERSION@
License: MIT
Cflags: ${shared_cflags} ${machine_flags}
Libs: -L${libdir} -lperma ${machine_flags}
]] @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/perma.pc DESTINATION ${pc_dir})

# Every install carries the license the library is linked under.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/perma)
