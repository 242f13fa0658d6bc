# perma_static_runtime(<target>)
#
# Links a desktop tool for Linux with libstdc++ and libgcc inside it: the loader then
# binds only the C library's symbols at every start, which was most of a short run's
# work. Sanitizer builds stay dynamic: gcc's sanitizer runtimes are shared libraries that
# bring libstdc++ and libgcc_s themselves, so a second, static copy would share the process
# with them, and those builds are never shipped.
include_guard(GLOBAL)

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(static_runtime_default OFF)
else()
    set(static_runtime_default ON)
endif()
option(PERMA_STATIC_RUNTIME "Link the Linux desktop tools with static libstdc++ and libgcc"
    ${static_runtime_default})

function(perma_static_runtime target)
    if(PERMA_STATIC_RUNTIME AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
