#!/usr/bin/env bash
# Runs each fuzz target of a build tree for a bounded number of runs over its seed corpus
# (fuzz/corpus/<target>/, written by fuzz/make_fuzz_seeds.cpp) with the tokens of its format
# (fuzz/<target>.dict), so that the short run starts inside the parser rather than at its header.
# A crash, a hang (over -timeout seconds for one input) or an allocation beyond -rss_limit_mb
# fails the run. A target with a fuzz/<target>.runs file runs that many times by default, so that
# the slower readers keep CI's fuzz phase short; TAMSEL_FUZZ_RUNS, when set, applies to all.
set -euo pipefail
build=${1:-build/fuzz}
runs=${TAMSEL_FUZZ_RUNS:-20000}
here=$(cd "$(dirname "$0")/.." && pwd)
status=0
found=0
for program in "$build"/bin/fuzz_*; do
    [ -x "$program" ] || continue
    found=1
    name=$(basename "$program")
    target_runs=$runs
    if [ -z "${TAMSEL_FUZZ_RUNS:-}" ] && [ -f "$here/fuzz/$name.runs" ]; then
        target_runs=$(cat "$here/fuzz/$name.runs")
    fi
    corpus="$here/fuzz/corpus/$name"
    work=$(mktemp -d)
    cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    dictionary=()
    if [ -f "$here/fuzz/$name.dict" ]; then
        dictionary=(-dict="$here/fuzz/$name.dict")
    fi
    echo "== $name ($target_runs runs)"
    if ! ASAN_OPTIONS=detect_leaks=1 "$program" -runs="$target_runs" -timeout=10 -rss_limit_mb=1024 \
            -max_len=65536 -print_final_stats=1 ${dictionary[@]+"${dictionary[@]}"} "$work" >"$work.log" 2>&1; then
        tail -n 60 "$work.log"
        status=1
    else
        grep -E '^(stat::number_of_executed_units|Done)' "$work.log" || true
    fi
    rm -rf "$work" "$work.log"
done
if [ $found -eq 0 ]; then
    echo "no fuzz targets in $build/bin" >&2
    exit 1
fi
exit $status
