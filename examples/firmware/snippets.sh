# Sourced by check-install.sh once the installs are made: builds the snippets of README.md
# and docs/ as a reader copies them, for the host and for ARM (the Makefile one for ARM),
# and the ARM one under qemu-arm with backup memory mapped as docs/store-backend.md says.

# shellcheck source=extract_snippets.sh
source "$example/extract_snippets.sh"

step "the snippets of the README and docs/, exactly as written"
snippets="$work/snippets"
texts=("$root/README.md" "$root"/docs/*.md)
# A C, C++, CMake or make block without a file name would be built by nothing.
unnamed=$(grep -nE '^```(c|cpp|cmake|make)$' "${texts[@]}" || true)
[[ -z $unnamed ]] || fail "blocks without a file name, built by no check: $unnamed"
extract_snippets "$snippets" "${texts[@]}" || fail "the snippets name one file twice"
expected="altitude/altitude.cpp layout/ranges.c fetch/CMakeLists.txt firmware/CMakeLists.txt firmware/main.cpp
make/Makefile make/tables.cpp qemu/backup_sram.c qemu/generic.cmake"
found=$(cd "$snippets" && find . -type f | sed 's|^\./||' | sort)
[[ $found == "$(tr ' ' '\n' <<<"$expected" | sort)" ]] || fail "snippets: $found; this check builds: $expected"
# Both installs on the prefix path, and the toolchain file the device install holds: a
# firmware needs no checkout.
installs=-DCMAKE_PREFIX_PATH="$work/arm;$work/host"
installed_toolchain="$work/arm/lib/cmake/perma/arm-none-eabi.cmake"
[[ -f $installed_toolchain ]] || fail "the device install holds no toolchain file"
# Configures and builds the CMake project in $1 for the host (it must run) and for ARM with
# the toolchain file $2; the rest are configure options.
host_and_arm() {
    local project=$1 toolchain=$2 name
    name=$(basename "$project")
    quiet configure -S "$project" -B "$work/snippet-$name-host" "${@:3}"
    build "$work/snippet-$name-host"
    "$work/snippet-$name-host/firmware" || fail "the $name snippet on the host"
    one_table nm "$work/snippet-$name-host/firmware"
    quiet configure -S "$project" -B "$work/snippet-$name-arm" --toolchain "$toolchain" "${@:3}"
    build "$work/snippet-$name-arm"
    is_arm "$work/snippet-$name-arm/firmware"
    one_table arm-none-eabi-nm "$work/snippet-$name-arm/firmware"
}
host_and_arm "$snippets/firmware" "$installed_toolchain" "$installs"
# The library reaches backup memory at its address, which plain qemu-arm does not map.
# A subshell reports the signal, into /dev/null.
status=$( (qemu-arm -cpu ti925t "$work/snippet-firmware-arm/firmware" >"$log" 2>&1; echo $?) 2>/dev/null)
((status != 0)) || fail "the ARM firmware ran under qemu-arm without backup memory mapped"
# docs/store-backend.md: the quick start's Generic block replaced, backup memory mapped.
sed '/^if(CMAKE_SYSTEM_NAME STREQUAL "Generic")$/,/^endif()$/d' "$snippets/firmware/CMakeLists.txt" \
    >"$snippets/qemu/CMakeLists.txt"
cat "$snippets/qemu/generic.cmake" >>"$snippets/qemu/CMakeLists.txt"
cp "$snippets/firmware/main.cpp" "$snippets/qemu/"
host_and_arm "$snippets/qemu" "$installed_toolchain" "$installs"
quiet qemu-arm -cpu ti925t "$work/snippet-qemu-arm/firmware"
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -c "$snippets/qemu/backup_sram.c" -o "$work/backup_sram.o" ||
    fail "the backup memory snippet on the host"
# FetchContent's own override stands in for the download: this checkout is the source, and
# no install is seen. For ARM it builds its own host hypso, as a firmware's build does.
cp "$snippets/firmware/main.cpp" "$snippets/fetch/"
host_and_arm "$snippets/fetch" "$arm_toolchain" -DFETCHCONTENT_SOURCE_DIR_PERMA="$root" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
built "perma-host-hypso" || fail "the ARM FetchContent build made no host hypso of its own"
# The altitude snippet against each install's headers, as a firmware source compiles it.
c++ -std=c++11 -Wall -Wextra -Wpedantic -Werror -I"$work/host/include/perma" \
    -c "$snippets/altitude/altitude.cpp" -o "$work/snippet-altitude-host.o" ||
    fail "the altitude snippet on the host"
arm-none-eabi-g++ -std=c++11 -Os -Wall -Wextra -Wpedantic -Werror \
    $(pkg_config_in "$work/arm/lib/pkgconfig" --cflags perma) \
    -c "$snippets/altitude/altitude.cpp" -o "$work/snippet-altitude-arm.o" ||
    fail "the altitude snippet on the device"
# The layout table's C snippet, likewise.
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$work/host/include/perma" \
    -c "$snippets/layout/ranges.c" -o "$work/snippet-layout-host.o" ||
    fail "the layout snippet on the host"
arm-none-eabi-gcc -std=c99 -Os -Wall -Wextra -Wpedantic -Werror \
    $(pkg_config_in "$work/arm/lib/pkgconfig" --cflags perma) \
    -c "$snippets/layout/ranges.c" -o "$work/snippet-layout-arm.o" ||
    fail "the layout snippet on the device"

step "the README's Makefile for ARM, with perma.mk included or pasted above all:"
cp "$root/examples/makefile/perma.mk" "$snippets/firmware/main.cpp" "$snippets/make/"
# make in $1 against the perma.pc in $2 alone, without a hypso on PATH.
make_in() {
    PATH=/usr/bin:/bin PKG_CONFIG_LIBDIR="$2" PKG_CONFIG_PATH='' make -C "$1" "${@:3}"
}
readme_make() {
    quiet make_in "$1" "$work/arm/lib/pkgconfig" OBJ="$work/obj-$(basename "$1")" \
        HYPSO="$work/host/bin/hypso"
    is_arm "$work/obj-$(basename "$1")/firmware.elf"
    one_table arm-none-eabi-nm "$work/obj-$(basename "$1")/firmware.elf"
}
readme_make "$snippets/make"
# clean asks neither pkg-config nor hypso.
quiet make_in "$snippets/make" /nonexistent OBJ="$work/obj-make" clean
[[ ! -e $work/obj-make ]] || fail "make clean left $work/obj-make"
# Pasted above the template's all:, the default goal is still all.
mkdir -p "$snippets/pasted"
cp "$snippets/make/"{main.cpp,tables.cpp} "$snippets/pasted/"
sed -e '/^include perma.mk$/{r '"$snippets/make/perma.mk" -e 'd;}' "$snippets/make/Makefile" \
    >"$snippets/pasted/Makefile"
grep -q '^all:' "$snippets/pasted/Makefile" && ! grep -q '^include' "$snippets/pasted/Makefile" ||
    fail "perma.mk was not pasted into the README's Makefile"
readme_make "$snippets/pasted"
