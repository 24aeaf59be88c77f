#!/usr/bin/env bash
# Start-up to the first frame and peak memory: Vorlix against a floor with the same widgets and the
# same text (bench/bare_window: the three menus, twelve toolbar pictures, the channel tree, the list
# filled with the card's lines as `vorlix-card list` gives them, the newest text in a pane, three
# status panels, in the same Japanese fonts), on the demo card and on a full card of 411 unread pages
# of varied texts, alternated over ROUNDS rounds (9 by default), on an Xvfb of its own whose display
# number the server chooses (-displayfd). A start counts from the process's launch until the X server
# reports the first drawing into the mapped window (bench/first_frame_probe, through DAMAGE); the
# peak memory is the peak resident size (VmHWM) after the program has then rested 3 s. Vorlix runs
# with settings and data folders of the run (an empty outbox), never the user's. Prints the medians
# and their ratios for each card, with the range of the first frames over the rounds.
#
# FLOOR `no-history` puts the same program in the floor's place, run with VORLIX_BENCH_NO_HISTORY
# (its archive never opens): what the archive costs the start-up. ARCHIVE, a history file (such as
# bench/history-bench-1m.sqlite), is linked into the data folder of every run of the program, so
# that it starts on that archive instead of making a new one; its pages stay as they are, and those
# of the demo card are added to it once.
#
#   bench/startup_bench.sh [BUILD_DIR] [ROUNDS] [FLOOR] [ARCHIVE]
#       (BUILD_DIR defaults to build/release, ROUNDS to 9, FLOOR to bare: bare | no-history)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
rounds="${2:-9}"
floor="${3:-bare}"
archive="${4:-}"
case "$floor" in bare | no-history) ;; *) echo "FLOOR is bare or no-history" >&2; exit 2 ;; esac
if [ -n "$archive" ]; then
    [ -f "$archive" ] || { echo "no archive $archive" >&2; exit 1; }
    archive="$(realpath "$archive")"
fi
for b in bench/first_frame_probe bench/bare_window bench/make_bench_card tools/vorlix-card vorlix; do
    [ -x "$build/$b" ] || { echo "no $build/$b (the probe needs libxcb-damage0-dev)" >&2; exit 1; }
done
work="$(mktemp -d)"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

source "$root/bench/xvfb.sh"
x_session "$work"

"$build/tools/vorlix-card" demo "$work/demo" >/dev/null
"$build/bench/make_bench_card" "$work/full"
for card in demo full; do
    "$build/tools/vorlix-card" list "$work/$card" >"$work/$card.lines"
done
mkdir -p "$work/home"

: >"$work/results"
for r in $(seq "$rounds"); do
    for card in demo full; do
        # The order alternates, so that neither always starts on caches the other warmed.
        for who in $( ((r % 2)) && echo "bare vorlix" || echo "vorlix bare"); do
            if [ "$who" = bare ] && [ "$floor" = bare ]; then
                line=$("$build/bench/first_frame_probe" "bare window" 3000 \
                    "$build/bench/bare_window" "bare window" "$work/$card.lines")
            else
                line=$(
                    cd "$work/home"
                    export XDG_CONFIG_HOME="$work/home/config-$card-$r-$who" XDG_DATA_HOME="$work/home/data-$card-$r-$who" \
                        XDG_RUNTIME_DIR="$work/home/run-$card-$r-$who" VORLIX_DRIVES="E=$work/$card"
                    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
                    if [ -n "$archive" ]; then
                        mkdir -p "$XDG_DATA_HOME/Vorlix/Vorlix"
                        ln "$archive" "$XDG_DATA_HOME/Vorlix/Vorlix/history.sqlite"
                    fi
                    [ "$who" = bare ] && export VORLIX_BENCH_NO_HISTORY=1
                    "$build/bench/first_frame_probe" "Vorlix" 3000 "$build/vorlix"
                )
            fi
            echo "$card $who $line" >>"$work/results"
        done
    done
done

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
spread() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.0f-%.0f", lo, hi}'; }
for card in demo full; do
    v_ms=$(awk -v c="$card" '$1 == c && $2 == "vorlix" {print $3}' "$work/results" | median)
    b_ms=$(awk -v c="$card" '$1 == c && $2 == "bare" {print $3}' "$work/results" | median)
    v_kb=$(awk -v c="$card" '$1 == c && $2 == "vorlix" {print $5}' "$work/results" | median)
    b_kb=$(awk -v c="$card" '$1 == c && $2 == "bare" {print $5}' "$work/results" | median)
    v_range=$(awk -v c="$card" '$1 == c && $2 == "vorlix" {print $3}' "$work/results" | spread)
    b_range=$(awk -v c="$card" '$1 == c && $2 == "bare" {print $3}' "$work/results" | spread)
    awk -v c="$card" -v vm="$v_ms" -v bm="$b_ms" -v vk="$v_kb" -v bk="$b_kb" -v vr="$v_range" -v br="$b_range" 'BEGIN {
        printf "%s card: first frame vorlix %.0f ms (%s), floor %.0f ms (%s), ratio %.2f; peak memory after 3 s vorlix %.1f MB, floor %.1f MB, ratio %.2f\n",
            c, vm, vr, bm, br, vm / bm, vk / 1024, bk / 1024, vk / bk
    }'
done
