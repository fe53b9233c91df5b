#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing, benchmarking and fuzzing Tamsel
# need.
# Idempotent: each package is checked with dpkg-query, and apt runs only when one is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-pdf-dev libqt6pdfwidgets6 qt6-svg-dev
    qt6-qpa-plugins libgl-dev libxkbcommon-dev
    libxcb1-dev
    libplist-dev libsqlite3-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-dev
    dbus xvfb xauth
    libxcb1-dev # bench/window_ping
    xdotool # scripts/measure-list-roads.sh works the item list as a user does
    desktop-file-utils
    ccache
    # The test command checks the formatting of the sources and lints them.
    clang-format clang-tidy clazy
    # Run time: files are opened through the desktop's opener, xdg-open.
    xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
# Another package manager run (a second set-up, or a desktop's updater at boot) may hold the
# lock: wait up to ten minutes for it rather than fail at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
# A fresh machine has stale package lists: update once before installing.
$SUDO apt-get "${lock_wait[@]}" update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get "${lock_wait[@]}" install -y --no-install-recommends "${missing[@]}"
