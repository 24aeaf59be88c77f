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

OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
"""


def main(program):
    xsession.require_tools("Xvfb", "openbox", "xprop")
    work, runtime = xsession.make_work("vorlix-displays-wm-")
    rc = os.path.join(work, "rc.xml")
    with open(rc, "w", encoding="utf-8") as f:
        f.write(OPENBOX_RC)
    xvfb, number = xsession.start_xvfb("1280x1024x24")
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER")}
    env.update(DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime, VORLIX_TEST_PLATFORM="xcb")
    wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    try:
        xsession.wait_for("openbox to manage the screen",
                          lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                                env=env, capture_output=True, text=True).stdout)
        return subprocess.run([program], env=env, cwd=work, timeout=100).returncode
    finally:
        xsession.stop(wm)
        xsession.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(os.path.abspath(sys.argv[1])))
