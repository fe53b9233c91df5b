#!/usr/bin/env bash
# Checks that every #include "..." under src/ runs down (or across) the layer table in
# cmake/layers.txt, never up. Includes are written relative to src/; one without a folder is
# looked up beside the including file. Includes that name no file under src/ (generated
# headers) are not ours to check. Prints one line per include that runs up (and per source in no
# layer) and exits 1; a malformed table exits 2.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -d '' files < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exec awk '
BEGIN {
    table = "cmake/layers.txt"
    n = 0
    while ((getline line < table) > 0) {
        sub(/#.*/, "", line)
        if (line !~ /[^ \t]/) continue
        if (split(line, part, ":") != 2) { print table ": bad line: " line > "/dev/stderr"; fatal = 2; exit }
        n++
        name[n] = part[1]
        gsub(/[ \t]/, "", name[n])
        count = split(part[2], prefixes, /[ \t]+/)
        for (i = 1; i <= count; i++)
            if (prefixes[i] != "") layerOf[prefixes[i]] = n
    }
    close(table)
    if (n == 0) { print table ": no layers" > "/dev/stderr"; fatal = 2; exit }
    bad = 0
}
# The layer of a path relative to src/: its longest prefix in the table, 0 when none.
function layer(path,    best, bestLength, p) {
    best = 0; bestLength = 0
    for (p in layerOf)
        if (substr(path, 1, length(p)) == p && length(p) > bestLength) {
            best = layerOf[p]; bestLength = length(p)
        }
    return best
}
function exists(path,    probe) {
    if ((getline probe < path) >= 0) { close(path); return 1 }
    return 0
}
FNR == 1 {
    file = substr(FILENAME, 5)
    dir = file; sub(/[^\/]*$/, "", dir)
    fileLayer = layer(file)
    if (fileLayer == 0) { print FILENAME ": in no layer of cmake/layers.txt"; bad = 1 }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    if (target !~ /\//) target = dir target
    if (!exists("src/" target)) next
    targetLayer = layer(target)
    if (fileLayer != 0 && targetLayer > fileLayer) {
        printf "%s:%d: %s includes %s from %s, a layer above it\n", FILENAME, FNR, name[fileLayer], target, name[targetLayer]
        bad = 1
    }
}
END { exit fatal ? fatal : bad }
' "${files[@]}"
