# hypso_host_program(<var>)
#
# Sets <var> to a hypso that runs on this machine, the reference a cross-built
# one is held to: HYPSO_EXECUTABLE when given, else this checkout's hypso built
# for the host with the host's default compiler, as the target hypso_host.
include_guard(GLOBAL)
include(ExternalProject)

function(hypso_host_program var)
    if(HYPSO_EXECUTABLE)
        set(${var} ${HYPSO_EXECUTABLE} PARENT_SCOPE)
        return()
    endif()
    set(host_dir ${CMAKE_BINARY_DIR}/hypso-host)
    if(NOT TARGET hypso_host)
        ExternalProject_Add(hypso_host
            SOURCE_DIR ${PROJECT_SOURCE_DIR}
            BINARY_DIR ${host_dir}
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
            # A make of its own, not a part of the outer one's job server.
            BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                ${CMAKE_COMMAND} --build ${host_dir} --target hypso
            BUILD_BYPRODUCTS ${host_dir}/tools/hypso/hypso
            INSTALL_COMMAND ""
            # Its own build decides what is out of date.
            BUILD_ALWAYS ON)
    endif()
    set(${var} ${host_dir}/tools/hypso/hypso PARENT_SCOPE)
endfunction()
