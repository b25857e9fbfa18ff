#!/usr/bin/env python3
"""A small local game portal for trying and testing the game box.

It answers the site lookup, serves the signed lobby page and the game pages, and doubles as the
browser's HTTP proxy: a request for "http://www.<site>.com/..." is answered here as if this server
were that host, so the launcher's browser can be pointed at it with http_proxy.

    server.py [--port N] [--signing-key KEY | --settings gamebox.ini] [--log FILE] [--pages DIR]

--port 0 (the default) picks a free port. The first line on stdout is "PORT <n>" once the server
listens. The signing key comes from --signing-key, else the environment's GAMEBOX_SIGNING_KEY,
else the SigningKey= line of the --settings file: the same names the launcher reads.

--pages DIR (or GAMEBOX_PORTAL_PAGES) puts a folder of pages before the demo's own: a file there
named like one of the demo's templates (lobby.html, toolbar.html, extras.html, ...) replaces it,
and any other file is served at its own name ("/GO.ASP" for a file GO.ASP; a .js file as a script). The end-to-end tests
use it for their fixture pages (tests/fixtures/portal-pages/); the demo shows its own site.

For the tests (all optional):
    --port-file FILE    once listening, also writes the port to FILE (whole, by a rename)
    --exit-with-parent  stops when the process that started it is gone
    --request-log FILE  every request's head as it came, appended as one block:
                            REQUEST <request line>
                            HEADER <header line>      (one per header, in the order received)
                            PROBLEMS <how it differs from the launcher's lookup request, comma
                                      separated, or none>
                            END
                        bytes outside printable ASCII and the backslash written as \\xNN
    --test-lookups      the site lookup answers as the tests need it: the key is everything after
                        "site=" in the target, byte for byte (blanks and all), and it selects the
                        answer, sent as HTTP/1.0 and the connection closed:
        len0, len1, len2   a body of 0, 1 or 2 bytes ("", "a", "ab")
        crlf               "abc" CR LF
        zero-inside        "ab", a zero byte, "cd"
        zero-start         a zero byte, then "abc"
        status500          status 500 with an HTML body
        status404          status 404 with an HTML body
        status204          status 204, no body
        hang               reads the request and never answers
        endless            a body without end
        drip               status 200, then a body of letters, one byte a second, for two minutes
        drip-fast          the same, five bytes a second
        drip-slow          the same, one byte every three seconds
        broken             announces 1000 bytes, sends "partial" and closes
        redirect           302 to the key "redirected"
        redirect-loop      302 to itself, forever
        anything else      "name-" + key

Access log: one line per request, fields separated by single blanks, the user agent last:
    <UTC time> <method> <target> host=<Host or -> status=<code> [lobby=valid|lobby=INVALID]
        [lookup=<key>] [mark=<event>] proto=<HTTP/1.x> ua="<User-Agent>"
<target> is the request target exactly as received: absolute ("http://www.demo.com/go.asp?game=snake")
when the request came as a proxy request, relative ("/api/mysite.asp?site=demo") when direct.
"""

import argparse
import datetime
import hashlib
import html
import io
import os
import re
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")
GAMES = os.path.join(HERE, "games")

# Site keys with a fixed reply. A few give the odd replies a launcher has to cope with.
SITE_NAMES = {
    "demo": b"demo",
    "abc": b"abc",
    "qolvi": b"qolvi",
    "kids": b"kids",
    "onebyte": b"x",           # too short: the launcher falls back to its default name
    "empty": b"",
    "crlf": b"abc\r\n",        # kept as received, CR LF included
    "nul": b"ab\x00cd",        # cut at the zero byte by the launcher
}

GAME_LIST = [
    # id, name shown in the lobby, one-line description
    ("snake", "贪吃蛇 Snake", "方向键控制，吃到食物变长"),
    ("breakout", "打砖块 Breakout", "鼠标或左右键移动挡板"),
    ("memory", "翻牌记忆 Memory", "点击翻牌，找出成对的图案"),
]
GAME_IDS = {g[0] for g in GAME_LIST}

# The lobby's picture of each game, drawn as inline SVG (244 x 150).
GAME_ICONS = {
    "snake": (
        '<rect width="244" height="150" fill="#2f7d4f"/>'
        '<path d="M40 110 H110 Q130 110 130 90 V60 Q130 40 150 40 H190" fill="none" stroke="#9be36b" '
        'stroke-width="18" stroke-linecap="round" stroke-linejoin="round"/>'
        '<circle cx="192" cy="40" r="12" fill="#d7f7a0"/><circle cx="196" cy="36" r="3" fill="#1f4d35"/>'
        '<circle cx="70" cy="50" r="10" fill="#e8443a"/><path d="M70 40 q4 -8 10 -8" stroke="#6b3" stroke-width="3" fill="none"/>'),
    "breakout": (
        '<rect width="244" height="150" fill="#1e2a44"/>'
        + "".join(f'<rect x="{16 + c * 36}" y="{18 + r * 18}" width="32" height="14" rx="2" fill="{colour}"/>'
                  for r, colour in enumerate(("#e35d5b", "#f2b33d", "#7ac74f")) for c in range(6) if (r, c) != (2, 3))
        + '<circle cx="140" cy="96" r="7" fill="#fff"/><rect x="96" y="124" width="64" height="9" rx="4" fill="#8fd3ff"/>'),
    "memory": (
        '<rect width="244" height="150" fill="#6b4aa8"/>'
        '<g transform="rotate(-8 90 75)"><rect x="56" y="28" width="64" height="92" rx="8" fill="#fff" stroke="#f6c945" stroke-width="4"/>'
        '<circle cx="88" cy="74" r="18" fill="#e35d5b"/></g>'
        '<g transform="rotate(7 155 75)"><rect x="124" y="28" width="64" height="92" rx="8" fill="#f6c945" stroke="#fff" stroke-width="4"/>'
        '<rect x="136" y="40" width="40" height="68" rx="4" fill="#e0a92a"/></g>'),
}

OFFICIAL_HOST = re.compile(r"^www\.(.+)\.com$", re.IGNORECASE)
TERMINAL_ID = re.compile(r"^[0-9a-f]{16}$")
REQUEST_TIME = re.compile(r"^-?[0-9]+$")


def site_name_for_key(key):
    if key in SITE_NAMES:
        return SITE_NAMES[key]
    if key and re.fullmatch(r"[A-Za-z0-9]+", key):
        return key.lower().encode("ascii")
    return b"qolvi"


def request_sign(tid, site, signing_key, time):
    return hashlib.md5((tid + site + signing_key + time).encode("latin-1")).hexdigest()


def signature_valid(query, site, signing_key):
    tid = query.get("tid", "")
    time = query.get("time", "")
    sign = query.get("sign", "")
    if site is None or not TERMINAL_ID.match(tid) or not REQUEST_TIME.match(time):
        return False
    return sign == request_sign(tid, site, signing_key, time)


# The folder of fixture pages put before the demo's own (--pages), or None.
OVERLAY = None


def page_path(name):
    for folder in (OVERLAY, PAGES, GAMES):
        if folder and os.path.isfile(os.path.join(folder, name)):
            return os.path.join(folder, name)
    return None


def read_page(name):
    """A page template: the overlay's, else the demo's; a missing optional template is empty."""
    path = page_path(name)
    if path is None:
        return ""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.startswith("<!--") and not text.startswith("<!DOCTYPE"):  # a fragment's leading comment line
        text = text.split("\n", 1)[1]
    return text


def overlay_page(path):
    """The overlay's own page served at /NAME, or None."""
    name = path.lstrip("/")
    if OVERLAY is None or not name or "/" in name or name.startswith("."):
        return None
    full = os.path.join(OVERLAY, name)
    return full if os.path.isfile(full) else None


def fill(template, values):
    for key, value in values.items():
        template = template.replace("{{" + key + "}}", value)
    return template


# --- the lookup request as the tests see it (--request-log, --test-lookups) ------------------

LOOKUP_PREFIX = b"/api/mysite.asp?site="
LOOKUP_AGENT = b"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"
HANG_SECONDS = 120
DRIP_PAUSES = {b"drip": 1.0, b"drip-fast": 0.2, b"drip-slow": 3.0}
FIXED_LOOKUPS = {
    b"len0": b"",
    b"len1": b"a",
    b"len2": b"ab",
    b"crlf": b"abc\r\n",
    b"zero-inside": b"ab\x00cd",
    b"zero-start": b"\x00abc",
    b"redirected": b"landed",
}


def escape_bytes(raw):
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b for b in raw)


def request_target(request_line):
    """The target of a request line as received: everything between the first and the last blank."""
    parts = request_line.split(b" ")
    return b" ".join(parts[1:-1]) if len(parts) >= 3 else b""


def lookup_problems(request_line, headers):
    """How a request differs from the launcher's site lookup (HTTP/1.0, its headers, no proxy)."""
    parts = request_line.split(b" ")
    if len(parts) < 3:
        return ["request-line"]
    method, version, target = parts[0], parts[-1], request_target(request_line)
    problems = []
    if method != b"GET":
        problems.append("method")
    if version != b"HTTP/1.0":
        problems.append("version")
    if not target.startswith(LOOKUP_PREFIX):
        problems.append("path")
    if b"#" in target:
        problems.append("fragment")
    fields = {}
    for line in headers:
        name, _, value = line.partition(b":")
        fields.setdefault(name.strip().lower(), []).append(value.strip())
    if fields.get(b"accept") != [b"*/*"]:
        problems.append("accept")
    if fields.get(b"user-agent") != [LOOKUP_AGENT]:
        problems.append("user-agent")
    if b"no-cache" not in b",".join(fields.get(b"cache-control", [])):
        problems.append("cache-control")
    if b"no-cache" not in b",".join(fields.get(b"pragma", [])):
        problems.append("pragma")
    if b"host" not in fields:
        problems.append("host")
    if any(name.startswith(b"proxy-") for name in fields):
        problems.append("proxy")
    return problems


def plain_response(status, body, extra=b""):
    reason = {200: b"OK", 204: b"No Content", 302: b"Found", 404: b"Not Found", 500: b"Internal Server Error"}[status]
    head = b"HTTP/1.0 %d %s\r\nContent-Type: text/plain\r\n" % (status, reason)
    if status != 302 or body:
        head += b"Content-Length: %d\r\n" % len(body)
    return head + extra + b"\r\n" + body


def answer_test_lookup(connection, out, key):
    """Writes the --test-lookups answer for the key to the client; returns the status sent."""
    if key in FIXED_LOOKUPS:
        out.write(plain_response(200, FIXED_LOOKUPS[key]))
        return 200
    if key == b"status500":
        out.write(plain_response(500, b"<html><body>server error</body></html>"))
        return 500
    if key == b"status404":
        out.write(plain_response(404, b"<html>Not Found</html>"))
        return 404
    if key == b"status204":
        out.write(plain_response(204, b""))
        return 204
    if key == b"hang":
        connection.settimeout(HANG_SECONDS)
        try:
            connection.recv(1)  # returns when the client gives up
        except OSError:
            pass
        return 0
    if key == b"endless":
        out.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
        chunk = b"0123456789abcdef" * 256
        while True:
            out.write(chunk)
    if key in DRIP_PAUSES:
        out.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
        out.flush()
        deadline = time.monotonic() + HANG_SECONDS
        letter = 0
        while time.monotonic() < deadline:
            time.sleep(DRIP_PAUSES[key])
            out.write(bytes([ord("a") + letter % 26]))
            out.flush()
            letter += 1
        return 200
    if key == b"broken":
        out.write(b"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\npartial")
        return 200
    if key == b"redirect":
        out.write(plain_response(302, b"", b"Location: /api/mysite.asp?site=redirected\r\n"))
        return 302
    if key == b"redirect-loop":
        out.write(plain_response(302, b"", b"Location: /api/mysite.asp?site=redirect-loop\r\n"))
        return 302
    out.write(plain_response(200, b"name-" + key))
    return 200


class Portal(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, signing_key, log_path, request_log_path=None, test_lookups=False):
        super().__init__(address, Handler)
        self.signing_key = signing_key
        self.test_lookups = test_lookups
        self.log_lock = threading.Lock()
        self.log_file = open(log_path, "a", encoding="utf-8", buffering=1) if log_path else None
        self.request_log = open(request_log_path, "a", encoding="ascii", buffering=1) if request_log_path else None

    def handle_error(self, request, client_address):
        # A browser that drops a connection early is normal traffic, not a fault worth a traceback.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError, TimeoutError)):
            return
        super().handle_error(request, client_address)

    def log_line(self, line):
        if self.log_file is None:
            return
        with self.log_lock:
            self.log_file.write(line + "\n")
            self.log_file.flush()

    def log_request_head(self, request_line, headers):
        if self.request_log is None:
            return
        lines = ["REQUEST " + escape_bytes(request_line)]
        lines += ["HEADER " + escape_bytes(h) for h in headers]
        problems = lookup_problems(request_line, headers)
        lines += ["PROBLEMS " + (",".join(problems) if problems else "none"), "END"]
        with self.log_lock:
            self.request_log.write("\n".join(lines) + "\n")
            self.request_log.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "DemoPortal/1.0"

    # --- plumbing -------------------------------------------------------------------------

    def log_message(self, format, *args):  # the access log below replaces the default stderr lines
        pass

    def handle_one_request(self):
        # The head is read here, so that the request log holds it byte for byte and a test lookup
        # whose target holds blanks or raw bytes is answered; the standard parsing then reads
        # the same head from what was read.
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline:
            self.close_connection = True
            return
        head = []
        while len(head) < 100:
            line = self.rfile.readline(65537)
            if not line or line in (b"\r\n", b"\n"):
                break
            head.append(line)
        request_line = self.raw_requestline.rstrip(b"\r\n")
        self.server.log_request_head(request_line, [h.rstrip(b"\r\n") for h in head])
        target = request_target(request_line)
        if self.server.test_lookups and target.startswith(b"/api/mysite.asp"):
            self.close_connection = True
            try:
                status = answer_test_lookup(self.connection, self.wfile, target.partition(b"site=")[2])
                self.wfile.flush()
            except OSError:
                return  # the client went away
            self.write_raw_log(request_line, head, status)
            return
        body = self.rfile
        self.rfile = io.BytesIO(b"".join(head) + b"\r\n")
        try:
            parsed = self.parse_request()
        finally:
            self.rfile = body
        if not parsed:
            return
        method = getattr(self, "do_" + self.command, None)
        if method is None:
            self.send_error(501, "Unsupported method (%r)" % self.command)
            return
        method()
        self.wfile.flush()

    def write_raw_log(self, request_line, head, status):
        """The access-log line of a request answered without the standard parsing."""
        now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
        parts = request_line.split(b" ")
        fields = {}
        for line in head:
            name, _, value = line.rstrip(b"\r\n").partition(b":")
            fields.setdefault(name.strip().lower(), value.strip())
        host = escape_bytes(fields.get(b"host", b"-") or b"-").replace(" ", "%20")
        key = request_target(request_line).partition(b"site=")[2]
        ua = escape_bytes(fields.get(b"user-agent", b"")).replace('"', "'")
        self.server.log_line(" ".join([
            now, escape_bytes(parts[0]), escape_bytes(request_target(request_line)).replace(" ", "%20"),
            "host=" + host, f"status={status}", "lookup=" + (urllib.parse.quote(key, safe="") or "-"),
            "proto=" + escape_bytes(parts[-1] if len(parts) >= 3 else b""), f'ua="{ua}"']))

    def target_parts(self):
        """(host, path, query) of the request, whether its target is absolute or relative."""
        target = self.path
        if "://" in target.split("?", 1)[0]:
            parts = urllib.parse.urlsplit(target)
            host = parts.netloc
            path, query = parts.path or "/", parts.query
        else:
            host = self.headers.get("Host", "")
            path, _, query = target.partition("?")
        host = host.rsplit("@", 1)[-1]
        return host, path, query

    def respond(self, status, body, content_type="text/html; charset=utf-8", extra=None, headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache, no-store")
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.write_log(status, extra or [])

    def write_log(self, status, extra):
        now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
        host = self.headers.get("Host", "-") if self.headers else "-"
        ua = (self.headers.get("User-Agent", "") if self.headers else "").replace('"', "'")
        fields = [now, self.command, self.path, "host=" + (host or "-").replace(" ", "%20"), f"status={status}"]
        fields += extra
        fields += [f"proto={self.request_version}", f'ua="{ua}"']
        self.server.log_line(" ".join(fields))

    # --- methods --------------------------------------------------------------------------

    def do_GET(self):
        try:
            self.route()
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_HEAD = do_GET

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.do_GET()

    def do_CONNECT(self):
        self.respond(405, "CONNECT is not offered by this portal\n", "text/plain; charset=utf-8")

    # --- pages ----------------------------------------------------------------------------

    def route(self):
        host, path, query_text = self.target_parts()
        query = dict(urllib.parse.parse_qsl(query_text, keep_blank_values=True))
        bare_host = host.split(":", 1)[0].lower()
        official = OFFICIAL_HOST.match(bare_host)
        site = official.group(1) if official else None
        local = bare_host in ("127.0.0.1", "localhost", "")

        if site is None and not local:
            return self.external_page(host, path)
        if path == "/api/mysite.asp":
            key = query.get("site", "")
            return self.respond(200, site_name_for_key(key), "text/plain",
                                ["lookup=" + (urllib.parse.quote(key, safe="") or "-")])
        if path == "/bench/mark":
            event = re.sub(r"[^A-Za-z0-9_.-]", "_", query.get("ev", "")) or "-"
            return self.respond(204, b"", "text/plain", ["mark=" + event])
        if path == "/client/index_2_0.asp":
            return self.lobby(site, query)
        if path == "/go.asp":
            return self.game(query.get("game", ""))
        m = re.fullmatch(r"/games/([a-z0-9]+)\.html", path)
        if m:
            return self.game(m.group(1))
        m = re.fullmatch(r"/games/([a-z0-9_-]+\.(?:css|js))", path)
        if m and os.path.exists(os.path.join(GAMES, m.group(1))):
            with open(os.path.join(GAMES, m.group(1)), "rb") as f:
                kind = "text/css" if m.group(1).endswith(".css") else "application/javascript"
                return self.respond(200, f.read(), kind + "; charset=utf-8")
        fixture = overlay_page(path)
        if fixture:  # a fixture page of the tests ("/GO.ASP": the hand-off marker in capitals is no hand-off)
            with open(fixture, encoding="utf-8") as f:
                kind = "application/javascript" if fixture.endswith(".js") else "text/html"
                kind += "; charset=utf-8"
                return self.respond(200, fill(f.read(), {"site": html.escape(site or "qolvi")}), kind)
        if path in ("/", "/index.html", "/index.asp"):
            return self.home(site)
        if path == "/favicon.ico":
            return self.respond(404, b"", "text/plain")
        return self.respond(404, fill(read_page("notfound.html"), {"path": html.escape(path)}))

    def lobby(self, site, query):
        valid = signature_valid(query, site, self.server.signing_key)
        verdict = "signature valid" if valid else "signature INVALID"
        shown_site = site if site is not None else "(no site: host is not www.<site>.com)"
        games = "\n".join(
            f'      <a class="game" id="game-{gid}" href="http://www.{html.escape(site or "qolvi")}.com/go.asp?game={gid}">'
            f'<svg class="icon" width="244" height="150" viewBox="0 0 244 150">{GAME_ICONS[gid]}</svg><span class="name">{html.escape(name)}</span>'
            f'<span class="desc">{html.escape(desc)}</span></a>'
            for gid, name, desc in GAME_LIST)
        page = fill(read_page("lobby.html"), {
            "verdict": verdict,
            "verdict_class": "valid" if valid else "invalid",
            "site": html.escape(shown_site),
            "tid": html.escape(query.get("tid", "")),
            "time": html.escape(query.get("time", "")),
            "version": html.escape(query.get("version", "")),
            "games": games,
            "site_host": html.escape(site or "qolvi"),
            # The demo's lobby shows the signature's state discreetly, the tests' page spells it out.
            "verdict_zh": "入口签名有效" if valid else "入口签名无效",
            "player": html.escape(query.get("tid", "")[:6] or "游客"),
        })
        self.respond(200, page, extra=["lobby=" + ("valid" if valid else "INVALID")])

    def game(self, game_id):
        if game_id not in GAME_IDS:
            return self.respond(404, fill(read_page("notfound.html"), {"path": html.escape("game " + game_id)}))
        with open(os.path.join(GAMES, game_id + ".html"), encoding="utf-8") as f:
            page = f.read()
        toolbar = read_page("toolbar.html")
        # "{{toolbar:NAME}}" stands for the shared toolbar with the game's name in it.
        page = re.sub(r"\{\{toolbar:(.*?)\}\}\n", lambda m: fill(toolbar, {"name": m.group(1), "site_host": html.escape(self.site_host())}), page)
        page = page.replace("{{extras}}\n", read_page("extras.html"))
        self.respond(200, page, extra=["game=" + game_id])

    def site_host(self):
        host = self.target_parts()[0].split(":", 1)[0].lower()
        official = OFFICIAL_HOST.match(host)
        return official.group(1) if official else "qolvi"

    def home(self, site):
        self.respond(200, fill(read_page("home.html"), {"site": html.escape(site or "demo")}))

    def external_page(self, host, path):
        # Not forwarded anywhere: any other host gets a stand-in page, so that tests stay offline.
        page = fill(read_page("external.html"), {"host": html.escape(host), "path": html.escape(path)})
        self.respond(200, page, extra=["external=1"])


def signing_key_from(args):
    if args.signing_key:
        return args.signing_key
    if os.environ.get("GAMEBOX_SIGNING_KEY"):
        return os.environ["GAMEBOX_SIGNING_KEY"]
    if args.settings:
        with open(args.settings, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line or line[0] in "#;" or "=" not in line:
                    continue
                key, value = (part.strip() for part in line.split("=", 1))
                if key == "SigningKey":
                    return value
    return None


def exit_with(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser(description="Local demo game portal (lookup, lobby, games, proxy).")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--signing-key", help="the key the lobby signature is checked with")
    parser.add_argument("--settings", help="a gamebox.ini whose SigningKey= line gives the key")
    parser.add_argument("--log", help="access log file (appended to)")
    parser.add_argument("--pages", default=os.environ.get("GAMEBOX_PORTAL_PAGES") or None,
                        help="a folder of pages put before the demo's own (the tests' fixture pages)")
    parser.add_argument("--port-file", help="once listening, write the port to this file too")
    parser.add_argument("--request-log", help="every request's head, as received, appended to this file")
    parser.add_argument("--test-lookups", action="store_true",
                        help="answer the site lookup with the tests' replies (see the top of this file)")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="stop when the process that started the portal is gone")
    args = parser.parse_args()
    global OVERLAY
    if args.pages:
        if not os.path.isdir(args.pages):
            sys.exit(f"server.py: no folder of pages at {args.pages}")
        OVERLAY = os.path.abspath(args.pages)

    key = signing_key_from(args)
    if not key:
        sys.exit("server.py: no signing key (--signing-key, GAMEBOX_SIGNING_KEY or --settings FILE)")

    portal = Portal(("127.0.0.1", args.port), key, args.log, args.request_log, args.test_lookups)
    port = portal.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(f"{port}\n")
        os.rename(args.port_file + ".tmp", args.port_file)
    print(f"PORT {port}", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=portal.shutdown, daemon=True).start())
    if args.exit_with_parent:
        threading.Thread(target=exit_with, args=(os.getppid(),), daemon=True).start()
    try:
        portal.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        portal.server_close()


if __name__ == "__main__":
    main()
