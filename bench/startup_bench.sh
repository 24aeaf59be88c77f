#!/usr/bin/env bash
# Start-up to first paint and peak memory: Vorlix on a demo card against a bare Qt main window with a
# tree, a list and a status bar, both under one Xvfb display, alternated over ROUNDS rounds (15 by
# default). A start counts from the process's launch until its window is viewable and the X server
# hands back its contents (xwd), which it can only once the window has been painted. Peak memory is
# the maximum resident size that /usr/bin/time reports. Vorlix runs with settings and data folders of
# the run (an empty outbox), never the user's. Prints the medians and their ratios.
#
#   bench/startup_bench.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
rounds="${2:-15}"
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$build/tools/vorlix-card" demo "$work/card" >/dev/null
mkdir -p "$work/home"

# One start: prints milliseconds to first paint and the peak resident kilobytes.
start_one() { # title command...
    local title="$1"
    shift
    local t0 t1 win
    rm -f "$work/time.txt"
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/time.txt" "$@" >/dev/null 2>&1 &
    local pid=$!
    # Polled every few milliseconds (xdotool's own --sync waits half a second between looks).
    win=""
    for _ in $(seq 6000); do
        win=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) && [ -n "$win" ] && break
        sleep 0.005
    done
    until xwd -silent -id "$win" >/dev/null 2>&1; do sleep 0.002; done
    t1=$(date +%s%N)
    sleep 0.3 # let it settle, so that the peak includes what the first seconds use
    # The program itself ends, so that /usr/bin/time reports it.
    kill "$(xdotool getwindowpid "$win")"
    wait "$pid" 2>/dev/null || true
    echo "$(((t1 - t0) / 1000000)) $(tail -1 "$work/time.txt")"
}

: >"$work/bare" && : >"$work/vorlix"
for r in $(seq "$rounds"); do
    start_one "bare window" "$build/bench/bare_window" "bare window" >>"$work/bare"
    (
        cd "$work/home"
        export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home/run$r" \
            VORLIX_DRIVES="E=$work/card"
        mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
        start_one "Vorlix Ver1.0" "$build/vorlix"
    ) >>"$work/vorlix"
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bare_ms=$(cut -d' ' -f1 "$work/bare" | median)
vorlix_ms=$(cut -d' ' -f1 "$work/vorlix" | median)
bare_kb=$(cut -d' ' -f2 "$work/bare" | median)
vorlix_kb=$(cut -d' ' -f2 "$work/vorlix" | median)
echo "first paint: vorlix ${vorlix_ms} ms, bare window ${bare_ms} ms, ratio $(awk -v a="$vorlix_ms" -v b="$bare_ms" 'BEGIN{printf "%.2f", a/b}')"
echo "peak memory: vorlix ${vorlix_kb} KB, bare window ${bare_kb} KB, ratio $(awk -v a="$vorlix_kb" -v b="$bare_kb" 'BEGIN{printf "%.2f", a/b}')"
