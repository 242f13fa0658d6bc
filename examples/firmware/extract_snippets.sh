# Sourced by the checks that build the snippets of README.md and docs/ as a reader copies them.

# Writes every fenced block whose info string names a file after the language
# ("```cmake firmware/CMakeLists.txt") to that file under $1; a name used twice fails.
extract_snippets() {
    local dir=$1
    shift
    awk -v dir="$dir" '
        file == "" && /^```[a-z]+ [^ ]+$/ {
            if ($2 in seen) { print "two blocks for " $2 > "/dev/stderr"; failed = 1 }
            seen[$2] = 1; file = dir "/" $2
            system("mkdir -p \"$(dirname \"" file "\")\""); printf "" >file; next
        }
        file != "" && /^```$/ { close(file); file = ""; next }
        file != "" { print >>file }
        END { exit failed }
    ' "$@"
}
