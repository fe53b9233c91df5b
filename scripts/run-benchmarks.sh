#!/usr/bin/env bash
# Runs every benchmark program of a build tree (an optimised one: `make bench`).
set -euo pipefail
build=${1:-build/release}
status=0
for program in "$build"/bin/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" --benchmark_counters_tabular=true || status=1
done
exit $status
