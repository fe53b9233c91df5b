#!/usr/bin/env bash
# check-installed.sh <build tree>: installs the build tree into a temporary prefix and starts the
# installed program from there once, offscreen, with a home and XDG folders of its own, so that
# it touches no real settings. Fails when the prefix holds more than the program (a test, a
# benchmark), when the desktop entry is not valid, when the program does not load its type
# plug-ins and libraries from the prefix, when it logs an error (a missing resource among them),
# or when it does not end cleanly on SIGTERM. `make test` runs it on the sanitizer build.
set -uo pipefail

# The error lines of a log of the program, and success when there is one; its warnings
# ("Error(...): Warning: ...") are not failures. One process reads the whole log: a pipeline with
# an early exit (grep -q) would end the grep before it with SIGPIPE once the log is long, which
# pipefail turns into the opposite answer.
errors_of_log() {
    awk '/Tamsel\[[0-9]+\] Error\(/ && !/\): Warning: / { print; found = 1 } END { exit !found }' "$1"
}
# check-installed.sh --errors-of-log <log>: the check of the log alone, for scripts/test-checks.sh.
if [ "${1:-}" = --errors-of-log ]; then
    errors_of_log "${2:?usage: check-installed.sh --errors-of-log <log>}"
    exit
fi

build=${1:?usage: check-installed.sh <build tree>}
cd "$(dirname "$0")/.."
build=$(realpath "$build")
source_dir=$(pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-installed.XXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "check-installed: $*" >&2
    if [ -s "$scratch/log" ]; then
        local lines
        lines=$(wc -l <"$scratch/log")
        if [ "$lines" -gt 200 ]; then
            echo "--- the first and the last 100 of the $lines lines of the program's output:" >&2
            head -n 100 "$scratch/log" >&2
            echo "..." >&2
            tail -n 100 "$scratch/log" >&2
        else
            echo "--- the program's output:" >&2
            cat "$scratch/log" >&2
        fi
    fi
    exit 1
}

prefix=$scratch/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
fi

programs=$(ls "$prefix/bin")
[ "$programs" = tamsel ] || fail "bin/ should hold the program alone, holds: $(echo $programs)"
plugins=("$prefix"/lib/tamsel/TypePlugIns/*.tqtype/*.so)
[ -e "${plugins[0]}" ] || fail "no type plug-in under $prefix/lib/tamsel/TypePlugIns"
entry=$prefix/share/applications/com.quillmarsh.Tamsel.desktop
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/bin/tamsel\" %F" ] || fail "desktop entry: $exec_line"
# Claiming inode/directory would make Tamsel a candidate default opener of every folder, for
# xdg-open in any program; "Open With" still offers it for a folder through %F.
grep -q '^MimeType=.*inode/directory' "$entry" && fail "desktop entry claims every folder"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
fi

home=$scratch/home
mkdir -p "$home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# From outside both trees, so that nothing is found relative to the current folder.
cd "$scratch"
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u LD_LIBRARY_PATH \
    HOME="$home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
    QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$source_dir/scripts/lsan.supp:print_suppressions=0}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$prefix/bin/tamsel" >"$scratch/log" 2>&1 &
pid=$!

no_logged_errors() {
    ! errors_of_log "$scratch/log" >/dev/null
}

# The launch has loaded the type plug-ins once every one of them is mapped into the process.
# SIGTERM then reaches the event loop after the first turn, which finishes the launch.
loaded=
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    no_logged_errors || fail "the program logged errors while starting"
    maps=$(cat "/proc/$pid/maps" 2>/dev/null)
    loaded=yes
    for plugin in "${plugins[@]}"; do
        grep -qF "$plugin" <<<"$maps" || loaded=
    done
    [ -n "$loaded" ] && break
    sleep 0.1
done
if [ -z "$loaded" ]; then
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it loaded its type plug-ins"
    fail "the program did not load its type plug-ins from $prefix"
fi
grep -qF "$prefix/lib/tamsel/lib" <<<"$maps" ||
    fail "the program did not load its libraries from $prefix/lib/tamsel"
grep -qF "$build/" <<<"$maps" && fail "the installed program loaded files of the build tree"

kill -TERM "$pid"
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || fail "the program ended with exit code $rc on SIGTERM"
no_logged_errors || fail "the program logged errors"
echo "check-installed: the program ran from $prefix and ended cleanly"
