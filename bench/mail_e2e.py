#!/usr/bin/python3
"""A page's way from the hand-over to the mail server's answer, end to end, against Python's smtplib
making the same durable writes.

Both run against one aiosmtpd server on a free loopback port, in turns of ROUNDS (5 by default)
rounds of COUNT pages (20 by default), alternating which goes first. The program's side is
bench/mail_e2e_driver (mail forwarding as the program runs it: the outbox file written and flushed
before the session, written again when its attempt begins, removed once the server took it, a line
in mail.log); the floor writes the same files the same way (a temporary file flushed, renamed, the
folder flushed; twice; then the session; then the file removed and the log line appended) around
smtplib's sendmail and quit. Prints the medians per page and their ratio.

  bench/mail_e2e.py [BUILD_DIR] [ROUNDS] [COUNT]      (BUILD_DIR defaults to build/release)
"""
import os
import smtplib
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from email.mime.text import MIMEText

from aiosmtpd.controller import Controller

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
count = int(sys.argv[3]) if len(sys.argv) > 3 else 20
driver = os.path.join(build, "bench", "mail_e2e_driver")


class Accept:
    async def handle_DATA(self, server, session, envelope):
        return "250 2.0.0 Ok"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def durable_write(folder, name, data, serial):
    temp = os.path.join(folder, f"{name}.{os.getpid()}.{serial}.new")
    with open(temp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.rename(temp, os.path.join(folder, name))
    fd = os.open(folder, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)


def floor_pages(port, folder, n):
    times = []
    log = os.path.join(folder, "mail.log")
    for i in range(n):
        text = f"明日の会議は午後三時からです。第{i}便"
        t0 = time.perf_counter()
        mail = MIMEText(text, "plain", "iso-2022-jp")
        mail["From"] = "taro@example.jp"
        mail["To"] = "hanako@example.com"
        mail["Subject"] = "Vorlix"
        data = mail.as_bytes()
        name = f"{i:012d}.mail"
        durable_write(folder, name, data, 2 * i)      # the record, before anything is sent
        durable_write(folder, name, data, 2 * i + 1)  # its attempt begins
        with smtplib.SMTP("127.0.0.1", port) as smtp:
            smtp.sendmail("taro@example.jp", ["hanako@example.com"], data)
        os.unlink(os.path.join(folder, name))
        with open(log, "ab") as f:
            f.write(f"sent {name}\n".encode())
        times.append((time.perf_counter() - t0) * 1e3)
    return times


def program_pages(port, n):
    out = subprocess.run([driver, str(port), str(n)], check=True, capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    return [float(line) for line in out.stdout.split()]


def main():
    if not os.access(driver, os.X_OK):
        sys.exit(f"no {driver}: build with VORLIX_BENCH=ON")
    port = free_port()
    server = Controller(Accept(), hostname="127.0.0.1", port=port)
    server.start()
    program, floor = [], []
    try:
        with tempfile.TemporaryDirectory() as folder:
            for r in range(rounds):
                # The first page of a process pays for its start (the socket module, the tables):
                # each round drops it, on both sides.
                if r % 2 == 0:
                    program += program_pages(port, count + 1)[1:]
                    floor += floor_pages(port, folder, count + 1)[1:]
                else:
                    floor += floor_pages(port, folder, count + 1)[1:]
                    program += program_pages(port, count + 1)[1:]
    finally:
        server.stop()
    p, f = statistics.median(program), statistics.median(floor)
    print(f"a page's hand-over to the server's answer: vorlix {p:.2f} ms, smtplib with the same durable "
          f"writes {f:.2f} ms, ratio {p / f:.2f} (goal: at most 1.10); {len(program)} pages each")


main()
