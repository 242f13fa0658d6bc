# Cross toolchain for the handheld: bare-metal ARM (Debian's gcc-arm-none-eabi), thumb code
# for an ARMv4T-class core. Selecting it builds the store's device backend.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(triple arm-none-eabi)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
# Every tool by name: a configure run before the cross packages were installed caches the
# host's binutils, which a later run would otherwise keep.
set(CMAKE_AR ${triple}-ar)
set(CMAKE_RANLIB ${triple}-ranlib)
set(CMAKE_NM ${triple}-nm)
set(CMAKE_OBJDUMP ${triple}-objdump)
set(CMAKE_OBJCOPY ${triple}-objcopy)
set(CMAKE_READELF ${triple}-readelf)
set(CMAKE_STRIP ${triple}-strip)
set(CMAKE_LINKER ${triple}-ld)
set(CMAKE_ADDR2LINE ${triple}-addr2line)
foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILER_AR ${triple}-gcc-ar)
    set(CMAKE_${lang}_COMPILER_RANLIB ${triple}-gcc-ranlib)
endforeach()
# No startup code or C library is needed to probe the compilers.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(arm_flags "-march=armv4t -mthumb -mthumb-interwork -Os")
set(CMAKE_C_FLAGS_INIT "${arm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${arm_flags} -fno-exceptions -fno-rtti")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
