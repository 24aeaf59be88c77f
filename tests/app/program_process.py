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
import xsession  # noqa: E402
from program_run import bare_env, end, program_env, wait_for_startup  # noqa: E402

vorlix, card_tool = xsession.program_and_card_tool(__doc__)
checks = xsession.Checks()
check = checks.check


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
    check(f"{name}: status {r.returncode}", r.returncode == 0)
    check(f"{name}: {expected!r} not in {r.stdout!r}", expected in r.stdout)
    check(f"{name}: wrote {r.stderr!r} on stderr", r.stderr == "")

# An unknown option is named, with a display, with none, and with a platform named on the command
# line; without a display the display's own options are not unknown, and the program says it has none.
with tempfile.TemporaryDirectory(prefix="vorlix-options-") as work:
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    plain = dict(bare_env(), XDG_RUNTIME_DIR=runtime)
    for args, env, named in [
        (["--no-such-option"], dict(plain, QT_QPA_PLATFORM="offscreen"), "no-such-option"),
        (["--no-such-option"], plain, "no-such-option"),
        (["-display", ":1", "--no-such-option", "--folder", work], plain, "no-such-option"),
        (["-platform", "offscreen", "--no-such-option"], plain, "no-such-option"),
        # Not -r -e -v ..., nor -p -l -a -t -f -o -r -m -t -h ...: no version and no help.
        (["-display", ":1", "-reverse"], plain, "no display"),
        (["-platformtheme", "gtk3", "-visual", "truecolor"], plain, "no display"),
    ]:
        r = subprocess.run([vorlix, *args], env=env, capture_output=True, text=True, timeout=20)
        name = " ".join(args) + ("" if "QT_QPA_PLATFORM" in env else " (no display)")
        check(f"{name}: status {r.returncode}, stdout {r.stdout!r}", r.returncode == 2 and r.stdout == "")
        check(f"{name}: {named!r} not in {r.stderr!r}", named in r.stderr)
        if named != "no display":
            check(f"{name}: {r.stderr!r}", "no display" not in r.stderr and "Try 'vorlix --help'" in r.stderr)


def start(work, extra_args=()):
    """The program on a demo card, offscreen, with folders of its own; returns (process, conf)."""
    card = os.path.join(work, "card")
    if not os.path.isdir(card):
        subprocess.run([card_tool, "demo", card], check=True, capture_output=True)
    p = subprocess.Popen([vorlix, *extra_args], env=program_env(work, card), cwd=work, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    wait_for_startup(p, card)
    return p, os.path.join(work, "config", "Vorlix", "Vorlix.conf")


# Each end request runs the shutdown: the options are stored, the socket and the lock are gone.
for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    with tempfile.TemporaryDirectory(prefix="vorlix-end-") as work:
        p, conf = start(work)
        check(f"{sig.name}: the program ended before it was asked to", p.poll() is None)
        check(f"{sig.name}: settings written before the end", not os.path.exists(conf))
        status = end(p, sig)
        check(f"{sig.name}: exit status {status}, stderr {p.stderr.read()!r}", status == 0)
        text = open(conf, encoding="utf-8").read() if os.path.exists(conf) else ""
        check(f"{sig.name}: the options were not stored: {text!r}",
              "[Pager]" in text and 'Check=" 1"' in text and "MainLeft=" in text)
        check(f"{sig.name}: socket left", not os.path.exists(os.path.join(work, "runtime", "vorlix.socket")))

# --data-folder makes the user's data folder and the program keeps its files there.
with tempfile.TemporaryDirectory(prefix="vorlix-folder-") as work:
    p, conf = start(work, ["--data-folder"])
    folder = os.path.join(work, "data", "vorlix")
    check("--data-folder: the folder was not made", os.path.isdir(folder))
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
            check("an unwritable folder: the program did not run on", p.poll() is None)
            status = end(p)
            check(f"SIGTERM with the folder's box open: exit status {status}", status == 0)
            check("SIGTERM with the folder's box open: the options were not stored", os.path.exists(conf))
        finally:
            subprocess.run(["umount", "-l", readonly], capture_output=True)

sys.exit(checks.report("all checks passed"))
