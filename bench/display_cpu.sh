#!/usr/bin/env bash
# The CPU that the small scrolling board costs: the program's own CPU time and the X server's over
# SECONDS seconds (30 by default) with the board open at "Medium_Interval" 100 on a 1280-pixel-wide
# screen, against the same time at rest. Each run has an Xvfb of its own, whose display number the
# server chooses (-displayfd), so that runs on a shared machine do not meet; the server's CPU time is
# read from /proc before and after the run.
#   bench/display_cpu.sh [BUILD_DIR] [SECONDS]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-30}"
load="$build/bench/display_load"
[ -x "$load" ] || { echo "no $load: build with VORLIX_BENCH=ON" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
source "$root/bench/xvfb.sh"

# The CPU seconds (user and system) a process has used so far.
cpu_of() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); print ($12 + $13) / t }' "/proc/$1/stat"; }

run() { # idle|board: prints the program's line, then the X server's CPU seconds
    local work xvfb display line before after
    work="$(mktemp -d)"
    start_xvfb "$work"
    mkdir -p "$work/run" && chmod 700 "$work/run"
    before=$(cpu_of "$xvfb")
    line=$(DISPLAY="$display" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
        "$load" "$1" "$seconds" | tail -1)
    after=$(cpu_of "$xvfb")
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
    echo "$line"
    awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f\n", a - b }'
}
mapfile -t idle < <(run idle)
mapfile -t board < <(run board)
echo "${idle[0]}; X server ${idle[1]} s CPU"
echo "${board[0]}; X server ${board[1]} s CPU"
awk -v i="${idle[0]}" -v b="${board[0]}" -v xi="${idle[1]}" -v xb="${board[1]}" -v s="$seconds" 'BEGIN {
    split(i, a, " "); split(b, c, " ");
    program = (c[4] - a[4]) * 100 / s; server = (xb - xi) * 100 / s
    printf "small board above rest: the program %.1f%%, the X server %.1f%%, together %.1f%% of one core (goal: at most 15%%)\n",
        program, server, program + server
}'
