#!/usr/bin/env bash
# Times `vorlix-card feed` on 10,000 decoder lines, as a whole process: pages per second and the time
# from the first line read to the last page on the card (the process ends right after writing it).
#   bench/feed_bench.sh [path/to/vorlix-card]     (default: build/release/tools/vorlix-card)
# Of the lines, 9,000 are distinct pages to listed addresses, 500 are for other addresses and 500
# are the network's repeats; the card holds 411 messages, so most pages push out the oldest one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${1:-$root/build/release/tools/vorlix-card}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$tool" init "$work/card"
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

best=""
for run in 1 2 3; do
    rm -rf "$work/card/.card/memory.dat.tmp"
    start=$(date +%s.%N)
    "$tool" feed "$work/card" <"$work/lines" 2>"$work/err"
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    pages=$(grep -o '[0-9]* pages taken' "$work/err" | cut -d' ' -f1)
    echo "run $run: $pages pages in $(printf '%.3f' "$seconds") s, $(printf '%.0f' "$(echo "$pages / $seconds" | bc -l)") pages/s"
    # Later runs meet the earlier runs' pages again only after the repeat window, so every run pages
    # as many.
    if [ -z "$best" ] || (($(echo "$seconds < $best" | bc -l))); then best=$seconds; fi
done
tail -1 "$work/err"
echo "best: $(printf '%.3f' "$best") s to the last page"
