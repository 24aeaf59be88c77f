#!/usr/bin/env bash
# Installs what is missing, builds Vorlix, makes a demo card and starts the program on it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
# shellcheck disable=SC2086
vorlix_ensure_packages $VORLIX_BUILD_PACKAGES $VORLIX_RUN_PACKAGES

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(vorlix_jobs)"

# The program keeps its data files in its current folder; the demo card is a folder mapped to E:.
work="${VORLIX_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/vorlix}"
card="$work/demo-card"
mkdir -p "$work"
if [ ! -d "$card" ]; then
    "$build/tools/vorlix-card" demo "$card"
fi
export VORLIX_DRIVES="${VORLIX_DRIVES:-E=$card}"
cd "$work"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display here. Vorlix is built and the demo card is at $card. Start it with:"
    echo "  cd $work && VORLIX_DRIVES=E=$card xvfb-run -a $build/vorlix"
    echo "or on a desktop:  cd $work && VORLIX_DRIVES=E=$card $build/vorlix"
    exit 0
fi
exec "$build/vorlix"
