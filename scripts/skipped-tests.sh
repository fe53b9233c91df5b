#!/usr/bin/env bash
# skipped-tests.sh <build tree>...: lists every test case that skipped in the last ctest run of
# each tree, with its reason, from the results that each suite writes to
# <tree>/tests/results/<suite>.xml (tests/TamselTestSuites.cmake). ctest counts a suite as passed
# when all of its cases skipped, so that only this list shows them.
set -uo pipefail
for tree in "$@"; do
    results=$tree/tests/results
    [ -d "$results" ] || continue
    for file in "$results"/*.xml; do
        [ -e "$file" ] || continue
        awk -v tree="$(basename "$tree")" '
            function attribute(line, name,    value) {
                if (!match(line, " " name "=\"[^\"]*\"")) return ""
                value = substr(line, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
                gsub(/&#x0A;/, " ", value); gsub(/&apos;/, "\047", value)
                gsub(/&quot;/, "\"", value); gsub(/&lt;/, "<", value); gsub(/&gt;/, ">", value)
                gsub(/&amp;/, "\\&", value)
                return value
            }
            /<testcase / { name = attribute($0, "classname") "." attribute($0, "name") }
            # The message is "<file>:<line>", a line break, then the reason.
            /<skipped / {
                message = attribute($0, "message")
                where = message; sub(/ .*/, "", where)
                reason = message; sub(/^[^ ]* ?/, "", reason)
                printf "  %-6s %s: %s (%s)\n", tree, name, reason, where
            }
        ' "$file"
    done
done
