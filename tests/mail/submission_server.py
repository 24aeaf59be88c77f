#!/usr/bin/env python3
"""A submission server for the mail tests (aiosmtpd): plain, STARTTLS or TLS from the first byte,
with or without a login. Every mail it accepts is written whole to OUT/N.eml. Prints "ready PORT"
once it listens and runs until its standard input closes.

    submission_server.py --mode plain|starttls|tls --cert C --key K --out DIR [--user U --password P]
"""
import argparse, os, socket, ssl, sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

p = argparse.ArgumentParser()
p.add_argument("--mode", required=True)
p.add_argument("--cert")
p.add_argument("--key")
p.add_argument("--out", required=True)
p.add_argument("--user")
p.add_argument("--password")
a = p.parse_args()


class Handler:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        with open(os.path.join(a.out, f"{Handler.count}.eml"), "wb") as f:
            f.write(envelope.original_content)
        return "250 2.0.0 Ok: queued"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user
          and auth_data.password.decode() == a.password)
    return AuthResult(success=ok, handled=False)


context = None
if a.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
with socket.socket() as probe:   # a free port: the controller checks it is up by connecting to it
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
kwargs = dict(hostname="127.0.0.1", port=port, decode_data=False)
if a.user:
    kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=True)
if a.mode == "starttls":
    kwargs.update(tls_context=context, require_starttls=True)
elif a.mode == "tls":
    kwargs.update(ssl_context=context)
controller = Controller(Handler(), **kwargs)
controller.start()
print("ready", port, flush=True)
sys.stdin.read()
controller.stop()
