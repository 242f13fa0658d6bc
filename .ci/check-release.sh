#!/usr/bin/env bash
# The packages of `cmake --workflow --preset release`, used as their users use them: the
# versions agree with CHANGELOG.md and the top CMakeLists.txt, SHA256SUMS holds, the host
# and device archives build the README's firmware for the host and for ARM with nothing
# else, the Windows programs run under wine from their .zip, and the page opens from the
# unpacked files in headless Chromium. The .deb is installed by .ci/fresh-machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages="$root/build-release/packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../examples/hermetic.sh
source "$root/examples/hermetic.sh"
# shellcheck source=../examples/firmware/extract_snippets.sh
source "$root/examples/firmware/extract_snippets.sh"
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}
step() { printf '== %s\n' "$*"; }

step "one version: CHANGELOG.md, CMakeLists.txt, every package name"
version=$(sed -nE 's/^project\(flight_instrument VERSION ([0-9.]+) .*/\1/p' "$root/CMakeLists.txt")
newest=$(grep -m1 -oE '^## \[[0-9]+\.[0-9]+\.[0-9]+\]' "$root/CHANGELOG.md" | tr -d '#[] ')
[[ -n $version && $newest == "$version" ]] ||
    fail "CHANGELOG.md's newest entry is '$newest', CMakeLists.txt says '$version'"
expected="flight-instrument-$version-linux-x86_64.tar.gz flight-instrument_${version}_amd64.deb
flight-instrument-$version-windows-x86_64.zip flight-instrument-device-$version-arm-none-eabi.tar.gz
permatool-$version.html permatool-web-$version.zip"
found=$(cd "$packages" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)
[[ $found == "$(tr ' ' '\n' <<<"$expected" | sort)" ]] ||
    fail "packages: $found; a release of $version makes: $expected"
(cd "$packages" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS"
[[ $(wc -l <"$packages/SHA256SUMS") -eq $(wc -w <<<"$expected") ]] || fail "SHA256SUMS lists $(wc -l <"$packages/SHA256SUMS") files"

step "the host and device archives: the programs, and the README's firmware for both"
mkdir "$work/host" "$work/arm"
tar -xzf "$packages/flight-instrument-$version-linux-x86_64.tar.gz" -C "$work/host" --strip-components=1
tar -xzf "$packages/flight-instrument-device-$version-arm-none-eabi.tar.gz" -C "$work/arm" --strip-components=1
for tool in hypso permatool; do
    "$work/host/bin/$tool" --version | grep -qE "^$tool $version( \(commit [0-9a-f]+\))?$" ||
        fail "$tool --version: $("$work/host/bin/$tool" --version)"
done
for flavour in host arm; do
    [[ -f $work/$flavour/share/doc/perma/LICENSE ]] || fail "no LICENSE in the $flavour archive"
done
grep -q '^License: MIT$' "$work/arm/lib/pkgconfig/perma.pc" || fail "perma.pc names no license"
extract_snippets "$work/readme" "$root/README.md" || fail "the README names one file twice"
for file in CMakeLists.txt main.cpp; do
    [[ -s $work/readme/firmware/$file ]] || fail "no firmware/$file in the README"
done
prefixes=-DCMAKE_PREFIX_PATH="$work/arm;$work/host"
configure -S "$work/readme/firmware" -B "$work/build-host" "$prefixes" >"$work/log" 2>&1 &&
    cmake --build "$work/build-host" >>"$work/log" 2>&1 || { cat "$work/log" && fail "host firmware"; }
"$work/build-host/firmware" || fail "the host firmware ran with status $?"
configure -S "$work/readme/firmware" -B "$work/build-arm" "$prefixes" \
    --toolchain "$work/arm/lib/cmake/perma/arm-none-eabi.cmake" >"$work/log" 2>&1 &&
    cmake --build "$work/build-arm" >>"$work/log" 2>&1 || { cat "$work/log" && fail "ARM firmware"; }
arm-none-eabi-readelf -h "$work/build-arm/firmware" | grep -q "Machine:.*ARM" || fail "not an ARM program"

step "the Windows programs from their .zip, under wine"
(cd "$work" && unzip -q "$packages/flight-instrument-$version-windows-x86_64.zip")
windows="$work/flight-instrument-$version-windows-x86_64"
for file in hypso.exe permatool.exe LICENSE.txt README.txt; do
    [[ -f $windows/$file ]] || fail "no $file in the .zip"
done
wine=(bash "$root/cmake/wine-retry" /usr/lib/wine/wine64)
export WINEDEBUG=-all
mkdir "$work/tables-windows" "$work/tables-host"
(cd "$work/tables-windows" && "${wine[@]}" "$windows/hypso.exe" 27) || fail "hypso.exe 27"
(cd "$work/tables-host" && "$work/host/bin/hypso" 27)
tr -d '\r' <"$work/tables-windows/hypso27.txt" | cmp -s - "$work/tables-host/hypso27.txt" ||
    fail "hypso.exe wrote other tables than hypso"
"${wine[@]}" "$windows/permatool.exe" --version | tr -d '\r' |
    grep -qE "^permatool $version( \(commit [0-9a-f]+\))?$" || fail "permatool.exe --version"

step "the page, unpacked, in headless Chromium"
(cd "$work" && unzip -q "$packages/permatool-web-$version.zip")
cp "$packages/permatool-$version.html" "$work/"
/usr/bin/python3 "$root/.ci/page_opens.py" "$work/permatool-$version.html" \
    "$work/permatool-web-$version/permatool.html" "$version"
echo "release: every package checked"
