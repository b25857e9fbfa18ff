#!/usr/bin/env python3
"""A front of the demo portal that can hold chosen requests back, for the launcher's tests.

    launcher_slow_front.py --portal PORT --gates DIR --log FILE

It listens on a free port of 127.0.0.1 (first line on stdout: "PORT <n>") and forwards every
request unchanged to the demo portal on PORT, so it serves both as the site-lookup host
(GAMEBOX_SITE_LOOKUP_HOST) and as the browser's proxy (http_proxy); the portal's access log
still sees every request.

Two kinds of request can be held: the site lookup (path /api/mysite.asp) while the file
DIR/hold-lookup exists, and any request whose target holds "go.asp" while DIR/hold-game
exists. A test creates the file before the request comes, waits for the "held" line in the
log, looks at the screen, then removes the file to let the answer go out. A held request is
let go after two minutes in any case.

Log lines: "held <kind> <target>" when a request starts waiting, "answered <kind> <status>
<target>" when its answer has gone out (kind: lookup, game or other).
"""

import argparse
import http.client
import os
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOLD_LIMIT_SECONDS = 120
HOP_BY_HOP = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade"}


class Front(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, portal_port, gates, log_path):
        super().__init__(("127.0.0.1", 0), Handler)
        self.portal_port = portal_port
        self.gates = gates
        self.log_lock = threading.Lock()
        self.log_file = open(log_path, "a", encoding="utf-8", buffering=1)

    def log_line(self, text):
        with self.log_lock:
            self.log_file.write(text + "\n")
            self.log_file.flush()

    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError, TimeoutError)):
            return
        super().handle_error(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # one request per connection: nothing to keep in step

    def log_message(self, format, *args):
        pass

    def kind(self):
        path = self.path.split("?", 1)[0]
        if path == "/api/mysite.asp":
            return "lookup"
        if "go.asp" in self.path:
            return "game"
        return "other"

    def hold(self, kind):
        gate = os.path.join(self.server.gates, "hold-" + kind)
        if kind == "other" or not os.path.exists(gate):
            return
        self.server.log_line(f"held {kind} {self.path}")
        deadline = time.monotonic() + HOLD_LIMIT_SECONDS
        while os.path.exists(gate) and time.monotonic() < deadline:
            time.sleep(0.05)

    def forward(self):
        kind = self.kind()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        self.hold(kind)
        headers = {name: value for name, value in self.headers.items() if name.lower() not in HOP_BY_HOP}
        portal = http.client.HTTPConnection("127.0.0.1", self.server.portal_port, timeout=30)
        try:
            portal.request(self.command, self.path, body=body, headers=headers)
            answer = portal.getresponse()
            content = answer.read()
            self.send_response_only(answer.status, answer.reason)
            for name, value in answer.getheaders():
                if name.lower() not in HOP_BY_HOP and name.lower() != "content-length":
                    self.send_header(name, value)
            self.send_header("Content-Length", str(len(content)))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(content)
            self.server.log_line(f"answered {kind} {answer.status} {self.path}")
        finally:
            portal.close()

    do_GET = do_HEAD = do_POST = forward


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--portal", type=int, required=True, help="the demo portal's port on 127.0.0.1")
    parser.add_argument("--gates", required=True, help="folder of the hold-lookup / hold-game files")
    parser.add_argument("--log", required=True, help="log of held and answered requests")
    args = parser.parse_args()

    front = Front(args.portal, args.gates, args.log)
    print(f"PORT {front.server_address[1]}", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=front.shutdown, daemon=True).start())
    try:
        front.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        front.server_close()


if __name__ == "__main__":
    main()
