"""What the tests that run the program on a virtual display share: the skip for a missing tool, the
private folders of one test, the display itself (Xvfb) and its window manager (openbox), polling until
something shows, the list of failed checks and the command line."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIP)


def require_tools(*tools):
    """Skips the test when one of these programs is not on the path."""
    for tool in tools:
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")


def wait_for(what, probe, seconds=20, interval=0.05):
    """The first true answer of `probe`, asked every `interval` seconds for at most `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


def make_work(prefix):
    """A fresh folder for one test, and in it the program's own runtime folder (one running copy per
    user lock). Returns (work, runtime)."""
    work = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    return work, runtime


def start_xvfb(size):
    """Starts a virtual display of `size` ("WxHxD") on a free number. Returns (process, number) once
    the display is ready."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
                            pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:  # the display number, then a line end, once it is ready
        number = announced.readline().strip()
    return xvfb, number


def display_env(number, runtime, **variables):
    """The environment of a program on display `number`: none of the user's Wayland display, Qt
    platform or session manager, the test's own runtime folder, and `variables`."""
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER")}
    env.update(DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime, **variables)
    return env


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
{}</openbox_config>
"""


def start_openbox(work, env, bindings=""):
    """Starts openbox on the display of `env`: it frames each window with a title bar and borders once
    the window is mapped, and sends an exposure when a window is uncovered. `bindings`: the keyboard
    and mouse sections of its configuration, if any. Returns the process once it manages the screen."""
    rc = os.path.join(work, "rc.xml")
    with open(rc, "w", encoding="utf-8") as f:
        f.write(OPENBOX_RC.format(bindings))
    wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    try:
        wait_for("openbox to manage the screen",
                 lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                       capture_output=True, text=True, timeout=20).stdout)
    except BaseException:
        stop(wm)
        raise
    return wm


def stop(process):
    """Ends a helper process that was started by the test, waiting for it to go."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Checks:
    """Collects the checks that failed, so one run reports all of them. Each is printed as it fails, so
    that a run cut short by a time-out still shows what failed before."""

    def __init__(self):
        self.failures = []

    def check(self, what, ok):
        if not ok:
            self.failures.append(what)
            print(f"FAILED: {what}", flush=True)

    def report(self, passed):
        """Prints how many checks failed, or `passed`; returns the test's exit code."""
        print(f"{len(self.failures)} failed" if self.failures else passed)
        return 1 if self.failures else 0


def program_and_card_tool(doc):
    """The two arguments of every such test: the program and the card tool, as absolute paths."""
    if len(sys.argv) != 3:
        print(doc)
        sys.exit(2)
    return os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
