#!/usr/bin/env bash
# What a newcomer's own build trees must survive:
# - an ARM configure run before the cross packages were installed, then again after them:
#   the second one must use the ARM binutils, not the host's cached by the first;
# - every test of the Windows build (build-windows/, or the directory given) waits for the
#   setup test that brings the wine prefix up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows_tree=${1:-$root/build-windows}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/last.log"

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}
quiet() { "$@" >"$log" 2>&1 || { cat "$log" >&2 && fail "$*"; }; }

step "an ARM configure without the cross packages, then with them"
# This machine's programs without the ARM toolchain, as before it was installed.
mkdir "$work/bin"
for program in /usr/bin/* /usr/local/bin/*; do
    [[ $(basename "$program") == arm-none-eabi-* ]] || ln -sf "$program" "$work/bin/"
done
arm=(-S "$root" -B "$work/arm" --toolchain "$root/cmake/arm-none-eabi.cmake"
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if PATH="$work/bin" cmake "${arm[@]}" >"$log" 2>&1; then
    fail "the ARM configure passed without arm-none-eabi-gcc"
fi
quiet cmake "${arm[@]}"
quiet cmake --build "$work/arm" -j"$jobs" --target perma
quiet ctest --test-dir "$work/arm" -R 'perma_device_(undefined|halfword|checksum-loop|text-size)' \
    --no-tests=error --output-on-failure

step "every Windows test needs the wine prefix brought up first"
[[ -f $windows_tree/CTestTestfile.cmake ]] ||
    fail "no Windows build in $windows_tree: run cmake --workflow --preset windows first"
ctest --test-dir "$windows_tree" --show-only=json-v1 >"$work/tests.json" 2>"$log" ||
    { cat "$log" >&2 && fail "ctest cannot list the Windows tests"; }
cat >"$work/fixtures.cmake" <<'CMAKE'
file(READ ${JSON} json)
string(JSON count LENGTH "${json}" tests)
set(setup OFF)
set(unguarded "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${json}" tests ${i} name)
    string(JSON properties ERROR_VARIABLE none GET "${json}" tests ${i} properties)
    set(needs OFF)
    if(NOT none)
        string(JSON n LENGTH "${properties}")
        math(EXPR n_last "${n} - 1")
        foreach(p RANGE ${n_last})
            string(JSON property GET "${properties}" ${p} name)
            string(JSON value GET "${properties}" ${p} value)
            if(property STREQUAL "FIXTURES_SETUP" AND value MATCHES "wine_prefix")
                set(setup ON)
                set(needs ON)
            elseif(property STREQUAL "FIXTURES_REQUIRED" AND value MATCHES "wine_prefix")
                set(needs ON)
            endif()
        endforeach()
    endif()
    if(NOT needs)
        list(APPEND unguarded ${name})
    endif()
endforeach()
if(NOT setup)
    message(FATAL_ERROR "no test sets the wine prefix up")
endif()
if(unguarded)
    message(FATAL_ERROR "tests that do not wait for the wine prefix: ${unguarded}")
endif()
message(STATUS "${count} tests, each after the wine prefix is up")
CMAKE
cmake -DJSON="$work/tests.json" -P "$work/fixtures.cmake" || fail "Windows tests without the fixture"

step "all checks passed"
