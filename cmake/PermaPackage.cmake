# The installed packages: find_package(perma CONFIG) gives perma::perma (the host or the
# device library, whichever build was installed), hypso_add_tables, and on a host install
# the generator itself as perma::hypso; pkg-config's perma.pc gives the same library to a
# build without CMake. Host and device installs may share one prefix path: the version file
# accepts only the one built for the consumer's platform.
include(CMakePackageConfigHelpers)

set(perma_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/perma)

install(EXPORT permaTargets NAMESPACE perma:: DESTINATION ${perma_cmake_dir})
if(TARGET hypso)
    install(EXPORT hypsoTargets NAMESPACE perma:: DESTINATION ${perma_cmake_dir})
endif()

if(PERMA_DEVICE)
    set(PERMA_FLAVOUR device)
else()
    set(PERMA_FLAVOUR host)
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/permaConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfig.cmake
    INSTALL_DESTINATION ${perma_cmake_dir})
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

# pkg-config: the machine options the library was compiled with (a firmware compiles and
# links with the same ones, which also pick the C library's multilib), and the backend's
# define. Paths relative to the file, so the install can move.
string(REGEX MATCHALL "(^| )-m[^ ]+" machine_flags " ${CMAKE_CXX_FLAGS}")
string(STRIP "${machine_flags}" machine_flags)
string(REPLACE ";" "" machine_flags "${machine_flags}")
string(REGEX REPLACE "  +" " " machine_flags "${machine_flags}")
set(pc_cflags "-I\${includedir}")
if(PERMA_DEVICE)
    string(APPEND pc_cflags " -DPERMA_DEVICE")
endif()
string(STRIP "${pc_cflags} ${machine_flags}" pc_cflags)
string(STRIP "-L\${libdir} -lperma ${machine_flags}" pc_libs)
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

Name: perma
Description: Persistent store in battery-backed backup memory (@PERMA_FLAVOUR@ build)
Version: @PROJECT_VERSION@
Cflags: @pc_cflags@
Libs: @pc_libs@
]] @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/perma.pc DESTINATION ${pc_dir})
