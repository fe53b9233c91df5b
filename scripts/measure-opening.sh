#!/usr/bin/env bash
# Measures the opening of a library in the running program:
#
#   scripts/measure-opening.sh [--offscreen | --ping <window_ping>] <program> <library folder>
#
# Starts <program> on the library under a private Xvfb display (or on Qt's offscreen platform with
# --offscreen, or when Xvfb is missing), in a temporary home of its own so that the user's settings
# and a running instance are left alone (a first start, as a new user's: the welcome window shows
# beside the library's). Every 50 ms it reads the program's processor time from /proc; once a
# window has appeared (under Xvfb: a viewable window of the program at least 200x200; offscreen:
# at once) and the processor time has not moved for 1 s, the program is idle.
# Prints
#   seconds_to_window  start to the first window's appearance (Xvfb only)
#   seconds_to_idle    start to the last movement of the processor time
#   rss_mb             the resident memory at idle (VmRSS)
#   seconds_to_quit    from SIGTERM (the program's graceful quit) to its end
# then ends the program (SIGKILL when it has not quit after 60 s) and the display.
#
# With --ping, <window_ping> (bench/window_ping, built beside the benchmarks) is the display's
# window manager and pings the program's windows every 5 ms, as a user's window manager does; it
# adds
#   open_max_stall_ms  the longest time a window of the program went without answering, from its
#                      start to idle
#   quit_max_stall_ms  the same from SIGTERM to the end
#   windows_gone_s     from SIGTERM until the program's last window had gone
#   process_gone_s     from SIGTERM until the program had ended
#
# A library of 1,000,000 items: TAMSEL_BENCH_KEEP_LIBRARY=/tmp/Reports.tqlib
# build/release/bin/bench_library_opening --benchmark_filter='^$'. On a shared machine pin the
# measurement, as the benchmarks: taskset -c 5-7 scripts/measure-opening.sh ...
set -euo pipefail

offscreen=0
ping=""
if [ "${1:-}" = "--offscreen" ]; then
    offscreen=1
    shift
elif [ "${1:-}" = "--ping" ] && [ $# -ge 2 ]; then
    ping=$(realpath "$2")
    shift 2
    [ -x "$ping" ] || { echo "$0: $ping is not a program" >&2; exit 2; }
fi
if [ $# -ne 2 ]; then
    echo "usage: $0 [--offscreen | --ping <window_ping>] <program> <library folder>" >&2
    exit 2
fi
program=$(realpath "$1")
name=$(basename "$program")
library=$(realpath "$2")
[ -x "$program" ] || { echo "$0: $program is not a program" >&2; exit 2; }
[ -d "$library" ] || { echo "$0: $library is not a folder" >&2; exit 2; }
if [ $offscreen = 0 ] && ! command -v Xvfb > /dev/null; then
    [ -z "$ping" ] || { echo "$0: --ping needs Xvfb" >&2; exit 2; }
    echo "$0: no Xvfb, measuring offscreen" >&2
    offscreen=1
fi

# shellcheck source=scripts/measure-support.sh
. "$(dirname "$0")/measure-support.sh"
pid=""
xvfb=""
pinger=""
make_private_home
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -KILL "$pid" 2> /dev/null || true
    fi
    stop_pinger_and_display
    rm -rf "$home"
}
trap cleanup EXIT

if [ $offscreen = 1 ]; then
    export QT_QPA_PLATFORM=offscreen
else
    display=""
    for _ in $(seq 50); do
        candidate=$((20 + RANDOM % 80))
        if [ ! -e "/tmp/.X11-unix/X$candidate" ] && [ ! -e "/tmp/.X$candidate-lock" ]; then
            display=$candidate
            break
        fi
    done
    [ -n "$display" ] || { echo "$0: no free display between :20 and :99" >&2; exit 1; }
    Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp > "$home/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        kill -0 "$xvfb" 2> /dev/null || { cat "$home/xvfb.log" >&2; exit 1; }
        sleep 0.05
    done
    export DISPLAY=":$display"
    export QT_QPA_PLATFORM=xcb
fi

now() { date +%s.%N; }
window_shown() {
    [ $offscreen = 1 ] && return 0
    local id
    for id in $(xwininfo -root -tree 2> /dev/null | awk -v class="(\"$name\"" 'index($0, class) { print $1 }'); do
        if xwininfo -id "$id" 2> /dev/null | awk '
            /Width:/ { w = $2 } /Height:/ { h = $2 } /Map State: IsViewable/ { v = 1 }
            END { exit !(v && w >= 200 && h >= 200) }'; then
            return 0
        fi
    done
    return 1
}

start=$(now)
"$program" "$library" > "$home/program.log" 2>&1 &
pid=$!
if [ -n "$ping" ]; then
    "$ping" --pid "$pid" > "$home/ping.log" 2>&1 &
    pinger=$!
fi

ping_ticks_per_second=0
[ -z "$ping" ] || ping_ticks_per_second=5
window_at=""
last_ticks=0
last_move=$start
while :; do
    sleep 0.05
    t=$(now)
    if ! current=$(ticks); then
        echo "$0: the program ended early; its output:" >&2
        cat "$home/program.log" >&2
        exit 1
    fi
    # A movement of one tick is noise (a cursor's blink); two or more are work. The answers to
    # window_ping's pings take a few ticks a second more.
    if [ $((current - last_ticks)) -ge $((2 + ping_ticks_per_second * (${t%.*} - ${last_move%.*}))) ]; then
        last_ticks=$current
        last_move=$t
    fi
    if [ -z "$window_at" ]; then
        if window_shown; then
            window_at=$t
        fi
        continue
    fi
    if awk -v t="$t" -v m="$last_move" 'BEGIN { exit !(t - m >= 1) }'; then
        break
    fi
    if awk -v t="$t" -v s="$start" 'BEGIN { exit !(t - s >= 600) }'; then
        echo "$0: the program was not idle after 600 s" >&2
        exit 1
    fi
done
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")

if [ -n "$pinger" ]; then
    # Ends the opening's span.
    kill -USR1 "$pinger"
    sleep 0.1
fi

quit_start=$(now)
kill -TERM "$pid"
for _ in $(seq 1200); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.05
done
quit_end=$(now)
if kill -0 "$pid" 2> /dev/null; then
    echo "$0: the program did not quit within 60 s" >&2
    kill -KILL "$pid"
fi
wait "$pid" 2> /dev/null || true
pid=""
if [ -n "$pinger" ]; then
    # It ends once the program's windows and the program have gone.
    wait "$pinger" 2> /dev/null || true
    pinger=""
fi

if [ $offscreen = 0 ]; then
    awk -v w="$window_at" -v s="$start" 'BEGIN { printf "seconds_to_window=%.2f\n", w - s }'
fi
awk -v m="$last_move" -v s="$start" 'BEGIN { printf "seconds_to_idle=%.2f\n", m - s }'
awk -v r="$rss_kb" 'BEGIN { printf "rss_mb=%.0f\n", r / 1024 }'
awk -v e="$quit_end" -v s="$quit_start" 'BEGIN { printf "seconds_to_quit=%.2f\n", e - s }'
if [ -n "$ping" ]; then
    awk -F= '
        $1 == "max_stall_ms" { span++; printf "%s_max_stall_ms=%s\n", span == 1 ? "open" : "quit", $2 }
        $1 == "windows_gone_s" || $1 == "process_gone_s" { print }
    ' "$home/ping.log"
fi
