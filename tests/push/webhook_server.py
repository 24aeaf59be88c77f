#!/usr/bin/env python3
"""A loopback HTTPS (or, without --cert, plain HTTP) server for the webhook tests. By path:
/ok 200, /busy 429 with Retry-After: 120, /fail 500, /gone 404, /drop reads the request whole and
closes the connection without an answer, /slow answers 200 after 2 s, /pause after 50 ms; chat webhook paths (/api/webhooks/..., /services/...) 200, any other
path 404 with the path in the reply. Every request it reads is
appended to OUT as one JSON line: path, headers, body. Prints "ready PORT" once it listens and runs
until its standard input closes.

    webhook_server.py --out FILE [--cert C --key K]
"""
import argparse, json, ssl, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

p = argparse.ArgumentParser()
p.add_argument("--out", required=True)
p.add_argument("--cert")
p.add_argument("--key")
a = p.parse_args()
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with lock, open(a.out, "a", encoding="utf-8") as f:
            f.write(json.dumps({"path": self.path, "method": self.command, "headers": dict(self.headers),
                                "body": body.decode("utf-8", "replace")}) + "\n")
        if self.path == "/drop":
            self.close_connection = True
            self.connection.close()
            return
        if self.path == "/slow":
            time.sleep(2)
        if self.path == "/pause":
            time.sleep(0.05)
        status, extra = {"/ok": (200, {}), "/slow": (200, {}), "/pause": (200, {}), "/busy": (429, {"Retry-After": "120"}),
                         "/fail": (500, {}), "/gone": (404, {})}.get(self.path, (404, {}))
        if self.path.startswith(("/api/webhooks/", "/services/")):
            status = 200
        reply = b"answer of " + self.path.encode()
        self.send_response(status)
        for k, v in extra.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_PUT = do_POST


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if a.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("ready", server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
