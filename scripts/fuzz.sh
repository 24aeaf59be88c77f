#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build/fuzz and runs every target for SECONDS (default 600), several at once, each from
# the seed corpus and the regression inputs in tests/fuzz. The corpora the runs grow stay in
# build/fuzz/corpus, out of the repository; an input that crashes or breaks a property is written to
# build/fuzz/findings/<target>/. Prints a table of target, executions, seconds and findings and fails
# when there is any finding.
#
#   scripts/fuzz.sh [SECONDS]      VORLIX_FUZZ_JOBS=N runs N targets at once (default: the cores)
#   VORLIX_FUZZ_TARGETS="cp932 link" scripts/fuzz.sh 60     runs only those
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
source "$root/scripts/packages.sh"
# shellcheck disable=SC2086
vorlix_ensure_packages $VORLIX_BUILD_PACKAGES clang libclang-rt-14-dev

build="$root/build/fuzz"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF -DVORLIX_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(vorlix_jobs)" --target fuzz_targets

targets="${VORLIX_FUZZ_TARGETS:-$(cd "$root/tests/fuzz" && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')}"
jobs="${VORLIX_FUZZ_JOBS:-$(vorlix_jobs)}"
runs="$build/runs"
rm -rf "$runs"
mkdir -p "$runs"

run_one() {
    local t="$1"
    local corpus="$build/corpus/$t" findings="$build/findings/$t"
    mkdir -p "$corpus" "$findings"
    local seeds=()
    for d in "$root/tests/fuzz/corpus/$t" "$root/tests/fuzz/regressions/$t"; do
        [ -d "$d" ] && seeds+=("$d")
    done
    local start end rc=0
    start=$(date +%s)
    # Each target gets its own XDG_RUNTIME_DIR and temporary folder, as every process the tests start;
    # in memory where the system has it, since some targets write a file or a card for every input.
    local scratch
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch="$(mktemp -d /dev/shm/vorlix-fuzz.XXXXXX)"; else scratch="$(mktemp -d)"; fi
    XDG_RUNTIME_DIR="$scratch" TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$build/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=1024 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$runs/$t.log" 2>&1 || rc=$?
    end=$(date +%s)
    rm -rf "$scratch"
    local execs
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$runs/$t.log" | awk '{print $2}' | tail -1)
    local found
    found=$(find "$findings" -type f | wc -l)
    if [ "$rc" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi # a run that ended early is a finding too
    echo "$t ${execs:-0} $((end - start)) $found" >"$runs/$t.result"
}
export -f run_one
export build root seconds runs

echo "Fuzzing $(echo "$targets" | wc -w) targets for ${seconds}s each, $jobs at a time"
echo "$targets" | tr ' ' '\n' | grep -v '^$' | xargs -P "$jobs" -I{} bash -c 'run_one {}'

printf '\n%-16s %14s %8s %9s\n' target executions seconds findings
total=0
for t in $targets; do
    read -r name execs secs found <"$runs/$t.result"
    printf '%-16s %14s %8s %9s\n' "$name" "$execs" "$secs" "$found"
    total=$((total + found))
    if [ "$found" -ne 0 ]; then
        echo "  see $runs/$t.log and $build/findings/$t/" >&2
    fi
done
[ "$total" -eq 0 ]
