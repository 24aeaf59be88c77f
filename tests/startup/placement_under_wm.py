#!/usr/bin/env python3
"""The main window's placement from run to run under a real window manager.

Starts the program a few times on a virtual display (Xvfb) managed by openbox, which frames the window
with a title bar and borders, and checks after every start and exit that the window came back with
its frame exactly where and as large as it was left, and that the four stored placement values are
what the run read, unless the user moved or resized the window, in which case they are its new outer
rectangle. The window is closed by the window manager's close (as the close box does) and once by
the File menu's 閉じる.

Usage: placement_under_wm.py VORLIX VORLIX_CARD. Exits 77 (skipped) when the tools it needs are missing.
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xsession  # noqa: E402
from xsession import wait_for  # noqa: E402

TWIPS_PER_PIXEL = 15
KEYS = ("MainLeft", "MainTop", "MainWidth", "MainHeight")
# The window manager's close, and the title bar's and corner's drags, as a user has them.
OPENBOX_BINDINGS = """  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse>
    <context name="Titlebar"><mousebind button="Left" action="Drag"><action name="Move"/></mousebind></context>
    <context name="BRCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
  </mouse>
"""


def run(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=20)


def stored_placement(conf):
    """The four placement values of the settings file, as text, or None for a key not there."""
    values = dict.fromkeys(KEYS)
    if os.path.exists(conf):
        with open(conf, encoding="utf-8") as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                if key in values:
                    values[key] = value
    return tuple(values[k] for k in KEYS)


def as_twips(frame):
    return tuple(str(v * TWIPS_PER_PIXEL) for v in frame)


class Display:
    def __init__(self, env):
        self.env = env

    def main_window(self):
        found = run(self.env, "xdotool", "search", "--onlyvisible", "--name", "^Vorlix Ver").stdout.split()
        return found[-1] if found else None

    def program_windows(self):
        """The program's windows on screen: the main window and an open menu's popup."""
        return run(self.env, "xdotool", "search", "--onlyvisible", "--class", "^vorlix$").stdout.split()

    def frame(self, window):
        """The window's outer rectangle on the screen (frame included), or None while it is not framed."""
        info = run(self.env, "xwininfo", "-id", window).stdout
        if "IsViewable" not in info:
            return None
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
        extents = run(self.env, "xprop", "-id", window, "_NET_FRAME_EXTENTS").stdout
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
        if not m:
            return None
        left, right, top, bottom = (int(v) for v in m.groups())
        return (field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                field("Width") + left + right, field("Height") + top + bottom)

    def settled_frame(self, window):
        """The outer rectangle once it has stopped changing for a moment."""
        last = [None, 0.0]

        def probe():
            now = self.frame(window)
            if now is None or now != last[0]:
                last[0], last[1] = now, time.monotonic()
                return None
            return now if time.monotonic() - last[1] >= 0.3 else None
        return wait_for("the window to settle", probe)

    def xdotool(self, *args):
        run(self.env, "xdotool", *args)


def one_run(display, vorlix, env, work, conf, close_by_menu=False, change=None):
    """Starts the program, reports the frame it shows, lets `change` act on the window, closes it.
    Returns (frame at start, frame at close, stored values after the exit)."""
    program = subprocess.Popen([vorlix], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    try:
        window = wait_for("the main window", display.main_window)
        shown = display.settled_frame(window)
        left = shown
        if change:
            change(display, window, shown)
            left = display.settled_frame(window)
        display.xdotool("windowactivate", "--sync", window)
        if close_by_menu:
            display.xdotool("key", "--clearmodifiers", "alt+f")
            wait_for("the File menu", lambda: len(display.program_windows()) > 1)
            display.xdotool("key", "q")
        else:
            display.xdotool("key", "--clearmodifiers", "alt+F4")
        _, err = program.communicate(timeout=20)
        if program.returncode != 0:
            raise AssertionError(f"the program ended with {program.returncode}: {err}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return shown, left, stored_placement(conf)


def drag(display, start, by):
    """A press, a movement in a few steps (the window manager moves on motion) and a release."""
    x, y = start
    display.xdotool("mousemove", "--sync", str(x), str(y))
    display.xdotool("mousedown", "1")
    for step in range(1, 5):
        time.sleep(0.05)
        display.xdotool("mousemove", "--sync", str(x + by[0] * step // 4), str(y + by[1] * step // 4))
    time.sleep(0.05)
    display.xdotool("mouseup", "1")


def move_and_resize(display, window, frame):
    """What a user does: drags the title bar, then the lower right corner."""
    x, y, w, h = frame
    drag(display, (x + w // 2, y + 8), (160, 90))
    x, y, w, h = display.settled_frame(window)
    drag(display, (x + w - 2, y + h - 2), (137, 71))


def main(vorlix, card_tool):
    xsession.require_tools("Xvfb", "openbox", "xdotool", "xwininfo", "xprop")
    work, runtime = xsession.make_work("vorlix-wm-")
    card = os.path.join(work, "card")
    subprocess.run([card_tool, "demo", card], check=True, stdout=subprocess.DEVNULL)
    config = os.path.join(work, "config")
    conf = os.path.join(config, "Vorlix", "Vorlix.conf")

    xvfb, number = xsession.start_xvfb("1280x1024x24")
    env = xsession.display_env(number, runtime, XDG_CONFIG_HOME=config, VORLIX_DRIVES=f"E={card}")
    display = Display(env)
    checks = xsession.Checks()
    check = checks.check
    wm = None
    try:
        wm = xsession.start_openbox(work, env, OPENBOX_BINDINGS)
        env["QT_QPA_PLATFORM"] = "xcb"
        designed = ("1000", "1000", "6500", "6500")
        # A fresh store: the designed 6500 x 6500 twips is the outer size, at 1000, 1000; every later
        # start shows the same frame and every exit stores the same values.
        for n in (1, 2, 3):
            shown, _, stored = one_run(display, vorlix, env, work, conf, close_by_menu=(n == 3))
            check(f"run {n}: the frame is at 67, 67 with 433 x 433 (it is {shown})", shown == (67, 67, 433, 433))
            check(f"run {n}: the stored placement stays {designed} (it is {stored})", stored == designed)
        # The user moves and resizes the window: the exit stores its new outer rectangle, and the
        # window comes back exactly so, run after run.
        _, left, stored = one_run(display, vorlix, env, work, conf, change=move_and_resize)
        check(f"the window was moved and resized (it is {left})", left[:2] != (67, 67) and left[2:] != (433, 433))
        check(f"the exit stores the frame the user left {as_twips(left)} (it is {stored})", stored == as_twips(left))
        for n in (1, 2):
            shown, _, again = one_run(display, vorlix, env, work, conf, close_by_menu=(n == 2))
            check(f"restart {n}: the frame comes back as it was left {left} (it is {shown})", shown == left)
            check(f"restart {n}: the stored placement stays {stored} (it is {again})", again == stored)
    finally:
        if wm:
            xsession.stop(wm)
        xsession.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)
    return checks.report("the placement holds from run to run")


if __name__ == "__main__":
    sys.exit(main(*xsession.program_and_card_tool(__doc__)))
