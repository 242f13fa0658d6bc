#!/usr/bin/env bash
# Builds firmware against the project the ways firmware projects do, and checks what each
# gets: host and device installs (also side by side on one prefix path, never in one
# prefix), the example here, the store's long operations in fast work RAM (CMake and make), the snippets of the README and docs/ (snippets.sh), the plain
# Makefile of examples/makefile and the checkout as a subproject (add_subdirectory, FetchContent) for the host and for
# ARM. The table rules: one copy of gHypso however many sources read it, each target its
# own temperature, shared through a library, regenerated exactly when needed, a bad or
# empty temperature refused when configuring. A host install on PATH, as one in /usr/local
# is, must not be seen by any of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
example="$root/examples/firmware"
checks="$example/checks"
arm_toolchain="$root/cmake/arm-none-eabi.cmake"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}  # as .ci/run sets it
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/last.log"
# shellcheck source=../hermetic.sh
source "$root/examples/hermetic.sh"

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}
# Runs a command into $log; shows the log when it fails.
quiet() { "$@" >"$log" 2>&1 || { cat "$log" >&2 && fail "$*"; }; }
build() { quiet cmake --build "$1" -j"$jobs" "${@:2}"; }
built() { grep -q -- "$1" "$log"; }
# A configure that must stop with a message containing $1 (CMake wraps its lines).
refused() {
    local message=$1
    shift
    if configure "$@" >"$log" 2>&1; then
        fail "accepted: cmake $*"
    fi
    tr -s ' \n' '  ' <"$log" | grep -F -- "$message" >/dev/null ||
        { cat "$log" >&2 && fail "no '$message' from cmake $*"; }
}
# Exactly one gHypso of 40 x 75 ints in the program.
one_table() {
    local nm=$1 program=$2 found
    found=$("$nm" -S "$program" | grep -E ' gHypso$' || true)
    [[ -n $found && $(wc -l <<<"$found") -eq 1 ]] || fail "$program: gHypso symbols: '$found'"
    (($((16#$(awk '{print $2}' <<<"$found"))) == 12000)) || fail "$program: $found"
}
# Filters read all their input (no grep -q, no awk exit): under pipefail a writer that meets
# a closed pipe fails the whole check, depending on timing.
is_arm() { arm-none-eabi-readelf -h "$1" | grep "Machine:.*ARM" >/dev/null || fail "$1 is not an ARM program"; }
# First entry of the first table that hypso writes for a temperature.
first_entry() {
    mkdir -p "$work/expect"
    (cd "$work/expect" && "$work/host/bin/hypso" "$1")
    sed -n 20p "$work/expect/hypso$(printf %02d "$1").txt" | tr -d ','
}

step "install the host and the device builds"
quiet configure -S "$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -B "$work/build-host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
build "$work/build-host"
quiet cmake --install "$work/build-host" --prefix "$work/host"
quiet configure -S "$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -B "$work/build-arm" --toolchain "$arm_toolchain" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF
build "$work/build-arm"
quiet cmake --install "$work/build-arm" --prefix "$work/arm"
# Another copy of the host install, where PATH leads to it, as to one in /usr/local.
cp -a "$work/host" "$work/elsewhere"
export PATH="$work/elsewhere/bin:$PATH"

step "one prefix holds one flavour: the second install refuses and changes nothing"
quiet cmake --install "$work/build-host" --prefix "$work/one"
cp "$work/one/lib/libperma.a" "$work/host-libperma.a"
if cmake --install "$work/build-arm" --prefix "$work/one" >"$log" 2>&1; then
    fail "the device build installed over the host build"
fi
tr -s ' \n' '  ' <"$log" | grep -F "holds the perma host build for Linux" >/dev/null ||
    { cat "$log" >&2 && fail "no message for the second flavour"; }
cmp -s "$work/one/lib/libperma.a" "$work/host-libperma.a" || fail "the host libperma.a was replaced"
[[ $(pkg_config_in "$work/one/lib/pkgconfig" --variable=flavour perma) == host ]] ||
    fail "the host perma.pc was replaced"
quiet cmake --install "$work/build-host" --prefix "$work/one"

step "perma.pc gives each flavour its flags, its name and the flags without the machine's"
device_flags=$(pkg_config_in "$work/arm/lib/pkgconfig" --cflags --libs perma)
host_flags=$(pkg_config_in "$work/host/lib/pkgconfig" --cflags --libs perma)
for flag in -DPERMA_DEVICE -march=armv4t -mthumb -mthumb-interwork -lperma; do
    [[ " $device_flags " == *" $flag "* ]] || fail "device perma.pc lacks $flag: $device_flags"
done
[[ " $host_flags " == *" -lperma "* && $host_flags != *-DPERMA_DEVICE* ]] ||
    fail "host perma.pc: $host_flags"
for flavour in host arm; do
    [[ -f $work/$flavour/include/perma/hypso_tables.h ]] || fail "no hypso_tables.h in the $flavour install"
done
[[ $(pkg_config_in "$work/arm/lib/pkgconfig" --variable=flavour perma) == device ]] ||
    fail "device perma.pc does not say it is the device build"
[[ $(pkg_config_in "$work/host/lib/pkgconfig" --variable=flavour perma) == host ]] ||
    fail "host perma.pc does not say it is the host build"
shared=$(pkg_config_in "$work/arm/lib/pkgconfig" --variable=shared_cflags perma)
[[ " $shared " == *" -DPERMA_DEVICE "* && " $shared " == *" -I"*"/include/perma "* &&
    $shared != *" -m"* ]] || fail "device shared_cflags: $shared"

step "host example against the host install: C++ and C sources read one table"
host="$work/example-host"
quiet configure -S "$example" -B "$host" -DCMAKE_PREFIX_PATH="$work/host"
build "$host"
built "Generating altitude tables hypso15.txt for firmware" || fail "tables not generated"
"$host/firmware" | grep "^15 degrees" >/dev/null || fail "host example"
one_table nm "$host/firmware"

step "a plain rebuild generates and compiles nothing"
build "$host"
! built "Generating" || fail "tables regenerated without a change"
! built "Building" || fail "recompiled without a change"

step "a changed hypso regenerates the table"
touch "$work/host/bin/hypso"
build "$host"
built "Generating altitude tables hypso15.txt for firmware" || fail "not regenerated after hypso changed"

step "a changed temperature regenerates the table and recompiles the definition and includers"
quiet configure -S "$example" -B "$host" -DFIRMWARE_TEMPERATURE=27
build "$host"
built "Generating altitude tables hypso27.txt for firmware" || fail "hypso27.txt not generated"
built "hypso_tables.cpp.o" || fail "the definition was not recompiled"
built "main.cpp.o" || fail "an includer was not recompiled"
"$host/firmware" | grep "^27 degrees" >/dev/null || fail "host example at 27 degrees"
[[ ! -e $host/hypso_tables/firmware/tables/hypso15.txt ]] || fail "the 15 degree table is still there"

step "an empty or malformed temperature is a configure error"
for bad in 41 -1 abc 5.5 +7; do
    refused "TEMPERATURE must be a whole number" -S "$example" -B "$work/bad" \
        -DCMAKE_PREFIX_PATH="$work/host" -DFIRMWARE_TEMPERATURE="$bad"
    rm -rf "$work/bad"
done
refused "TEMPERATURE is given without a value" -S "$example" -B "$work/bad" \
    -DCMAKE_PREFIX_PATH="$work/host" -DFIRMWARE_TEMPERATURE=
rm -rf "$work/bad"
refused "TEMPERATURE is given without a value" -S "$checks/direct" -B "$work/bad" \
    -DCMAKE_PREFIX_PATH="$work/host" -DDIRECT_TEMPERATURE=
rm -rf "$work/bad"

step "tables in a library of their own: the program that links it reads them"
quiet configure -S "$checks/shared" -B "$work/shared" -DCMAKE_PREFIX_PATH="$work/host"
build "$work/shared"
[[ $("$work/shared/firmware") == "20 $(first_entry 20)" ]] || fail "shared: $("$work/shared/firmware")"
one_table nm "$work/shared/firmware"

step "two targets of one directory at 30 and 5 degrees, each built alone"
seasons="$work/seasons"
quiet configure -S "$checks/seasons" -B "$seasons" -DCMAKE_PREFIX_PATH="$work/host"
build "$seasons" --target winter
build "$seasons" --target summer
[[ $("$seasons/summer") == "30 $(first_entry 30)" ]] || fail "summer: $("$seasons/summer")"
[[ $("$seasons/winter") == "5 $(first_entry 5)" ]] || fail "winter: $("$seasons/winter")"
one_table nm "$seasons/summer"

step "a source that includes hypso15.txt itself keeps building, as the one definition"
direct="$work/direct"
quiet configure -S "$checks/direct" -B "$direct" -DCMAKE_PREFIX_PATH="$work/host"
build "$direct"
! built "hypso_tables.cpp" || fail "a second definition was compiled beside the direct include"
[[ $("$direct/direct") == "$(first_entry 15)" ]] || fail "direct: $("$direct/direct")"
refused "includes hypso15.txt, but the target's tables are for 27 degrees" \
    -S "$checks/direct" -B "$direct" -DDIRECT_TEMPERATURE=27
refused "more than one source includes the table text" \
    -S "$checks/direct" -B "$direct" -DDIRECT_TEMPERATURE=15 -DDIRECT_SECOND_INCLUDER=ON
quiet configure -S "$checks/direct" -B "$direct" -DDIRECT_SECOND_INCLUDER=OFF -DDIRECT_THROUGH_HEADER=ON
if cmake --build "$direct" -j"$jobs" >"$log" 2>&1; then
    fail "a copy of the table included through a header was linked beside the generated one"
fi
built "hypso15.txt: No such file" || { cat "$log" >&2 && fail "no message for the hidden copy"; }
quiet configure -S "$checks/direct" -B "$work/split" -DCMAKE_PREFIX_PATH="$work/host" -DDIRECT_SPLIT=ON
build "$work/split"
[[ $("$work/split/direct") == "$(first_entry 15)" ]] || fail "split: $("$work/split/direct")"
one_table nm "$work/split/direct"

step "ARM example against the device install, tables from the host hypso"
arm="$work/example-arm"
quiet configure -S "$example" -B "$arm" --toolchain "$arm_toolchain" \
    -DCMAKE_PREFIX_PATH="$work/arm" -DHYPSO_EXECUTABLE="$work/host/bin/hypso"
build "$arm"
built "Generating altitude tables hypso15.txt for firmware" || fail "ARM tables not generated"
is_arm "$arm/firmware"
one_table arm-none-eabi-nm "$arm/firmware"

step "the store's long operations in fast work RAM: on the toolchain's script and on a firmware's own"
# Both long operations the program calls run from fast work RAM; in a link of its own the
# bytes of that code lie in ROM, for the startup to copy.
in_fast_ram() {
    local symbols op
    symbols=$(arm-none-eabi-nm "$1")
    for op in 11BadChecksumEv 13WriteDefaultsEv; do
        grep -E "^030[0-7][0-9a-f]{4} T _ZN6CPerma$op\$" <<<"$symbols" >/dev/null ||
            fail "$1: CPerma's $op is not in fast work RAM"
    done
}
fast="$work/fast-ram"
quiet configure -S "$checks/fast_ram" -B "$fast" --toolchain "$arm_toolchain" \
    -DCMAKE_PREFIX_PATH="$work/arm" -DHYPSO_EXECUTABLE="$work/host/bin/hypso"
build "$fast"
in_fast_ram "$fast/on_toolchain_script"
in_fast_ram "$fast/on_own_script"
load=$(arm-none-eabi-objdump -h "$fast/on_own_script" | awk '$2 == ".fast" { print $4 " " $5 }')
[[ $load == "03000000 08"* ]] || fail "on_own_script: .fast runs at and loads from '$load'"

step "host and device installs on one prefix path: each build takes its own"
quiet configure -S "$example" -B "$work/mixed-host" -DCMAKE_PREFIX_PATH="$work/arm;$work/host"
build "$work/mixed-host"
"$work/mixed-host/firmware" >/dev/null || fail "host example from the mixed prefix path"
quiet configure -S "$example" -B "$work/mixed-arm" --toolchain "$arm_toolchain" \
    -DCMAKE_PREFIX_PATH="$work/host;$work/arm"
build "$work/mixed-arm"
is_arm "$work/mixed-arm/firmware"
refused "device build for Generic arm, not for this Linux" \
    -S "$example" -B "$work/wrong-host" -DCMAKE_PREFIX_PATH="$work/arm"
refused "host build for Linux x86_64, not for this Generic arm" \
    -S "$example" -B "$work/wrong-arm" --toolchain "$arm_toolchain" \
    -DCMAKE_PREFIX_PATH="$work/host" -DHYPSO_EXECUTABLE="$work/host/bin/hypso"

# shellcheck source=snippets.sh
source "$example/snippets.sh"

# The install lines name what CI installs, but for its own tools (fuzzing, formatting, the
# fresh machine; googletest comes with libgtest-dev).
listed=$(sed -n 's/^sudo apt-get install --no-install-recommends //p' "$root/README.md" | tr ' ' '\n' | sort -u)
ci=$(sed -n '/^packages=(/,/)/p' "$root/.ci/run" | tr -d '()' | sed 's/packages=//' | tr ' ' '\n' |
    grep -vxE 'clang|clang-format|libclang-rt-[0-9]+-dev|debootstrap|googletest' | sort -u | grep .)
# npm is installed where no node brings its own.
ci=$(printf '%s\nnpm\n' "$ci" | sort -u)
[[ $listed == "$ci" ]] || fail "README's install lines: $(diff <(echo "$listed") <(echo "$ci"))"

step "ARM firmware from a plain Makefile and perma.pc"
# make against the perma.pc in $1 alone.
make_with() {
    PKG_CONFIG_LIBDIR="$1" PKG_CONFIG_PATH='' make -C "$root/examples/makefile" \
        OBJ="$work/make" HYPSO="$work/host/bin/hypso" "${@:2}"
}
make_arm() { quiet make_with "$work/arm/lib/pkgconfig" "$@"; }
if make_with "$work/host/lib/pkgconfig" >"$log" 2>&1; then
    fail "make built the ARM firmware against the host perma.pc"
fi
built "pkg-config finds the host perma" || { cat "$log" >&2 && fail "no message for the host perma.pc"; }
make_arm
is_arm "$work/make/firmware.elf"
one_table arm-none-eabi-nm "$work/make/firmware.elf"
# A Thumb function's symbol is odd; the library is thumb code, ram_code.cpp ARM code.
symbol_value() {
    arm-none-eabi-readelf -sW "$work/make/firmware.elf" | awk -v n="$1" '$8 == n && !found { print $2; found = 1 }'
}
ram=$(symbol_value _Z11RamLogStarti)
store=$(symbol_value _ZN6CPerma10ReadCurInxEv)
[[ -n $ram && -n $store ]] || fail "no symbols of ram_code.cpp or the store in firmware.elf"
((16#$ram % 2 == 0)) || fail "ram_code.cpp was not compiled as ARM code: $ram"
((16#$store % 2 == 1)) || fail "the store is not thumb code: $store"
quiet make_with "$work/arm/lib/pkgconfig" OBJ="$work/make-fast" FAST_STORE=1
in_fast_ram "$work/make-fast/firmware.elf"
make_arm
! built "arm-none-eabi-g++" || fail "make rebuilt without a change"
make_arm TEMPERATURE=27
built "hypso 27" || fail "make did not generate hypso27.txt"
built "tables.cpp" || fail "make did not recompile the tables at 27 degrees"
! built "main.cpp" || fail "make recompiled main.cpp for a new table"
make_arm TEMPERATURE=15
built "tables.cpp" || fail "make kept the 27 degree table when going back to 15"
make_arm TEMPERATURE=5
[[ -f $work/make/hypso05.txt ]] || fail "make did not generate hypso05.txt"

step "the checkout as a subproject of a host build, without GoogleTest"
tree="$work/sub-host"
quiet configure -S "$example" -B "$tree" -DPERMA_SOURCE_DIR="$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
build "$tree"
"$tree/firmware" >/dev/null || fail "example built from the source tree"
one_table nm "$tree/firmware"
build "$tree" --target help
for t in perma_tests hypso_tests permatool permatool_tests perma_tap_counts perma_cycles_tests; do
    ! grep -q "\.\.\. $t\$" "$log" || fail "the subproject defines $t"
done
! grep -rqs add_test "$tree/perma" --include=CTestTestfile.cmake || fail "the subproject registers tests"
quiet cmake --install "$tree" --prefix "$work/sub-install"
[[ ! -e $work/sub-install ]] || fail "the subproject installs: $(find "$work/sub-install" -type f)"

step "the checkout as a subproject of an ARM build: it builds its own host hypso"
tree="$work/sub-arm"
quiet configure -S "$example" -B "$tree" --toolchain "$arm_toolchain" -DPERMA_SOURCE_DIR="$root" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
build "$tree"
built "Generating altitude tables hypso15.txt for firmware" || fail "no tables in the ARM subproject"
is_arm "$tree/firmware"
one_table arm-none-eabi-nm "$tree/firmware"
build "$tree" --target help
for t in perma_device_tests perma_bench perma_cycles_host hypso_altitude_cost; do
    ! grep -q "\.\.\. $t\$" "$log" || fail "the ARM subproject defines $t"
done

step "all checks passed"
