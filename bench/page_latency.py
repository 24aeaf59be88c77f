#!/usr/bin/env python3
"""The time from `vorlix-card page` to the page in the program's list, on a simulated card.

Starts the program offscreen on a demo card, then pages the card N times (default 20), one after
another, and takes for each page the time until the program has listed it: the list selects its
newest line when it is filled, which marks the page read on the card (the attribute command in the
card's request log). Prints each time, the median and the goal. The floor beside it is the designed
minute tick, which lists a page up to 60 s after it came.

Usage: bench/page_latency.py [BUILD_DIR] [N]     (BUILD_DIR defaults to build/release)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "support"))
from program_run import program_env  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release")
count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
vorlix = os.path.join(build, "vorlix")
card_tool = os.path.join(build, "tools", "vorlix-card")
for exe in (vorlix, card_tool):
    if not os.access(exe, os.X_OK):
        sys.exit(f"no {exe}: build first")


def marks(log):
    """The mark-read commands the card has received."""
    try:
        with open(log, encoding="utf-8") as f:
            return sum(1 for line in f if "command=275" in line and "read=1" in line)
    except FileNotFoundError:
        return 0


def wait(what, probe, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if probe():
            return True
        time.sleep(0.005)
    sys.exit(f"timed out waiting for {what}")


work = tempfile.mkdtemp(prefix="vorlix-latency-")
try:
    card = os.path.join(work, "card")
    subprocess.run([card_tool, "demo", card], check=True, capture_output=True)
    program = subprocess.Popen([vorlix, "--folder", os.path.join(work, "files")], env=program_env(work, card),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = os.path.join(card, ".card", "requests.log")
    wait("the end of the start-up", lambda: marks(log) >= 1, 30)
    time.sleep(0.5)
    times = []
    for i in range(count):
        before = marks(log)
        start = time.monotonic()
        subprocess.run([card_tool, "page", card, f"latency {i + 1}"], check=True)
        wait(f"page {i + 1} in the list", lambda: marks(log) > before, 90)
        times.append(time.monotonic() - start)
        print(f"page {i + 1:2}: {times[-1]:.3f} s")
        # A pause between pages, so that each is a page of its own and not part of a burst.
        time.sleep(0.3)
    program.terminate()
    program.wait(timeout=20)
    median = statistics.median(times)
    print(f"page to list: median {median:.3f} s of {count}, slowest {max(times):.3f} s "
          f"(goal: at most 1.5 s; with the minute tick alone up to 60 s)")
    sys.exit(0 if median <= 1.5 else 1)
finally:
    shutil.rmtree(work, ignore_errors=True)
