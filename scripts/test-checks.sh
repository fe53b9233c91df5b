#!/usr/bin/env bash
# The checks of `make test` checked themselves, on made-up input: each must say no where it
# should, also when its input is long. The first phase of `make test`.
set -uo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-test-checks.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
expect() {
    local want=$1 what=$2
    shift 2
    "$@" >/dev/null 2>&1
    local got=$?
    if { [ "$want" = pass ] && [ $got -ne 0 ]; } || { [ "$want" = fail ] && [ $got -eq 0 ]; }; then
        echo "test-checks: $what: expected to $want, exit code $got" >&2
        failures=$((failures + 1))
    fi
}

# The installed program's log (scripts/check-installed.sh): an error is found however many lines
# come before or with it, and warnings alone are no error.
log_line() { echo "2026-01-01 00:00:00.000 Tamsel[42] Error(void f()): $1"; }
: >"$scratch/empty"
for _ in $(seq 5000); do log_line "Warning: a repaired value"; done >"$scratch/warnings"
{ cat "$scratch/warnings"; log_line "cannot open the library"; } >"$scratch/late-error"
for _ in $(seq 5000); do log_line "cannot open the library"; done >"$scratch/flood"
{ cat "$scratch/warnings"; echo "qt.qpa: something else"; } >"$scratch/other-lines"
errors_of_log() { ./scripts/check-installed.sh --errors-of-log "$1"; }
expect fail "an empty log has errors" errors_of_log "$scratch/empty"
expect fail "a log of warnings has errors" errors_of_log "$scratch/warnings"
expect fail "other lines are errors" errors_of_log "$scratch/other-lines"
expect pass "one error after 5,000 warnings" errors_of_log "$scratch/late-error"
expect pass "5,000 errors" errors_of_log "$scratch/flood"

if [ $failures -ne 0 ]; then
    echo "test-checks: $failures failed" >&2
    exit 1
fi
echo "test-checks: the checks' own tests passed"
