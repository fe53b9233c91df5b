#!/usr/bin/env bash
# `make test`: the tests of its own checks, the layer check of the includes, the formatting check,
# the lint of the sources changed since the last full lint, the sanitizer build and its tests, the
# installed program, the tests that need the plain allocator in the debug tree, then the fuzz
# targets, each phase timed. Every tree built here fails on a compiler warning. The wall time of
# every phase is printed at the end, also when a phase fails, so that the budget of CI (2 cores)
# can be watched as the program grows, and so is every test case that skipped, with its reason.
set -uo pipefail
jobs=${1:-$(nproc)}
cd "$(dirname "$0")/.."

names=()
seconds=()
status=0
phase() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== $name"
    "$@"
    local rc=$?
    names+=("$name")
    seconds+=($((SECONDS - start)))
    if [ $rc -ne 0 ]; then
        echo "== $name failed (exit code $rc)"
        status=$rc
    fi
    return $rc
}

summary() {
    echo
    echo "Phase times (wall, $jobs jobs):"
    local total=0 i
    for i in "${!names[@]}"; do
        printf '  %-32s %4d:%02d\n' "${names[$i]}" $((seconds[i] / 60)) $((seconds[i] % 60))
        total=$((total + seconds[i]))
    done
    printf '  %-32s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
    local skipped
    skipped=$(./scripts/skipped-tests.sh build/asan build/dev)
    if [ -n "$skipped" ]; then
        echo
        echo "Skipped test cases ($(echo "$skipped" | wc -l)):"
        echo "$skipped"
    fi
}
trap summary EXIT

# A compiler cache kept outside the clone (ccache's own folder under the user's cache) serves the
# next clean clone on this machine. Paths are taken relative to the clone, so that a clone in
# another folder finds the same entries; the precompiled headers need the sloppiness named here.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

# Tests spend part of their time waiting for child processes and the file system, so ctest runs
# a few more of them than there are cores.
test_jobs=$((jobs + jobs / 2 + 1))

# The skipped cases of an earlier run are not this run's.
rm -rf build/asan/tests/results build/dev/tests/results

# The tests that need glibc's own allocator skip under the sanitizers, whose allocator replaces
# it: the debug tree (no sanitizers) builds their programs alone and runs them. A test that skips
# "under the sanitizers" belongs here.
plain_targets=(tamsel_platform_tests)
plain_tests='^platform\.HeapGrowth$'

# ctest <preset> [arguments]: the tests of a tree, with the results of the last run alone in its
# tests/results/, from which the summary lists the skipped cases.
run_tests() {
    local preset=$1
    shift
    rm -rf "build/$preset/tests/results"
    ctest --preset "$preset" "$@"
}

phase "checks' own tests" ./scripts/test-checks.sh &&
    phase "layer check" ./scripts/check-layers.sh &&
    phase "format check" ./scripts/check-format.sh &&
    phase "lint (changed sources)" ./scripts/lint.sh --changed "$jobs" &&
    phase "configure (asan)" cmake --preset asan >/dev/null &&
    phase "build (asan)" cmake --build --preset asan -j "$jobs" &&
    phase "tests (asan)" run_tests asan -j "$test_jobs" &&
    phase "installed program (asan)" ./scripts/check-installed.sh build/asan &&
    phase "configure (dev)" cmake --preset dev >/dev/null &&
    phase "build (dev, plain allocator)" cmake --build --preset dev -j "$jobs" --target "${plain_targets[@]}" &&
    phase "tests (dev, plain allocator)" run_tests dev -R "$plain_tests" &&
    phase "configure (fuzz)" cmake --preset fuzz >/dev/null &&
    phase "build (fuzz targets)" cmake --build --preset fuzz -j "$jobs" --target tamsel_fuzzers &&
    phase "fuzz runs" ./scripts/run-fuzzers.sh build/fuzz "$jobs"
exit $status
