# Sourced by the example checks, so that they see only the installs they make: a copy of
# the project installed on this machine (in /usr/local, /usr, or any prefix whose bin/ is on
# PATH) is not found by find_package, nor a hypso on PATH by find_program, nor a perma.pc
# by pkg-config outside the directories a check names.

# cmake with the flags that leave those out; use it for every configure.
configure() {
    local prefixes=(/usr/local /usr) programs=() dir
    local IFS=:
    for dir in $PATH; do
        [[ ($dir == */bin || $dir == */sbin) && -n ${dir%/*} ]] && prefixes+=("${dir%/*}")
        [[ -x $dir/hypso ]] && programs+=("$dir")
    done
    IFS=';'
    cmake "-DCMAKE_IGNORE_PREFIX_PATH=${prefixes[*]}" "-DCMAKE_IGNORE_PATH=${programs[*]}" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "$@"
}

# pkg-config searching the given directories alone.
pkg_config_in() {
    PKG_CONFIG_LIBDIR="$1" PKG_CONFIG_PATH= pkg-config "${@:2}"
}
