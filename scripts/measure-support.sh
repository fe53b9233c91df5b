# What the measurements of the running program share; sourced by measure-opening.sh and
# measure-list-roads.sh, which set `pid`, `pinger` and `xvfb` (empty when not started).

# A temporary home of its own, XDG folders included, so that the user's settings and a running
# instance are left alone; sets and exports `home`.
make_private_home() {
    home=$(mktemp -d)
    local variable
    for variable in XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
        mkdir -m 700 "$home/$variable"
        export "$variable=$home/$variable"
    done
    export HOME=$home
}

# Ends window_ping and the display, when started.
stop_pinger_and_display() {
    if [ -n "$pinger" ]; then
        kill "$pinger" 2> /dev/null || true
        wait "$pinger" 2> /dev/null || true
    fi
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2> /dev/null || true
        wait "$xvfb" 2> /dev/null || true
    fi
}

# User and system processor time of the program `pid`, in clock ticks; fails once it has ended.
ticks() {
    local stat
    stat=$(cat "/proc/$pid/stat" 2> /dev/null) || return 1
    stat=${stat##*) }
    # shellcheck disable=SC2086 # the fields of the line
    set -- $stat
    [ "$1" != Z ] || return 1
    echo $((${12} + ${13}))
}
