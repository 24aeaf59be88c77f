"""What the tests and benchmarks that run the program as a process share: an environment with none of the user's
display or folders, the program's own folders inside the test's folder, and the wait for the end of
the program's start-up."""
import os
import signal
import subprocess

from xsession import wait_for


def bare_env():
    """The environment without a display, a Qt platform, a session bus or a data folder of the user's:
    a program run by a test or a benchmark shows nothing on the user's desktop."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "VORLIX_HOME")}


def program_env(work, card):
    """The program offscreen on the card folder `card` (drive E:), with its runtime folder (the one-copy
    lock), its settings and its data in `work`."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(bare_env(), QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                VORLIX_DRIVES=f"E={card}")


def wait_for_startup(process, card):
    """Waits until the start-up is over, once the newest message, shown in the painted window, is
    marked read on the card (the attribute command 275), or until the process has ended."""
    log = os.path.join(card, ".card", "requests.log")
    wait_for("the end of the start-up", lambda: process.poll() is not None or (
        os.path.exists(log) and "command=275" in open(log, encoding="utf-8").read()))


def end(process, sig=signal.SIGTERM, seconds=20):
    """Sends `sig` to the program and waits for it to end. Returns its exit status, or None when it did
    not end in time and was killed."""
    process.send_signal(sig)
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None
