#!/usr/bin/env bash
# The window thread's stalls under X: stall_bench (a mark-read, a protect, a deletion and a check that
# finds a page, 30 each, their 99th percentile and longest stall) and check_load_bench (a page every
# 5 s and a check after it for SECONDS seconds, 600 by default, with a spinning process on every
# core: the window thread's processor time per check and the stalls of the whole run), both on an
# Xvfb of their own, whose display number the server chooses (-displayfd), so that runs on a shared
# machine do not meet.
#   bench/stall_bench.sh [BUILD_DIR] [SECONDS]      (BUILD_DIR defaults to build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-600}"
for b in stall_bench check_load_bench; do
    [ -x "$build/bench/$b" ] || { echo "no $build/bench/$b: build with VORLIX_BENCH=ON" >&2; exit 1; }
done
work="$(mktemp -d)"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

source "$root/bench/xvfb.sh"
x_session "$work"

"$build/bench/stall_bench" --benchmark_counters_tabular=true
"$build/bench/check_load_bench" --seconds "$seconds"
