#!/usr/bin/env python3
"""The forwarding rules in the running program: forward.json beside Vorlix.conf is read at start, a
page that reaches the card goes through a command rule once, with the station's name, and mail.log
names the rule; a page already on the card at the rule's first start is not forwarded.

Usage: program_rules.py VORLIX VORLIX_CARD
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xsession  # noqa: E402
from program_run import end, program_env, wait_for_startup  # noqa: E402
from xsession import wait_for  # noqa: E402

vorlix, card_tool = xsession.program_and_card_tool(__doc__)
checks = xsession.Checks()
check = checks.check

with tempfile.TemporaryDirectory(prefix="vorlix-rules-") as work:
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
    p = subprocess.Popen([vorlix], env=program_env(work, card), cwd=work, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        wait_for_startup(p, card)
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
        end(p, seconds=30)
    lines = open(calls, encoding="utf-8").read().splitlines()
    check(f"the command's calls: {lines!r}", lines == ['north|B|至急 "北" $(id) 連絡'])
    text = open(mail_log, encoding="utf-8").read()
    check(f"mail.log names no rule: {text!r}", "rule=script" in text)
    check(f"queued other than once: {text!r}", text.count("queued") == 1)

sys.exit(checks.report("forwarding rules in the program: ok"))
