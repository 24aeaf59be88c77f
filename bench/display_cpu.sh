#!/usr/bin/env bash
# The CPU that the small scrolling board costs: the program's own CPU time over 30 s with the board
# open at "Medium_Interval" 100 on a 1280-pixel-wide screen under Xvfb, against the same 30 s at
# rest. Usage: bench/display_cpu.sh [BUILD_DIR] [SECONDS]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-30}"
load="$build/bench/display_load"
[ -x "$load" ] || { echo "no $load: build with VORLIX_BENCH=ON" >&2; exit 1; }

run() {
    local runtime
    runtime="$(mktemp -d)"
    XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$load" "$1" "$seconds" | tail -1
    rm -rf "$runtime"
}
idle="$(run idle)"
board="$(run board)"
echo "$idle"
echo "$board"
awk -v i="$idle" -v b="$board" 'BEGIN {
    split(i, a, " "); split(b, c, " ");
    printf "small board above rest: %.1f%% of one core (goal: at most 15%%)\n", (c[4] - a[4]) * 100 / '"$seconds"'
}'
