#!/usr/bin/env bash
# The reading of the card with every text new against its floor in instructions, which callgrind
# counts the same on a busy machine as on an idle one: card_bench's BM_EveryTextNewInstructions runs
# 200 readings and 200 floors at 10, 100 and 411 messages, and callgrind counts what each of the two
# functions executes, with everything it calls.
#   bench/card_instructions.sh [BUILD_DIR]      (BUILD_DIR defaults to build/release; needs valgrind)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
bench="$build/bench/card_bench"
[ -x "$bench" ] || { echo "no $bench: build with VORLIX_BENCH=ON" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for messages in 10 100 411; do
    counts=()
    for fn in everyTextNewReading everyTextNewFloor; do
        valgrind --tool=callgrind --callgrind-out-file="$work/out" --collect-atstart=no \
            --toggle-collect="*${fn}*" "$bench" --benchmark_filter="BM_EveryTextNewInstructions/${messages}/" \
            >/dev/null 2>&1
        counts+=("$(callgrind_annotate "$work/out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')")
    done
    awk -v m="$messages" -v r="${counts[0]}" -v f="${counts[1]}" 'BEGIN {
        printf "%3d messages: reading %.0f instructions, floor %.0f, ratio %.3f (goal: at most 1.10)\n",
            m, r / 200, f / 200, r / f
    }'
done
