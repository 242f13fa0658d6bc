# The installed CMake package: find_package(perma CONFIG) gives perma::perma (the host or
# the device library, whichever build was installed), hypso_add_tables, and on a host
# install the generator itself as perma::hypso.
include(CMakePackageConfigHelpers)

set(perma_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/perma)

install(EXPORT permaTargets NAMESPACE perma:: DESTINATION ${perma_cmake_dir})
if(TARGET hypso)
    install(EXPORT hypsoTargets NAMESPACE perma:: DESTINATION ${perma_cmake_dir})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/permaConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfig.cmake
    INSTALL_DESTINATION ${perma_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/permaConfigVersion.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/permaConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/HypsoTables.cmake
    DESTINATION ${perma_cmake_dir})
