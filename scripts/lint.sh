#!/usr/bin/env bash
# lint.sh [--changed] [jobs [source...]]: runs clang-tidy (the checks of .clang-tidy) and clazy (its level-1
# checks, less those of .clazy) over the program's sources in src/, `jobs` files at a time, and
# fails on any finding, in a source or in a header of src/ that it includes. Sources named after
# `jobs` are linted alone.
#
# `make lint` runs it over every source: about 40 minutes of processor time, too long for the CI
# budget of `make test` on two cores. `make test` runs it with --changed, over the sources that
# differ from the commit named in .ci/lint-clean (where `make lint` last found the tree clean),
# with the source of each changed header; a clean `make lint` of a committed tree writes that
# commit there, to be committed.
#
# The compile commands come from the lint tree (the lint preset: clang, no precompiled headers,
# which clang's tools cannot read from GCC), whose generated headers (moc, uic) are made without
# building anything.
set -uo pipefail
cd "$(dirname "$0")/.."
changed=
if [ "${1:-}" = --changed ]; then
    changed=yes
    shift
fi
jobs=${1:-$(nproc)}
shift || true
root=$(pwd)
tree=build/lint

files=()
if [ -n "$changed" ]; then
    base=$(sed -n 's/^\([0-9a-f]\{40\}\)$/\1/p' .ci/lint-clean 2>/dev/null | head -n 1)
    if [ -n "$base" ] && git cat-file -e "$base^{commit}" 2>/dev/null; then
        mapfile -t touched < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cpp' 'src/*.h')
        if [ -n "$(git diff --name-only "$base" -- .clang-tidy .clazy)" ]; then
            echo "lint: the lint's settings changed since ${base:0:12} (.ci/lint-clean): every source"
            changed=
        fi
        for file in ${touched[@]+"${touched[@]}"}; do
            source=${file%.h}.cpp
            [ -f "$source" ] && files+=("$source")
        done
        mapfile -t files < <(printf '%s\n' ${files[@]+"${files[@]}"} | sort -u | sed '/^$/d')
        [ -n "$changed" ] && echo "lint: ${#files[@]} sources changed since ${base:0:12} (.ci/lint-clean)"
    else
        echo "lint: .ci/lint-clean names no commit of this clone: every source"
        changed=
    fi
fi
if [ $# -gt 0 ]; then
    files=("$@")
    changed=named
elif [ -z "$changed" ]; then
    mapfile -t files < <(git ls-files 'src/*.cpp')
fi
if [ ${#files[@]} -eq 0 ]; then
    exit 0
fi

mkdir -p "$tree"
if ! cmake --preset lint >"$tree/configure.log" 2>&1; then
    cat "$tree/configure.log" >&2
    exit 1
fi
# moc and uic for every target, without building the libraries that the autogen targets of the
# build would build first.
find "$tree" -name AutogenInfo.json -print0 | xargs -0 -P "$jobs" -I{} cmake -E cmake_autogen {} Debug ||
    exit 1

clazy_checks=level1
if [ -f .clazy ]; then
    # One check to leave out on a line, and a comment after "#".
    clazy_checks+=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' .clazy | sed '/^$/d' | sed 's/^/,no-/' | tr -d '\n')
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-lint.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export root tree scratch clazy_checks
lint_one() {
    local file=$1 log
    log=$scratch/$(echo "$file" | tr / %).log
    {
        clang-tidy -p "$tree" --quiet --header-filter="^$root/src/" "$root/$file"
        clazy-standalone -p "$tree/compile_commands.json" --checks="$clazy_checks" \
            --header-filter="^$root/src/" --ignore-dirs="^$root/$tree/" "$root/$file"
    } >"$log" 2>&1
    return 0
}
export -f lint_one
printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -I{} bash -c 'lint_one "$1"' _ {}

# A finding of a header shows once for each source that includes it: once here, with the first
# source it came from. A warning located in a system header is left out: it is the end of a path
# of the static analyzer that cannot follow Qt's ownership (a QPointer that the deletion of its
# object clears, the slot object of a connection or of a single-shot timer, which Qt owns), and
# cannot be marked NOLINT where it points. The four of those in the program were all of these
# kinds; an error anywhere counts.
findings=$(for log in "$scratch"/*.log; do
    source=$(basename "$log" .log | tr % /)
    grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' "$log" | sed "s|^$root/||" |
        grep -vE '^/[^:]+:[0-9]+:[0-9]+: warning: ' |
        awk -v source="$source" 'index($0, source ":") != 1 { $0 = $0 " [from " source "]" } { print }'
done | awk '{ key = $0; sub(/ \[from [^]]*\]$/, "", key) } !seen[key]++' | sort)
if [ -n "$findings" ]; then
    echo "$findings"
    echo "lint: $(echo "$findings" | wc -l) findings in ${#files[@]} sources" \
        "(each with its context: clang-tidy -p $tree <file>, clazy-standalone -p $tree/compile_commands.json <file>)"
    exit 1
fi
echo "lint: ${#files[@]} sources clean"
if [ -z "$changed" ] && [ -z "$(git status --porcelain -- src .clang-tidy .clazy)" ]; then
    git rev-parse HEAD >.ci/lint-clean
fi
