#!/usr/bin/env python3
"""The forwarding rules in the running program: forward.json beside Vorlix.conf is read at start, a
page that reaches the card goes through a command rule once, with the station's name, and mail.log
names the rule; a page already on the card at the rule's first start is not forwarded.

Usage: program_rules.py VORLIX VORLIX_CARD
"""
import json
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


with tempfile.TemporaryDirectory(prefix="vorlix-rules-") as work:
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    config = os.path.join(work, "config", "Vorlix")
    os.makedirs(config)
    card = os.path.join(work, "card")
    subprocess.run([card_tool, "demo", card], check=True, capture_output=True)
    calls = os.path.join(work, "calls.txt")
    rule = {"name": "script", "filter": {"call": "B"},
            "target": {"kind": "command", "program": "/bin/sh",
                       "args": ["-c", 'printf "%s|%s|%s\\n" "$VORLIX_STATION" "$VORLIX_CALL" "$1" >> "$0"',
                                calls, "{text}"]}}
    with open(os.path.join(config, "forward.json"), "w", encoding="utf-8") as f:
        json.dump({"rules": [rule]}, f, ensure_ascii=False)
    with open(os.path.join(config, "Vorlix.conf"), "w", encoding="utf-8") as f:
        f.write("[Pager]\nStationName=north\n")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "VORLIX_HOME")}
    env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), VORLIX_DRIVES=f"E={card}")
    p = subprocess.Popen([vorlix], env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        log = os.path.join(card, ".card", "requests.log")
        wait_for("the end of the start-up", lambda: p.poll() is not None or (
            os.path.exists(log) and "command=275" in open(log, encoding="utf-8").read()))
        subprocess.run([card_tool, "page", card, "--call", "B", "至急 \"北\" $(id) 連絡"], check=True,
                       capture_output=True)
        subprocess.run([card_tool, "page", card, "--call", "A", "not for the rule"], check=True,
                       capture_output=True)
        # The check looks at the card once a minute.
        wait_for("the rule's command", lambda: os.path.exists(calls) and open(calls, encoding="utf-8").read(),
                 seconds=150)
        mail_log = os.path.join(work, "data", "Vorlix", "Vorlix", "outbox", "mail.log")
        wait_for("the delivery in mail.log", lambda: os.path.exists(mail_log) and "delivered" in open(
            mail_log, encoding="utf-8").read(), seconds=20)
    finally:
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=30)
    lines = open(calls, encoding="utf-8").read().splitlines()
    check(lines == ['north|B|至急 "北" $(id) 連絡'], f"the command's calls: {lines!r}")
    text = open(mail_log, encoding="utf-8").read()
    check("rule=script" in text, f"mail.log names no rule: {text!r}")
    check(text.count("queued") == 1, f"queued other than once: {text!r}")

if failures:
    sys.exit(1)
print("forwarding rules in the program: ok")
