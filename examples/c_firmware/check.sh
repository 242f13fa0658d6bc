#!/usr/bin/env bash
# Builds the C firmware example against temporary host and device installs of the project:
# for the host it runs it, for ARM it links it with the C compiler driver and checks that
# nothing of the C++ runtime came along. Last, the host build from the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
example="$root/examples/c_firmware"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}  # as .ci/run sets it
# shellcheck source=../hermetic.sh
source "$root/examples/hermetic.sh"

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}

step "install the host and the device builds"
configure -S "$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -B "$work/build-host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build-host" -j"$jobs" >/dev/null
cmake --install "$work/build-host" --prefix "$work/host" >/dev/null
configure -S "$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -B "$work/build-arm" --toolchain "$root/cmake/arm-none-eabi.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build-arm" -j"$jobs" >/dev/null
cmake --install "$work/build-arm" --prefix "$work/arm" >/dev/null
[[ -f "$work/arm/include/perma/perma_c.h" ]] || fail "perma_c.h not installed"
[[ ! -e "$work/arm/include/perma/backup_memory_host.h" ]] || fail "host stand-in in the device install"

step "host C program against the host install"
configure -S "$example" -B "$work/example-host" -DCMAKE_PREFIX_PATH="$work/host" >/dev/null
cmake --build "$work/example-host" -j"$jobs"
"$work/example-host/c_firmware" || fail "host C program"

step "ARM C program against the device install, linked by arm-none-eabi-gcc"
configure -S "$example" -B "$work/example-arm" --toolchain "$root/cmake/arm-none-eabi.cmake" \
    -DCMAKE_PREFIX_PATH="$work/arm" -DHYPSO_EXECUTABLE="$work/host/bin/hypso" >/dev/null
cmake --build "$work/example-arm" -j"$jobs" -- VERBOSE=1 >"$work/arm.log"
grep -q "arm-none-eabi-gcc .*-o c_firmware" "$work/arm.log" || fail "not linked by the C driver"
arm-none-eabi-readelf -h "$work/example-arm/c_firmware" | grep "Machine:.*ARM" >/dev/null ||
    fail "not an ARM program"
arm-none-eabi-nm "$work/example-arm/c_firmware" >"$work/arm.syms"
grep -q " T CPerma_WriteDefaults$" "$work/arm.syms" || fail "the C interface is not linked in"
! grep -qE "__gxx_personality|__cxa_|_Unwind_|gBackupMemory" "$work/arm.syms" ||
    fail "C++ runtime or the host stand-in linked into the C firmware"

step "host C program from the source tree"
configure -S "$example" -B "$work/example-tree" -DPERMA_SOURCE_DIR="$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/example-tree" -j"$jobs"
"$work/example-tree/c_firmware" || fail "C program built from the source tree"

step "all checks passed"
