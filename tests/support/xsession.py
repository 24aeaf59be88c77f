"""What the tests that run the program on a virtual display share: the skip for a missing tool, the
private folders of one test, the display itself (Xvfb), polling until something shows, the list of
failed checks and the command line."""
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


def stop(process):
    """Ends a helper process that was started by the test, waiting for it to go."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Checks:
    """Collects the checks that failed, so one run reports all of them."""

    def __init__(self):
        self.failures = []

    def check(self, what, ok):
        if not ok:
            self.failures.append(what)

    def report(self, passed):
        """Prints every failed check, or `passed`; returns the test's exit code."""
        for f in self.failures:
            print(f"FAILED: {f}")
        print(f"{len(self.failures)} failed" if self.failures else passed)
        return 1 if self.failures else 0


def program_and_card_tool(doc):
    """The two arguments of every such test: the program and the card tool, as absolute paths."""
    if len(sys.argv) != 3:
        print(doc)
        sys.exit(2)
    return os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
