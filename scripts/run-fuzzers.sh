#!/usr/bin/env bash
# run-fuzzers.sh <build tree> [jobs]: runs each fuzz target of a build tree over its seed corpus
# (fuzz/corpus/<target>/, written by fuzz/make_fuzz_seeds.cpp) with the tokens of its format
# (fuzz/<target>.dict), so that the run starts inside the parser rather than at its header.
#
# Each target first reads every file of its corpus once, in the order of their names and in one
# process: an input found earlier that fails only after another one (named so that it sorts after
# it) stays caught. Then it fuzzes for TAMSEL_FUZZ_SECONDS (30) seconds, `jobs` targets at a
# time. A crash, undefined behaviour (the fuzz tree is built with -fno-sanitize-recover), a hang
# (over -timeout seconds for one input), an allocation beyond -rss_limit_mb or a target without a
# corpus fails the run; the failing input is kept in <build tree>/fuzz-findings/ and the end of
# the target's output is shown.
set -uo pipefail
build=${1:-build/fuzz}
jobs=${2:-1}
seconds=${TAMSEL_FUZZ_SECONDS:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$build")
findings=$build/fuzz-findings
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz_one <program>: one target, its output in $scratch/<name>.log, its exit code that of the run.
fuzz_one() {
    local program=$1 name
    name=$(basename "$program")
    local corpus=$here/fuzz/corpus/$name log=$scratch/$name.log
    local work=$scratch/$name.corpus
    local dictionary=()
    if [ -f "$here/fuzz/$name.dict" ]; then
        dictionary=(-dict="$here/fuzz/$name.dict")
    fi
    if ! [ -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
        echo "no seed corpus for $name: fuzz/corpus/$name/ is missing or empty" >"$log"
        return 1
    fi
    rm -f "$findings/$name-"*
    mkdir -p "$work" && cp -r "$corpus"/. "$work"/
    local options=(-timeout=10 -rss_limit_mb=1024 -max_len=65536 -artifact_prefix="$findings/$name-")
    (
        cd "$scratch" &&
            "$program" "${options[@]}" "$corpus"/* &&
            "$program" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
                ${dictionary[@]+"${dictionary[@]}"} "$work"
    ) >"$log" 2>&1 || return 1
    # A report the sanitizers printed without ending the process (a library built elsewhere).
    ! grep -qE '^SUMMARY: [A-Za-z]+Sanitizer|runtime error:' "$log"
}

report() {
    local name=$1 rc=$2 log=$scratch/$1.log
    if [ "$rc" -ne 0 ]; then
        echo "== $name failed"
        tail -n 80 "$log"
    else
        echo "== $name: $(grep -E '^stat::number_of_executed_units' "$log" | sed 's/.*: *//') inputs in ${seconds} s"
    fi
}

programs=()
for program in "$build"/bin/fuzz_*; do
    [ -x "$program" ] && programs+=("$program")
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "no fuzz targets in $build/bin" >&2
    exit 1
fi
# Every corpus belongs to a target: a misspelt folder name would leave its target without seeds.
for corpus in "$here"/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    if ! [ -x "$build/bin/$name" ]; then
        echo "fuzz/corpus/$name/ belongs to no fuzz target of $build/bin" >&2
        exit 1
    fi
done

status=0
declare -A running=()
for program in "${programs[@]}"; do
    while [ ${#running[@]} -ge "$jobs" ]; do
        wait -n -p done_pid
        rc=$?
        report "${running[$done_pid]}" $rc
        [ $rc -eq 0 ] || status=1
        unset "running[$done_pid]"
    done
    fuzz_one "$program" &
    running[$!]=$(basename "$program")
done
while [ ${#running[@]} -gt 0 ]; do
    wait -n -p done_pid
    rc=$?
    report "${running[$done_pid]}" $rc
    [ $rc -eq 0 ] || status=1
    unset "running[$done_pid]"
done
[ $status -eq 0 ] || echo "the failing inputs are kept in $findings"
exit $status
