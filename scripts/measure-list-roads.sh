#!/usr/bin/env bash
# Measures how long the window stops answering while the user works in the item list of a large
# library, in the running program:
#
#   scripts/measure-list-roads.sh [--load] [--cores LIST] [--display N] [--shots DIR] [--logs DIR]
#       <program> <window_ping> <library folder> <road>...
#
# Starts <program> on a copy of the library on a bare Xvfb display whose window manager is <window_ping>
# (bench/window_ping, built beside the benchmarks), in a temporary home of its own, and waits
# until it is idle. Then it does each road, as a user does it with the keyboard and the mouse
# (xdotool), waits until the program is idle again, and prints "<road> max_stall_ms=<ms>": the
# longest time a window of the program went without answering a ping of the window manager,
# from the road's first key or click to its end. The roads:
#   sort       30 clicks on the headers of the Name and Date Added columns, each waiting for the
#              result; each column's second click turns its direction around
#   filter     types "e1" in the filter field, then erases it, each key waiting for the result
#   selectall  a click on the first row, then Ctrl+A in the item list
#   pane       the bottom bar's tools button, three times: the right pane shows, goes and shows
#              again (after selectall: with every row selected)
#   sizetofit  a double click on the divider right of the Name column's header
#   keys       a click on the first row, a header click, then Down, Up, Home, End (with --shots,
#              a screenshot after each key shows where the current row went)
#
# The program is pinned to the processors of --cores (default 2-6); --load runs one busy loop per
# processor of them beside it for the time of the roads, as other programs do on a user's
# machine. --shots DIR keeps a screenshot after each road, --logs DIR window_ping's and the
# program's output; --perf FILE records the program's roads with perf record -g.
set -euo pipefail

load=0
cores=2-6
display=61
shots=""
logs=""
perf_data=""
recorder=""
while [ $# -gt 0 ]; do
    case "$1" in
        --load) load=1; shift ;;
        --cores) cores=$2; shift 2 ;;
        --display) display=$2; shift 2 ;;
        --shots) shots=$(realpath "$2"); shift 2 ;;
        --logs) logs=$(realpath "$2"); shift 2 ;;
        --perf) perf_data=$(realpath "$2"); shift 2 ;;
        *) break ;;
    esac
done
if [ $# -lt 4 ]; then
    echo "usage: $0 [--load] [--cores LIST] [--display N] [--shots DIR] <program> <window_ping> <library> <road>..." >&2
    exit 2
fi
program=$(realpath "$1")
ping=$(realpath "$2")
source_library=$(realpath "$3")
shift 3
roads=("$@")
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" > /dev/null || { echo "$0: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

# shellcheck source=scripts/measure-support.sh
. "$(dirname "$0")/measure-support.sh"
pid=""
xvfb=""
pinger=""
make_private_home
loaders=()
stop_load() {
    local loader
    for loader in "${loaders[@]}"; do
        kill -- "-$loader" 2> /dev/null || kill "$loader" 2> /dev/null || true
    done
    loaders=()
}
cleanup() {
    stop_load
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        # The program's graceful quit, which saves the library.
        kill -TERM "$pid" 2> /dev/null || true
        for _ in $(seq 600); do
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2> /dev/null || true
    fi
    stop_pinger_and_display
    rm -rf "$home"
}
trap cleanup EXIT

# A copy of the library, so that each measurement starts from the same saved state (sort order,
# column widths, panes) and the original is left as it was.
library=$home/$(basename "$source_library")
cp -r "$source_library" "$library"
[ ! -e "/tmp/.X11-unix/X$display" ] || { echo "$0: display :$display is in use" >&2; exit 1; }
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp > "$home/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.05
done
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb

taskset -c "$cores" "$program" "$library" > "$home/program.log" 2>&1 &
pid=$!
"$ping" --pid "$pid" > "$home/ping.log" 2>&1 &
pinger=$!

# Waits until the program's processor time has not moved for `quiet` seconds (the pings' answers
# and a cursor's blink move it by a few ticks a second).
wait_idle() {
    local quiet=${1:-1} last current since now
    last=$(ticks)
    since=$(date +%s.%N)
    while :; do
        sleep 0.1
        current=$(ticks) || { echo "$0: the program ended; its output:" >&2; cat "$home/program.log" >&2; exit 1; }
        now=$(date +%s.%N)
        if [ $((current - last)) -gt $(awk -v n="$now" -v s="$since" 'BEGIN { printf "%d", 2 + 8 * (n - s) }') ]; then
            last=$current
            since=$now
        elif awk -v n="$now" -v s="$since" -v q="$quiet" 'BEGIN { exit !(n - s >= q) }'; then
            return
        fi
    done
}
# The last max_stall_ms that window_ping printed.
span_lines=0
end_span() {
    kill -USR1 "$pinger"
    local lines
    for _ in $(seq 100); do
        lines=$(grep -c '^max_stall_ms=' "$home/ping.log" || true)
        [ "$lines" -gt "$span_lines" ] && break
        sleep 0.02
    done
    span_lines=$lines
    grep '^max_stall_ms=' "$home/ping.log" | tail -1 | cut -d= -f2
}

wait_idle 2
# The library's window is the largest of the program's windows; a first start shows the welcome
# window beside it, closed by its close button.
window=""
best=0
for id in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ $((WIDTH * HEIGHT)) -gt $best ]; then
        best=$((WIDTH * HEIGHT))
        window=$id
        ww=$WIDTH wh=$HEIGHT
    fi
done
[ -n "$window" ] || { echo "$0: no window" >&2; exit 1; }
for id in $(xdotool search --onlyvisible --name "Welcome to" 2> /dev/null); do
    xdotool mousemove --window "$id" 18 37 click 1
done
wait_idle 1
echo "window=$window size=${ww}x${wh} opening_max_stall_ms=$(end_span)"

# Where the item list's parts are, from the window's top left corner; the layout of a first
# start in a window of this size (see the screenshots of --shots).
: "${NAME_HEADER_X:=246}" "${HEADER_Y:=93}" "${DATE_HEADER_X:=499}" "${NAME_DIVIDER_X:=448}"
: "${ROW_X:=292}" "${ROW_Y:=112}" "${FILTER_X:=730}" "${FILTER_Y:=43}" "${TOOLS_X:=787}" "${TOOLS_Y:=531}"
click_at() { # x y [count]
    xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" --delay 80 1
}

if [ $load = 1 ]; then
    count=$(taskset -c "$cores" nproc)
    for _ in $(seq "$count"); do
        setsid taskset -c "$cores" sh -c 'while :; do :; done' &
        loaders+=($!)
    done
fi

if [ -n "$perf_data" ]; then
    perf record -g -p "$pid" -o "$perf_data" > /dev/null 2>&1 &
    recorder=$!
    sleep 1
fi
for road in "${roads[@]}"; do
    end_span > /dev/null
    case "$road" in
        sort)
            for i in $(seq 30); do
                if [ $((i % 2)) = 1 ]; then click_at "$NAME_HEADER_X" "$HEADER_Y"; else click_at "$DATE_HEADER_X" "$HEADER_Y"; fi
                wait_idle 0.5
            done
            ;;
        filter)
            click_at "$FILTER_X" "$FILTER_Y"
            for key in e 1 BackSpace BackSpace; do
                xdotool key --delay 0 "$key"
                wait_idle 0.5
            done
            ;;
        selectall)
            click_at "$ROW_X" "$ROW_Y"
            wait_idle 0.5
            xdotool key ctrl+a
            wait_idle 1
            ;;
        pane)
            # With every row selected: the right pane opens, closes and opens again.
            for _ in 1 2 3; do
                click_at "$TOOLS_X" "$TOOLS_Y"
                wait_idle 1
            done
            ;;
        sizetofit)
            click_at "$NAME_DIVIDER_X" "$HEADER_Y" 2
            wait_idle 1
            ;;
        keys)
            click_at "$ROW_X" "$ROW_Y"
            wait_idle 0.5
            click_at "$NAME_HEADER_X" "$HEADER_Y"
            wait_idle 0.5
            for key in Down Up Home End; do
                xdotool key "$key"
                wait_idle 0.5
                [ -z "$shots" ] || import -window root "$shots/keys-$key.png"
            done
            ;;
        *) echo "$0: no road $road" >&2; exit 2 ;;
    esac
    echo "$road max_stall_ms=$(end_span)"
    [ -z "$shots" ] || import -window root "$shots/$road.png"
done
stop_load
if [ -n "$recorder" ]; then
    kill -INT "$recorder"
    wait "$recorder" || true
fi
if [ -n "$logs" ]; then
    cp "$home/ping.log" "$logs/ping.log"
    cp "$home/program.log" "$logs/program.log"
fi
