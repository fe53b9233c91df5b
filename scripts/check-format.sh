#!/usr/bin/env bash
# Checks every tracked C++ file against the root .clang-format and prints the ones that differ
# (exit 1). `scripts/check-format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
    exit 0
fi
drift=$(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$drift" ]; then
    echo "These files differ from .clang-format (scripts/check-format.sh --fix formats them):"
    echo "$drift"
    exit 1
fi
