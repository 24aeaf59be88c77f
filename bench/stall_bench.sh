#!/usr/bin/env bash
# The window thread's stalls under X: stall_bench (a mark-read, a protect, a deletion and a check that
# finds a page, 30 each, their 99th percentile and longest stall) and check_load_bench (a page every
# 5 s and a check after it for SECONDS seconds, 600 by default, with a spinning process on every
# core: the window thread's processor time per check, the stalls of the whole run and where the time
# of each long one went), both on an Xvfb of their own, whose display number the server chooses
# (-displayfd), so that runs on a shared machine do not meet.
# check_load_bench runs twice: first with the spinning processes in the benchmark's own session (its
# scheduling group, the harder case and the one measured before), then for APART_SECONDS (120 by
# default, 0 leaves it out) with them in a session of their own, as a load started elsewhere. Both
# answer each announcement with its OK (--answer), as a user at the station does, so that every
# arrival shows the dialog again: more work for the window thread than a dialog left open.
#   bench/stall_bench.sh [BUILD_DIR] [SECONDS] [APART_SECONDS]      (BUILD_DIR defaults to build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-600}"
apart="${3:-120}"
for b in stall_bench check_load_bench; do
    [ -x "$build/bench/$b" ] || { echo "no $build/bench/$b: build with VORLIX_BENCH=ON" >&2; exit 1; }
done
work="$(mktemp -d)"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

source "$root/bench/xvfb.sh"
x_session "$work"

"$build/bench/stall_bench" --benchmark_counters_tabular=true
echo
echo "== check_load_bench, $seconds s, the spinning processes in the benchmark's session"
"$build/bench/check_load_bench" --seconds "$seconds" --answer
if [ "$apart" -gt 0 ]; then
    echo
    echo "== check_load_bench, $apart s, the spinning processes in a session of their own"
    "$build/bench/check_load_bench" --seconds "$apart" --hog-apart --answer
fi
