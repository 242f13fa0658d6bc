#!/usr/bin/env bash
# Installs the project into a temporary prefix, host and device builds, and builds this
# example against it for the host (and runs it) and for ARM; then checks the table rule:
# nothing regenerated on a plain rebuild, the table regenerated when hypso or the
# temperature changes, a temperature outside 0..40 refused when configuring. Last, the
# same example from the source tree instead of an install.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
example="$root/examples/firmware"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}
build() { cmake --build "$1" -j8 2>&1 | tee "$work/last-build.log"; }
built() { grep -q -- "$1" "$work/last-build.log"; }

step "install the host and the device builds"
cmake -S "$root" -B "$work/build-host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build-host" -j8 >/dev/null
cmake --install "$work/build-host" --prefix "$work/host" >/dev/null
cmake -S "$root" -B "$work/build-arm" --toolchain "$root/cmake/arm-none-eabi.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/build-arm" -j8 >/dev/null
cmake --install "$work/build-arm" --prefix "$work/arm" >/dev/null

step "host example against the host install"
host="$work/example-host"
cmake -S "$example" -B "$host" -DCMAKE_PREFIX_PATH="$work/host" >/dev/null
build "$host"
built "Generating altitude tables hypso15.txt" || fail "tables not generated"
"$host/firmware" || fail "host example"

step "a plain rebuild generates nothing"
build "$host"
! built "Generating" || fail "tables regenerated without a change"

step "a changed hypso regenerates the table"
touch "$work/host/bin/hypso"
build "$host"
built "Generating altitude tables hypso15.txt" || fail "not regenerated after hypso changed"

step "a changed temperature regenerates the table and recompiles its includers only"
cmake -S "$example" -B "$host" -DFIRMWARE_TEMPERATURE=27 >/dev/null
build "$host"
built "Generating altitude tables hypso27.txt" || fail "hypso27.txt not generated"
built "main.cpp.o" || fail "the includer was not recompiled"
"$host/firmware" || fail "host example at 27 degrees"

step "a temperature outside 0..40 is a configure error"
for bad in 41 -1 abc; do
    if cmake -S "$example" -B "$work/bad" -DCMAKE_PREFIX_PATH="$work/host" \
        -DFIRMWARE_TEMPERATURE="$bad" >"$work/bad.log" 2>&1; then
        fail "TEMPERATURE $bad was accepted"
    fi
    grep -q "TEMPERATURE must be a whole number" "$work/bad.log" || fail "no message for $bad"
    rm -rf "$work/bad"
done

step "ARM example against the device install, tables from the host hypso"
arm="$work/example-arm"
cmake -S "$example" -B "$arm" --toolchain "$root/cmake/arm-none-eabi.cmake" \
    -DCMAKE_PREFIX_PATH="$work/arm" -DHYPSO_EXECUTABLE="$work/host/bin/hypso" >/dev/null
build "$arm"
built "Generating altitude tables hypso15.txt" || fail "ARM tables not generated"
arm-none-eabi-readelf -h "$arm/firmware" | grep -q "Machine:.*ARM" || fail "not an ARM program"

step "host example from the source tree"
tree="$work/example-tree"
cmake -S "$example" -B "$tree" -DPERMA_SOURCE_DIR="$root" -DBUILD_TESTING=OFF >/dev/null
build "$tree"
"$tree/firmware" || fail "example built from the source tree"

step "all checks passed"
