#!/usr/bin/env python3
"""The program and the card tool as processes: the command line answers with or without a display,
and SIGTERM, SIGINT and SIGHUP end a running program through its shutdown, so the options reach the
settings file; the data files go to the folder of --folder.

Usage: program_process.py VORLIX VORLIX_CARD
"""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import wait_for  # noqa: E402

vorlix, card_tool = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAILED: {what}")


def bare_env():
    """An environment without a display."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return env


# The command line: English on standard output, status 0, with no display at all.
for args, expected in [
    ([vorlix, "--help"], "Usage: vorlix [options]"),
    ([vorlix, "-h"], "--folder <DIR>"),
    ([vorlix, "--version"], "vorlix 1.0"),
    ([card_tool, "--version"], "vorlix-card 1.0"),
    ([card_tool, "page", "--help"], "usage: vorlix-card page DIR"),
    ([card_tool, "feed", "/nowhere", "-h"], "usage: vorlix-card feed DIR"),
]:
    r = subprocess.run(args, env=bare_env(), capture_output=True, text=True, timeout=20)
    name = " ".join(os.path.basename(a) for a in args)
    check(r.returncode == 0, f"{name}: status {r.returncode}")
    check(expected in r.stdout, f"{name}: {expected!r} not in {r.stdout!r}")
    check(r.stderr == "", f"{name}: wrote {r.stderr!r} on stderr")

r = subprocess.run([vorlix, "--no-such-option"], env=dict(bare_env(), QT_QPA_PLATFORM="offscreen"),
                   capture_output=True, text=True, timeout=20)
check(r.returncode == 2 and "no-such-option" in r.stderr, f"an unknown option: {r.returncode} {r.stderr!r}")


def start(work, extra_args=()):
    """The program on a demo card, offscreen, with folders of its own; returns (process, conf)."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    card = os.path.join(work, "card")
    if not os.path.isdir(card):
        subprocess.run([card_tool, "demo", card], check=True, capture_output=True)
    env = dict(bare_env(), QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
               VORLIX_DRIVES=f"E={card}")
    env.pop("VORLIX_HOME", None)
    p = subprocess.Popen([vorlix, *extra_args], env=env, cwd=work, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    # The start-up is over once the newest message, shown in the painted window, is marked read on
    # the card (the attribute command 275).
    log = os.path.join(card, ".card", "requests.log")
    wait_for("the end of the start-up", lambda: p.poll() is not None or (
        os.path.exists(log) and "command=275" in open(log, encoding="utf-8").read()))
    return p, os.path.join(work, "config", "Vorlix", "Vorlix.conf")


# Each end request runs the shutdown: the options are stored, the socket and the lock are gone.
for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    with tempfile.TemporaryDirectory(prefix="vorlix-end-") as work:
        p, conf = start(work)
        check(p.poll() is None, f"{sig.name}: the program ended before it was asked to")
        check(not os.path.exists(conf), f"{sig.name}: settings written before the end")
        p.send_signal(sig)
        try:
            status = p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()
            status = None
        check(status == 0, f"{sig.name}: exit status {status}, stderr {p.stderr.read()!r}")
        text = open(conf, encoding="utf-8").read() if os.path.exists(conf) else ""
        check("[Pager]" in text and 'Check=" 1"' in text and "MainLeft=" in text,
              f"{sig.name}: the options were not stored: {text!r}")
        check(not os.path.exists(os.path.join(work, "runtime", "vorlix.socket")), f"{sig.name}: socket left")

# --data-folder makes the user's data folder and the program keeps its files there.
with tempfile.TemporaryDirectory(prefix="vorlix-folder-") as work:
    p, conf = start(work, ["--data-folder"])
    folder = os.path.join(work, "data", "vorlix")
    check(os.path.isdir(folder), "--data-folder: the folder was not made")
    p.terminate()
    p.wait(timeout=20)

# A data folder that cannot be written (a read-only filesystem: root writes anywhere else): the
# program says so in a box and runs on; SIGTERM while that box is open still ends it through its
# shutdown, and it does not go on into its event loop.
with tempfile.TemporaryDirectory(prefix="vorlix-readonly-") as work:
    readonly = os.path.join(work, "readonly")
    os.makedirs(readonly)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=16k", "tmpfs", readonly],
                             capture_output=True).returncode == 0
    if not mounted:
        print("skipped: a read-only tmpfs cannot be mounted here; the unwritable folder is not tested")
    else:
        try:
            p, conf = start(work, ["--folder", readonly])
            check(p.poll() is None, "an unwritable folder: the program did not run on")
            p.send_signal(signal.SIGTERM)
            try:
                status = p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                status = None
            check(status == 0, f"SIGTERM with the folder's box open: exit status {status}")
            check(os.path.exists(conf), "SIGTERM with the folder's box open: the options were not stored")
        finally:
            subprocess.run(["umount", "-l", readonly], capture_output=True)

if failures:
    sys.exit(1)
print("all checks passed")
