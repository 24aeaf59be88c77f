#!/usr/bin/env python3
"""Forwarding soak: 500 pages, one in three a mail request, through a local SMTP server that refuses
or drops one session in five at random and restarts twice, while the forwarding program
(mail_soak_driver) is killed with SIGKILL at random moments (often inside a save: the driver pauses
in each) and started again, and the outbox's and the ledger's writes fail for a few seconds at a
time (through the driver's saver, as a full disk fails them), some kills falling inside such a stop.
The server counts every mail it receives, per mail request: one it received, dropped after the final
dot and received again counts twice. At the end every mail request must have arrived exactly once,
except those the log names as sent again inside the window where a connection was lost after the
final dot (RFC 1047), and no mail may arrive that was never paged. Not part of the test command:

    bench/mail_soak.py [BUILD_DIR]        (default build/dev)
"""
import asyncio, collections, os, random, re, shutil, signal, subprocess, sys, tempfile, threading, time
import unicodedata

PAGES, MAIL_EVERY, KILLS, SERVER_RESTARTS, WRITE_FAILURES = 500, 3, 12, 2, 8
random.seed(int(os.environ.get("SOAK_SEED", "1047")))

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/dev")
driver = os.path.join(build, "bench", "mail_soak_driver")
card_tool = os.path.join(build, "tools", "vorlix-card")
work = tempfile.mkdtemp(prefix="vorlix-soak-")
card, data, outbox = (os.path.join(work, d) for d in ("card", "data", "outbox"))
os.makedirs(data)
subprocess.run([card_tool, "init", card], check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(data, "address.dat"), "wb") as f:
    f.write(b'1\r\n"1"\r\n"dest@soak.test"\r\n')

accepted = collections.Counter()     # token -> mails the server accepted with 250
received = collections.Counter()     # token -> mails the server received whole, accepted or not
strangers = []                       # mails for another recipient, or of no page
sessions = collections.Counter()


class Smtp:
    """A minimal SMTP server; one session in five is refused (421 / 451) or dropped at a random point,
    after the final dot included."""

    def __init__(self):
        self.loop = asyncio.new_event_loop()
        self.server = None
        self.port = None
        threading.Thread(target=self.loop.run_forever, daemon=True).start()
        self.start()

    def start(self):
        async def go():
            self.server = await asyncio.start_server(self.session, "127.0.0.1", self.port or 0)
            self.port = self.server.sockets[0].getsockname()[1]
        asyncio.run_coroutine_threadsafe(go(), self.loop).result()

    def stop(self):
        async def go():
            self.server.close()
            await self.server.wait_closed()
        asyncio.run_coroutine_threadsafe(go(), self.loop).result()

    async def session(self, reader, writer):
        sessions["all"] += 1
        fault = None
        rcpt = None
        if random.random() < 0.2:
            fault = random.choice(["refuse-greeting", "refuse-rcpt", "drop-greeting", "drop-rcpt",
                                   "drop-data", "drop-after-dot"])
            sessions[fault] += 1
        try:
            if fault == "drop-greeting":
                return
            writer.write(b"421 4.3.2 busy\r\n" if fault == "refuse-greeting" else b"220 soak ESMTP\r\n")
            await writer.drain()
            if fault == "refuse-greeting":
                return
            while True:
                line = await reader.readline()
                if not line:
                    return
                verb = line[:4].upper()
                if verb == b"MAIL":
                    rcpt = None
                if verb == b"RCPT":
                    rcpt = line.split(b"<", 1)[-1].split(b">", 1)[0]
                    if fault == "drop-rcpt":
                        return
                    writer.write(b"451 4.3.0 try later\r\n" if fault == "refuse-rcpt" else b"250 ok\r\n")
                elif verb == b"DATA":
                    if fault == "drop-data":
                        return
                    writer.write(b"354 go\r\n")
                    await writer.drain()
                    text = b""
                    while not text.endswith(b"\r\n.\r\n"):
                        chunk = await reader.readline()
                        if not chunk:
                            return
                        text += chunk
                    body = text.split(b"\r\n\r\n", 1)[1].decode("iso2022_jp", "replace")
                    m = re.search(r"soak.(\d+)", unicodedata.normalize("NFKC", body))
                    token = m.group(1) if m else "?"
                    received[token] += 1
                    if rcpt != b"dest@soak.test" or token not in paged:
                        strangers.append((rcpt, token))
                    if fault == "drop-after-dot":
                        return
                    accepted[token] += 1
                    writer.write(b"250 2.0.0 queued\r\n")
                elif verb == b"QUIT":
                    writer.write(b"221 bye\r\n")
                    await writer.drain()
                    return
                else:
                    writer.write(b"250 ok\r\n")
                await writer.drain()
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()


smtp = Smtp()
env = dict(os.environ, XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="vorlix-soak-run-"), QT_QPA_PLATFORM="offscreen")
program = None


def start_program():
    global program
    program = subprocess.Popen([driver, card, data, outbox, str(smtp.port)], env=env,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "driver.err"), "a"))
    time.sleep(0.5)   # the first reading of the card


start_program()
kill_at = set(random.sample(range(40, PAGES - 10), KILLS))
restart_at = set(random.sample(sorted(set(range(60, PAGES - 10)) - kill_at), SERVER_RESTARTS))
fail_at = set(random.sample(range(20, PAGES - 20), WRITE_FAILURES))
fail_flag = os.path.join(data, "fail-writes")
fail_until = None
kills_in_stop = 0
expected = set()
paged = set()   # every token paged, mail request or not
stopped_numbers = iter(range(100000, 100100))   # mail requests sent while the program is stopped
for n in range(PAGES):
    paged.add(str(n))
    if n % MAIL_EVERY == 0:
        text, _ = f"&1&soak-{n} 転送", expected.add(str(n))
    else:
        text = f"soak-{n} ふつうのメッセージ"
    if n in fail_at:
        open(fail_flag, "wb").close()
        fail_until = time.time() + random.uniform(1, 3)
    if fail_until is not None and time.time() > fail_until:
        os.remove(fail_flag)
        fail_until = None
    subprocess.run([card_tool, "page", card, text], check=True, stdout=subprocess.DEVNULL)
    time.sleep(0.03)
    if n in kill_at:
        time.sleep(random.uniform(0, 0.2))   # anywhere, a save included
        kills_in_stop += fail_until is not None
        program.send_signal(signal.SIGKILL)
        program.wait()
        # Pages go on arriving while it is stopped.
        for _ in range(random.randint(2, 6)):
            n_stopped = next(stopped_numbers)
            paged.add(str(n_stopped))
            subprocess.run([card_tool, "page", card, f"&1&soak-{n_stopped} 停止中"], check=True,
                           stdout=subprocess.DEVNULL)
            expected.add(str(n_stopped))
        start_program()
    if n in restart_at:
        smtp.stop()
        time.sleep(3)
        smtp.start()

if fail_until is not None:
    os.remove(fail_flag)
# Let the outbox empty: the slowest retry chain passes within minutes of the fast clock.
deadline = time.time() + 240
while time.time() < deadline:
    waiting = [f for f in os.listdir(outbox) if f.endswith(".mail")] if os.path.isdir(outbox) else []
    if not waiting and expected <= set(accepted):
        break
    time.sleep(0.5)
time.sleep(1)
program.send_signal(signal.SIGTERM)
program.wait()
smtp.stop()

log = ""
for name in ("mail.log.1", "mail.log"):
    path = os.path.join(outbox, name)
    if os.path.exists(path):
        log += open(path, encoding="utf-8").read()
rfc1047 = len(re.findall(r"may arrive twice", log))
missing = sorted(expected - set(accepted), key=int)
twice = sorted((t for t, c in received.items() if c > 1 and t in expected), key=int)
extra = sum(c - 1 for t, c in received.items() if c > 1 and t in expected)
failed = os.listdir(os.path.join(outbox, "failed")) if os.path.isdir(os.path.join(outbox, "failed")) else []
print(f"pages {PAGES} + {sum(1 for t in expected if int(t) >= 100000)} mail requests paged while stopped, "
      f"mail requests {len(expected)}, program killed {KILLS} times ({kills_in_stop} while writes failed), "
      f"writes failing {WRITE_FAILURES} times, server restarted {SERVER_RESTARTS} times")
print(f"sessions {sessions['all']}, faulty " + ", ".join(f"{k} {v}" for k, v in sorted(sessions.items()) if k != "all"))
print(f"received once {sum(1 for t in expected if received[t] == 1)}, missing {len(missing)} {missing[:10]}, "
      f"received more than once {len(twice)} {twice[:10]} ({extra} extra), RFC 1047 resends named in the log "
      f"{rfc1047}, never paged or for another recipient {len(strangers)}, in failed/ {len(failed)}")
print(f"attempts logged {log.count(' -> ')}, write stops logged {log.count('no mail is sent until')}; "
      f"work folder {work}")
ok = not missing and extra <= rfc1047 and not strangers
if ok:
    shutil.rmtree(work, ignore_errors=True)
print("soak: " + ("every mail request arrived exactly once" if ok else "FAILED"))
sys.exit(0 if ok else 1)
