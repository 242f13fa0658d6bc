# perma_static_link(<target>)
#
# Links a desktop tool for Linux statically, the C and C++ runtimes inside it: a short run
# was mostly the loader finding and binding the shared libraries (libstdc++ alone made
# `permatool check` eight times the instructions), and a static link leaves only the
# program's own work and its system calls. The tools call nothing that glibc can only
# offer shared (no name service, no dlopen). Sanitizer builds stay dynamic: gcc's
# sanitizer runtimes are shared libraries that bring libstdc++ and libgcc_s themselves,
# so a second, static copy would share the process with them, and those builds are never
# shipped.
include_guard(GLOBAL)

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(static_link_default OFF)
else()
    set(static_link_default ON)
endif()
option(PERMA_STATIC_LINK "Link the Linux desktop tools statically" ${static_link_default})

function(perma_static_link target)
    if(PERMA_STATIC_LINK AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
