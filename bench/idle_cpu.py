#!/usr/bin/env python3
"""The CPU the program takes at rest with the card's memory watched, against the same program on a
card it does not watch (the floor): the same card's volume without the simulated card's memory, as
a real card presents it. Both run at once, offscreen, each with folders of its own; their CPU time
(user and system, from /proc) is taken over SECONDS (default 120) after their start-up.

Usage: bench/idle_cpu.py [BUILD_DIR] [SECONDS]     (BUILD_DIR defaults to build/release)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "support"))
from program_run import program_env  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release")
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0
vorlix = os.path.join(build, "vorlix")
card_tool = os.path.join(build, "tools", "vorlix-card")
ticks = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def start(work, card):
    return subprocess.Popen([vorlix, "--folder", os.path.join(work, "files")], env=program_env(work, card),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


work = tempfile.mkdtemp(prefix="vorlix-idle-")
try:
    watched_card = os.path.join(work, "watched", "card")
    subprocess.run([card_tool, "demo", watched_card], check=True, capture_output=True)
    # The floor's card: the label and the message file only, as the real card's volume.
    plain_card = os.path.join(work, "plain", "card")
    os.makedirs(plain_card)
    for name in (".volumelabel", "MESSAGE.DAT"):
        shutil.copy(os.path.join(watched_card, name), plain_card)
    watched = start(os.path.join(work, "watched"), watched_card)
    plain = start(os.path.join(work, "plain"), plain_card)
    time.sleep(5)  # the start-up, which is not what is measured
    before = (cpu_seconds(watched.pid), cpu_seconds(plain.pid))
    time.sleep(seconds)
    after = (cpu_seconds(watched.pid), cpu_seconds(plain.pid))
    for p in (watched, plain):
        p.terminate()
        p.wait(timeout=20)
    w, f = after[0] - before[0], after[1] - before[1]
    print(f"at rest over {seconds:.0f} s: watched card {w:.2f} s CPU, unwatched card (floor) {f:.2f} s CPU, "
          f"difference {w - f:+.2f} s ({(w - f) * 100 / seconds:+.3f}% of one core)")
finally:
    shutil.rmtree(work, ignore_errors=True)
