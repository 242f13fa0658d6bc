#!/usr/bin/env bash
# Prints how far hypso and `permatool fix` are from C floors that take the same durable
# steps (hypso: temporary file, write, fsync, rename, directory fsync; fix: FILE and an older
# FILE.bak locked, backup copy and new file each given owner and bits and flushed, the copy
# renamed to FILE.bak and the directory flushed, then the new file to FILE and again),
# as ratios of whole-process wall times measured in turn, with the file system they ran on.
# Not a test: the ratios depend on the machine and its load.
#   bench/tools/run.sh [BUILD_DIR [WORK_DIR [PAIRS]]]
# BUILD_DIR holds the built tools (default build/); WORK_DIR is where the files are written
# (default a new directory in BUILD_DIR: the file system under test); PAIRS defaults to 40.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
hypso="$build/tools/hypso/hypso"
permatool="$build/tools/permatool/permatool"
for program in "$hypso" "$permatool"; do
    [[ -x $program ]] || { echo "run.sh: $program is not built" >&2; exit 2; }
done
work="${2:-$build/bench-work}"
pairs="${3:-40}"
rm -rf "$work"
mkdir -p "$work/bin" "$work/hypso" "$work/fix"
work="$(cd "$work" && pwd)"

for c in pair_timer hypso_floor fix_floor; do
    cc -std=c11 -D_GNU_SOURCE -O2 -Wall -Wextra -Werror -o "$work/bin/$c" "$here/$c.c"
done

fs="$(findmnt -n -o FSTYPE --target "$work" 2>/dev/null || stat -f -c %T "$work")"
echo "file system: $fs ($work)"

# hypso replaces its file each run; the floor writes as many bytes under the same name.
cd "$work/hypso"
"$hypso" 15
size="$(stat -c %s hypso15.txt)"
echo -n "hypso/floor: "
"$work/bin/pair_timer" "$pairs" -- "$hypso" 15 -- "$work/bin/hypso_floor" hypso15.txt "$size"

# fix writes only when the checksum is wrong, so each run starts from the same bad image;
# an older FILE.bak is there from the second run on, as in everyday use, and is replaced.
cd "$work/fix"
head -c 909 /dev/zero >bad.img
printf '\001' | dd of=bad.img bs=1 seek=100 conv=notrunc status=none
cp bad.img m.img
"$permatool" fix m.img >/dev/null
echo -n "fix/floor:   "
"$work/bin/pair_timer" "$pairs" --restore bad.img m.img -- "$permatool" fix m.img -- \
    "$work/bin/fix_floor" m.img
rm -rf "$work"
