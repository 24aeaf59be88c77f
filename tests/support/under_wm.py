#!/usr/bin/env python3
"""Runs a GUI test program on a virtual display (Xvfb) managed by openbox, which
frames each window with a title bar and borders only once it is mapped, and sends an exposure when a
window is uncovered: what the offscreen platform does neither of.

Usage: under_wm.py TEST_PROGRAM. Exits 77 (skipped) when Xvfb or openbox is missing.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "."))
import xsession  # noqa: E402


def main(program):
    xsession.require_tools("Xvfb", "openbox", "xprop")
    work, runtime = xsession.make_work("vorlix-displays-wm-")
    xvfb, number = xsession.start_xvfb("1280x1024x24")
    wm = None
    try:
        env = xsession.display_env(number, runtime, VORLIX_TEST_PLATFORM="xcb")
        wm = xsession.start_openbox(work, env)
        return subprocess.run([program], env=env, cwd=work, timeout=100).returncode
    finally:
        if wm:
            xsession.stop(wm)
        xsession.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(os.path.abspath(sys.argv[1])))
