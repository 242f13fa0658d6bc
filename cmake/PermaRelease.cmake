# A release: every package a user downloads, each named with the version, in
# <build>/packages beside SHA256SUMS. The host build itself makes the host packages (the
# Debian package and a .tar.gz); the device library, the Windows programs and the pilot's
# page are built here too, each by its own toolchain in a build tree of its own, and staged
# for the package presets that wrap them (cmake --workflow --preset release).
include_guard(GLOBAL)
include(ExternalProject)

set(PERMA_RELEASE_DIR ${CMAKE_BINARY_DIR}/packages)
set(stage ${CMAKE_BINARY_DIR}/stage)
set(release_name flight-instrument)
# Packages hold what a user installs: no tests, benchmarks or fuzzers.
set(release_options -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=OFF
    -DPERMA_BUILD_BENCH=OFF -DPERMA_FUZZ=OFF)
# CPack builds everything again with DESTDIR set to its own staging folder; the staged
# installs here must still land in the stage.
set(release_install ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install)
set(release_configure ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
    ${release_options})

ExternalProject_Add(release_device
    SOURCE_DIR ${PROJECT_SOURCE_DIR} BINARY_DIR ${CMAKE_BINARY_DIR}/release-device
    CONFIGURE_COMMAND ${release_configure}
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/arm-none-eabi.cmake
        -DCMAKE_BUILD_TYPE=MinSizeRel
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/device
    COMMAND ${release_install} <BINARY_DIR> --prefix ${stage}/device
    BUILD_ALWAYS ON)

# The two programs, the license and how to run them; nothing of the library.
configure_file(${PROJECT_SOURCE_DIR}/cmake/release-windows.txt ${stage}/windows-readme.txt
    NEWLINE_STYLE CRLF)
ExternalProject_Add(release_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR} BINARY_DIR ${CMAKE_BINARY_DIR}/release-windows
    CONFIGURE_COMMAND ${release_configure}
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target hypso permatool
    INSTALL_COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/windows ${stage}/windows-install
    COMMAND ${release_install} <BINARY_DIR> --prefix ${stage}/windows-install --strip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/windows
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/windows-install/bin/hypso.exe
        ${stage}/windows-install/bin/permatool.exe ${stage}/windows
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/windows-readme.txt ${stage}/windows/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/windows/LICENSE.txt
    BUILD_ALWAYS ON)

# emscripten's configure runs node scripts that need Debian's node modules.
set(release_emscripten /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    CACHE FILEPATH "emscripten's CMake toolchain file, for the release's page")
ExternalProject_Add(release_web
    SOURCE_DIR ${PROJECT_SOURCE_DIR} BINARY_DIR ${CMAKE_BINARY_DIR}/release-web
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${release_configure}
        -DCMAKE_TOOLCHAIN_FILE=${release_emscripten} -DCMAKE_BUILD_TYPE=MinSizeRel
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/web
    COMMAND ${release_install} <BINARY_DIR> --prefix ${stage}/web
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/web/share/permatool/web
    # The one-file page is a download of its own.
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PERMA_RELEASE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/web/share/permatool/web/permatool.html
        ${PERMA_RELEASE_DIR}/permatool-${PROJECT_VERSION}.html
    BUILD_ALWAYS ON)

# SHA256SUMS lists every package in the folder, written anew after each package is made.
set(release_sums ${CMAKE_BINARY_DIR}/ReleaseSums.cmake)
# CPack runs it once a package is made, before moving it here from CPACK_PACKAGE_FILES.
file(WRITE ${release_sums} [[
set(dir "${CPACK_PACKAGE_DIRECTORY}")
file(GLOB names LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
set(made "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${file}" NAME)
    list(APPEND names "${name}")
    set(path_${name} "${file}")
endforeach()
list(REMOVE_ITEM names SHA256SUMS)
list(REMOVE_DUPLICATES names)
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
    if(NOT DEFINED path_${name})
        set(path_${name} "${dir}/${name}")
    endif()
    file(SHA256 "${path_${name}}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${dir}/SHA256SUMS" "${sums}")
]])

# The host packages: hypso, permatool, the host library, its headers, CMake package and
# pkg-config file, from this build's own install rules.
set(CPACK_PACKAGE_NAME ${release_name})
set(CPACK_PACKAGE_VENDOR "The flight instrument software authors")
set(CPACK_PACKAGE_CONTACT "The flight instrument software authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Altitude table generator, backup-memory image tool and host store library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PERMA_RELEASE_DIR})
set(CPACK_PACKAGE_FILE_NAME ${release_name}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The programs are linked statically: they need no library at run time. A firmware built
# against the package needs a compiler and CMake or pkg-config, which the user picks.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake (>= 3.25), g++ | c++-compiler, make, pkg-config")
set(CPACK_POST_BUILD_SCRIPTS ${release_sums})
include(CPack)

# The staged builds as archives of their own, one CPack configuration each.
function(perma_release_archive config generator file_name staged)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${config} CONTENT [[
set(CPACK_GENERATOR @generator@)
set(CPACK_PACKAGE_NAME @release_name@)
set(CPACK_PACKAGE_VERSION @PROJECT_VERSION@)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "@CPACK_PACKAGE_DESCRIPTION_SUMMARY@")
set(CPACK_PACKAGE_DESCRIPTION "@CPACK_PACKAGE_DESCRIPTION_SUMMARY@")
set(CPACK_PACKAGE_FILE_NAME @file_name@)
set(CPACK_PACKAGE_DIRECTORY @PERMA_RELEASE_DIR@)
set(CPACK_INSTALLED_DIRECTORIES "@staged@;.")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_POST_BUILD_SCRIPTS @release_sums@)
]] @ONLY)
endfunction()
perma_release_archive(CPackDeviceConfig.cmake TGZ
    ${release_name}-device-${PROJECT_VERSION}-arm-none-eabi ${stage}/device)
perma_release_archive(CPackWindowsConfig.cmake ZIP
    ${release_name}-${PROJECT_VERSION}-windows-x86_64 ${stage}/windows)
perma_release_archive(CPackWebConfig.cmake ZIP
    permatool-web-${PROJECT_VERSION} ${stage}/web/share/permatool/web)
