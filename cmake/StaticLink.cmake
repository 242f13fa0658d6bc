# perma_static_link(<target>)
#
# Links a desktop tool for Linux statically, the C and C++ runtimes inside it: a short run
# was mostly the loader finding and binding the shared libraries (`permatool check`: 1.9
# million instructions linked dynamically, 94 thousand statically), and a static link
# leaves only the program's own work and its system calls. glibc can offer some calls
# only from its shared libraries (the name service, dlopen): the linker warns of them, and
# that warning is an error here. Sanitizer builds stay dynamic: their
# runtimes refuse a static program (gcc: "cannot specify -static with -fsanitize=address",
# clang's runtime likewise), and those builds are never shipped.
include_guard(GLOBAL)

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(static_link_default OFF)
else()
    set(static_link_default ON)
endif()
option(PERMA_STATIC_LINK "Link the Linux desktop tools statically" ${static_link_default})

function(perma_static_link target)
    if(PERMA_STATIC_LINK AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${target} PRIVATE -static LINKER:--fatal-warnings)
    endif()
endfunction()
