#!/usr/bin/env bash
# What a newcomer's own build trees must survive:
# - an ARM configure run before the cross packages were installed, then again after them:
#   the second one must use the ARM binutils, not the host's cached by the first;
# - every test of the Windows build (build-windows/, or the directory given) waits for the
#   setup test that brings the wine prefix up, and starts through wine-retry;
# - wine-retry starts a program again only when wine itself failed to start it.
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

step "every Windows test needs the wine prefix brought up first, and starts through wine-retry"
[[ -f $windows_tree/CTestTestfile.cmake ]] ||
    fail "no Windows build in $windows_tree: run cmake --workflow --preset windows first"
ctest --test-dir "$windows_tree" --show-only=json-v1 >"$work/tests.json" 2>"$log" ||
    { cat "$log" >&2 && fail "ctest cannot list the Windows tests"; }
cat >"$work/fixtures.cmake" <<'CMAKE'
file(READ ${JSON} json)
string(JSON count LENGTH "${json}" tests)
set(setup OFF)
set(unguarded "")
set(unretried "")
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
    # A Windows program, or wine itself, first on a test's command line: started without
    # wine-retry. (Host tools such as nm or cmake may run a test of their own.)
    string(JSON program GET "${json}" tests ${i} command 0)
    get_filename_component(program "${program}" NAME)
    if(program MATCHES "^wine|\\.exe$" AND NOT program STREQUAL "wine-retry")
        list(APPEND unretried ${name})
    endif()
endforeach()
if(NOT setup)
    message(FATAL_ERROR "no test sets the wine prefix up")
endif()
if(unguarded)
    message(FATAL_ERROR "tests that do not wait for the wine prefix: ${unguarded}")
endif()
if(unretried)
    message(FATAL_ERROR "tests started without wine-retry: ${unretried}")
endif()
message(STATUS "${count} tests, each after the wine prefix is up, through wine-retry")
CMAKE
cmake -DJSON="$work/tests.json" -P "$work/fixtures.cmake" || fail "Windows tests without the fixture"

step "wine-retry: wine failing to start (silent status 1, or only its client's line) is started again, anything else is not"
retry=$root/cmake/wine-retry
fake="$work/fake-wine"
# The fake wine fails on its first N starts (N in the file starts), silently or with its
# client's line (the file starts.how), then runs its arguments; every start is counted.
cat >"$fake" <<'SH'
#!/bin/sh
n=$(cat "$STARTS"); echo "$n" >"$STARTS.left"
echo x >>"$STARTS.count"
if [ "$n" -gt 0 ]; then
    echo $((n - 1)) >"$STARTS"
    [ "$(cat "$STARTS.how")" = client ] && echo 'wine client error:0: recvmsg: Connection reset by peer' >&2
    exit 1
fi
exec "$@"
SH
chmod +x "$fake"
export STARTS="$work/starts"
# failed starts, how, program, expected status, expected output (\n for a new line),
# expected starts
while IFS='|' read -r failed how program status output starts; do
    echo "$failed" >"$STARTS"
    echo "$how" >"$STARTS.how"
    rm -f "$STARTS.count"
    set +e
    got=$("$retry" "$fake" sh -c "$program" 2>&1)
    got_status=$?
    set -e
    got_starts=$(wc -l <"$STARTS.count")
    [[ $got_status == "$status" && $got == "$(printf '%b' "$output")" && $got_starts == "$starts" ]] ||
        fail "wine-retry, $failed $how failed starts, '$program': status $got_status, output '$got', $got_starts starts"
done <<'CASES'
0|silent|echo ok|0|ok|1
1|silent|echo ok|0|ok|2
2|silent|echo ok >&2|0|ok|3
3|silent|echo ok|1||3
0|silent|echo no; exit 1|1|no|1
0|silent|echo no >&2; exit 1|1|no|1
0|silent|exit 1|1||3
0|silent|exit 9|9||1
1|client|echo ok|0|wine client error:0: recvmsg: Connection reset by peer\nok|2
3|client|echo ok|1|wine client error:0: recvmsg: Connection reset by peer\nwine client error:0: recvmsg: Connection reset by peer\nwine client error:0: recvmsg: Connection reset by peer|3
0|client|echo 'wine client error: mine' >&2; echo more >&2; exit 3|3|wine client error: mine\nmore|1
0|client|echo done; echo 'wine client error: late' >&2; exit 2|2|done\nwine client error: late|1
CASES

step "all checks passed"
