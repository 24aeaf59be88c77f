#!/usr/bin/env python3
"""The forwarding rules in the running program: forward.json beside Vorlix.conf is read at start, a
page that reaches the card goes through a command rule once, with the station's name, and mail.log
names the rule; a page already on the card at the rule's first start is not forwarded. A webhook rule
whose URL needs its secret ("{secret}"), with no keyring to give it, holds its delivery: nothing
reaches its server, mail.log says why, and forward.json stays as written.

Usage: program_rules.py VORLIX VORLIX_CARD
"""
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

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
    hook_requests = []

    class Hook(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            hook_requests.append(self.path)
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    hook = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Hook)
    threading.Thread(target=hook.serve_forever, daemon=True).start()
    chat = {"name": "chat", "filter": {"call": "B"},
            "target": {"kind": "webhook", "url": f"http://127.0.0.1:{hook.server_address[1]}/api/webhooks/1/{{secret}}",
                       "headers": {"Content-Type": "application/json"}, "body": "{\"content\": \"{text}\"}"}}
    rules_file = os.path.join(config, "forward.json")
    with open(rules_file, "w", encoding="utf-8") as f:
        json.dump({"rules": [rule, chat]}, f, ensure_ascii=False)
    with open(rules_file, "rb") as f:
        rules_written = f.read()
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
        wait_for("the held rule in mail.log", lambda: "rule=chat holds its deliveries" in open(
            mail_log, encoding="utf-8").read(), seconds=20)
    finally:
        end(p, seconds=30)
        hook.shutdown()
    lines = open(calls, encoding="utf-8").read().splitlines()
    check(f"the command's calls: {lines!r}", lines == ['north|B|至急 "北" $(id) 連絡'])
    text = open(mail_log, encoding="utf-8").read()
    check(f"mail.log names no rule: {text!r}", "rule=script" in text)
    check(f"queued other than once: {text!r}", text.count("rule=script page=") == 2 and text.count("queued") == 2)
    check(f"the held rule was tried: {hook_requests!r}", hook_requests == [])
    check(f"the held rule's line: {text!r}",
          "rule=chat holds its deliveries: its url needs {secret} and " in text)
    with open(rules_file, "rb") as f:
        check("forward.json was rewritten", f.read() == rules_written)

sys.exit(checks.report("forwarding rules in the program: ok"))
