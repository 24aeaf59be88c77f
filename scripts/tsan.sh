#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer in build/tsan and runs the ones that drive the card's thread,
# each REPEAT times (default 5): the card queue, the store and the list, the check, start-up and the
# windows over the simulated card. Usage: scripts/tsan.sh [REPEAT] [CTEST_REGEX]
#
# Qt and GLib come from the system, not built with ThreadSanitizer. tests/tsan.supp silences what
# they do among their own threads; a report is ours when one of its two accesses has a frame of this
# source tree, and any such report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
# shellcheck disable=SC2086
vorlix_ensure_packages $VORLIX_BUILD_PACKAGES $VORLIX_RUN_PACKAGES $VORLIX_TEST_PACKAGES

repeat="${1:-5}"
tests="${2:-^(test_card|test_card_order|test_store|test_message_list|test_newcheck|test_startup|test_menus|test_main_channels|test_channels|test_display_feed|test_display_windows|editors_.*|test_inform|vorlix_card_tests)$}"
jobs="$(vorlix_jobs)"
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLIX_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j "$jobs"

logs="$(mktemp -d)"
runtime="$(mktemp -d)"
trap 'rm -rf "$logs" "$runtime"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime"
# Every report is written to the logs and judged below; QProcess forks the card tool from a process
# with threads, which ThreadSanitizer allows only when told to.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1:die_after_fork=0:exitcode=0:log_path=$logs/report"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$tests" --repeat "until-fail:$repeat"

# A report is ours when one of its access stacks (the lines after "Read of", "Write of", "Previous
# ...", "Atomic ...") runs through a source file of this tree; Qt's thread pool and event loop among
# their own threads do not. Deadlocks and other kinds of report always count.
python3 - "$logs" <<'EOF'
import glob, re, sys
folders = "app|bench|card|cardsim|channels|displays|editors|mail|mainwindow|platform|print|qvtcard|store|tests|text|tools|ui|viewer"
frame = re.compile(r"^\s+#\d+ .* (?!/usr/)\S*\b(?:" + folders + r")/\S+\.(?:h|cpp):\d+", re.M)
ours = 0
for path in sorted(glob.glob(sys.argv[1] + "/report*")):
    text = open(path, errors="replace").read()
    for report in re.findall(r"WARNING: ThreadSanitizer:.*?(?=\n==================|\Z)", text, re.S):
        accesses = re.findall(r"\n  (?:Previous )?(?:[Aa]tomic )?(?:[Rr]ead|[Ww]rite) of size.*?(?=\n\n|\Z)", report, re.S)
        if "data race" not in report.splitlines()[0] or any(frame.search(a) for a in accesses):
            ours += 1
            print(report)
print(f"ThreadSanitizer: {ours} report(s) in this program's code.")
sys.exit(1 if ours else 0)
EOF
