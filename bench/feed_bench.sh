#!/usr/bin/env bash
# Times `vorlix-card feed` on 10,000 decoder lines, as a whole process, against its floor run beside
# it: bench/feed_floor, which reads the same input and, for each page the feed took, locks the card,
# reads its memory, writes a slot, writes the memory to a temporary file and renames it (the system
# calls a page cannot do without). The two run in turn, in alternating order, ROUNDS times each (7 by
# default); the medians of wall time and of processor time (user and system, steadier than the wall
# on a busy machine) and their ratios are printed, with the system calls of each per page when
# strace is there.
#   bench/feed_bench.sh [BUILD_DIR] [ROUNDS]      (BUILD_DIR defaults to build/release)
# Of the lines, 9,000 are distinct pages to listed addresses, 500 are for other addresses and 500
# are the network's repeats; the card holds 411 messages, so most pages push out the oldest one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
rounds="${2:-7}"
tool="$build/tools/vorlix-card"
floor="$build/bench/feed_floor"
[ -x "$tool" ] && [ -x "$floor" ] || { echo "no $tool or $floor: build with VORLIX_BENCH=ON" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$tool" init "$work/card" >/dev/null
"$tool" init "$work/floorcard" >/dev/null
printf '1234567\n200 B\n300\n' >"$work/card/feed.conf"
python3 - "$work/lines" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    for i in range(10000):
        if i % 20 == 7:
            out.write(f"POCSAG1200: Address:  777777  Function: 3  Alpha:   not ours {i}\n")
        elif i % 20 == 13:
            out.write(f"POCSAG1200: Address: 1234567  Function: 3  Alpha:   page number {i - 1}\n")
        elif i % 3 == 0:
            out.write(f"FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012|000000300|ALN|FLEX page number {i}\n")
        else:
            out.write(f"POCSAG1200: Address: 1234567  Function: 3  Alpha:   page number {i}\n")
PY

# One timed run: wall, user and system seconds of the command, appended to FILE.
timed() { # FILE command...
    local file="$1"
    shift
    /usr/bin/time -f '%e %U %S' -a -o "$file" "$@"
}
pages=""
: >"$work/feed.times" && : >"$work/floor.times"
for run in $(seq "$rounds"); do
    # The order alternates, so that neither always runs on a cache the other warmed.
    if [ $((run % 2)) -eq 0 ] && [ -n "$pages" ]; then
        timed "$work/floor.times" "$floor" "$work/floorcard" "$pages" <"$work/lines"
    fi
    timed "$work/feed.times" "$tool" feed "$work/card" <"$work/lines" 2>"$work/err"
    # The feed remembers repeats only while it runs, so every run pages as many.
    taken=$(grep -o '[0-9]* pages taken' "$work/err" | cut -d' ' -f1)
    if [ -n "$pages" ] && [ "$taken" != "$pages" ]; then
        echo "run $run paged $taken, not $pages" >&2
        exit 1
    fi
    pages=$taken
    if [ $((run % 2)) -eq 1 ] || [ "$run" -eq 1 ]; then
        timed "$work/floor.times" "$floor" "$work/floorcard" "$pages" <"$work/lines"
    fi
done
tail -1 "$work/err"

# Wall time and processor time (user + system), each as the median over the rounds.
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
feed_wall=$(awk '{print $1}' "$work/feed.times" | median)
floor_wall=$(awk '{print $1}' "$work/floor.times" | median)
feed_cpu=$(awk '{print $2 + $3}' "$work/feed.times" | median)
floor_cpu=$(awk '{print $2 + $3}' "$work/floor.times" | median)
awk -v fw="$feed_wall" -v bw="$floor_wall" -v fc="$feed_cpu" -v bc="$floor_cpu" -v p="$pages" 'BEGIN {
    printf "wall: feed %.1f us a page (%.0f pages/s), floor %.1f us a page, ratio %.2f (goal: at most 1.10)\n",
        fw * 1e6 / p, p / fw, bw * 1e6 / p, fw / bw
    printf "processor time: feed %.1f us a page, floor %.1f us a page, ratio %.2f\n", fc * 1e6 / p, bc * 1e6 / p, fc / bc
}'

if command -v strace >/dev/null 2>&1; then
    calls() { awk '/^[0-9. ]+ total$/ || $NF == "total" {print $(NF-2)}' "$1" | tail -1; }
    strace -f -c -o "$work/feed.strace" "$tool" feed "$work/card" <"$work/lines" 2>/dev/null
    strace -f -c -o "$work/floor.strace" "$floor" "$work/floorcard" "$pages" <"$work/lines"
    awk -v f="$(calls "$work/feed.strace")" -v b="$(calls "$work/floor.strace")" -v p="$pages" 'BEGIN {
        printf "system calls a page: feed %.1f, floor %.1f\n", f / p, b / p
    }'
fi
