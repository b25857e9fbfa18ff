#!/usr/bin/env python3
"""End-to-end test of the WebKitGTK browser control's contract.

Drives the probe program (tests/probes/webkitgtk) on its own X display as a
person would, with xdotool, against the pages in tests/e2e/browser_pages served on
127.0.0.1, and checks the events the probe prints and the requests the server saw.

  tests/e2e/browser_contract_test.py PATH/TO/webkitgtk_probe [--screenshot FILE]

Needs Xvfb, openbox, xdotool and ImageMagick's import (for the screenshot).
Every wait is bounded; no step sleeps for a fixed time.
"""
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

from e2e_wait import poll

DISPLAY = ":58"
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser_pages")
TIMEOUT = 20.0


class Failure(Exception):
    pass


def wait_until(what, condition, timeout=TIMEOUT, interval=0.05):
    return poll(condition, what, timeout, interval, Failure)


# ---- The page server: serves the pages, never lets them be cached, logs each path.

class PageServer:
    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=PAGES, **kw)

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def send_head(self):
                with server.lock:
                    server.requests.append(self.path)
                # As a proxy: "GET http://host/path" serves the page at /path.
                if self.path.startswith("http://"):
                    self.path = "/" + self.path.split("/", 3)[3]
                if self.path == "/moved":
                    self.send_response(302)
                    self.send_header("Location", "/target.html?from=redirect")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return None
                return super().send_head()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.base = "http://127.0.0.1:%d" % self.port
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def seen(self, path):
        with self.lock:
            return path in self.requests

    def count(self, path):
        with self.lock:
            return self.requests.count(path)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# ---- The probe: its stdout lines are collected by a thread; commands go to stdin.

class Probe:
    def __init__(self, binary, env, args, errors):
        self.lines = []
        self.lock = threading.Lock()
        self.errors = errors
        self.error_file = open(errors, "w")
        self.proc = subprocess.Popen([binary] + args, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.error_file,
                                     text=True, encoding="utf-8", bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()
        self.window = None

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def mark(self):
        with self.lock:
            return len(self.lines)

    def has(self, line, since=0):
        return line in self.snapshot()[since:]

    def wait_line(self, line, since=0, timeout=TIMEOUT):
        wait_until("probe line %r" % line, lambda: self.has(line, since), timeout)

    def wait_prefix(self, prefix, since=0):
        def found():
            for l in self.snapshot()[since:]:
                if l.startswith(prefix):
                    return l
            return None
        return wait_until("probe line starting %r" % prefix, found)

    def command(self, text):
        """Sends a command and returns the lines it printed before its "done"."""
        start = self.mark()
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        word = text.split(" ")[0]
        self.wait_line("done " + word, start)
        lines = self.snapshot()[start:]
        return lines[:lines.index("done " + word)]

    def query(self, text, prefix):
        for l in self.command(text):
            if l.startswith(prefix):
                return l[len(prefix):]
        return None

    def stop(self):
        """Ends the probe; fails when it did not end cleanly or GLib complained."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(timeout=10)
            except Exception:
                self.proc.kill()
                self.proc.wait()
                raise Failure("the probe did not quit")
        self.error_file.close()
        with open(self.errors) as f:
            complaints = [l for l in f if "CRITICAL" in l or "segfault" in l.lower()]
        if complaints:
            raise Failure("the probe complained: " + "".join(complaints[:5]))
        if self.proc.returncode != 0:
            raise Failure("the probe exited with %d" % self.proc.returncode)


class Session:
    def __init__(self, probe_binary):
        self.binary = probe_binary
        self.tmp = tempfile.mkdtemp(prefix="browser-contract-")
        env = dict(os.environ)
        for var in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                    "no_proxy", "NO_PROXY"):
            env.pop(var, None)
        env.update({
            "DISPLAY": DISPLAY,
            "HOME": os.path.join(self.tmp, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        env.pop("XDG_CURRENT_DESKTOP", None)
        env.pop("WAYLAND_DISPLAY", None)
        for d in ("home", "config", "cache", "data", "runtime"):
            os.makedirs(os.path.join(self.tmp, d), mode=0o700)
        self.env = env
        self.procs = []
        self.server = None
        self.probes = []

    def start(self):
        xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        wait_until("the X display", lambda: xvfb.poll() is not None or subprocess.run(
            ["xdotool", "getdisplaygeometry"], env=self.env, capture_output=True).returncode == 0)
        if xvfb.poll() is not None:
            raise Failure("Xvfb could not start on %s (is the display taken?)" % DISPLAY)
        def wm_ready():
            return b"window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout
        # openbox can give up when it starts while the new screen is still settling: one more try.
        for attempt in (1, 2):
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(wm)
            wait_until("the window manager", lambda: wm.poll() is not None or wm_ready())
            if wm_ready():
                break
            if attempt == 2:
                raise Failure("openbox would not start on %s" % DISPLAY)
        self.server = PageServer()

    def xdo(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        return r.stdout.strip().split("\n") if r.stdout.strip() else []

    def windows_named(self, name):
        return self.xdo("search", "--onlyvisible", "--name", name)

    def launch(self, *rules, page="/index.html", url=None, env=None):
        errors = os.path.join(self.tmp, "probe%d.stderr" % len(self.probes))
        probe = Probe(self.binary, dict(self.env, **(env or {})),
                      ["--url=" + (url or self.server.base + page)] + list(rules), errors)
        self.probes.append(probe)
        wid = wait_until("the probe window", lambda: self.windows_named("^webkit probe$"))
        probe.window = wid[0]
        self.xdo("windowactivate", "--sync", probe.window)
        return probe

    def click(self, probe, x, y):
        self.xdo("mousemove", "--window", probe.window, x, y)
        self.xdo("click", "1")

    def stop(self):
        for p in self.probes:
            try:
                p.stop()
            except Failure:
                pass
        if self.server:
            self.server.stop()
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


# Centres of the controls of index.html (window coordinates; the view fills the window).
PLAIN, SCRIPT, JS_CANCEL, JS_GO = (100, 35), (300, 35), (500, 35), (700, 35)
JS_ONCLICK, JS_PREVENTED, FOCUS_KEY, JS_KEY = (100, 105), (300, 105), (500, 105), (700, 105)
BLANK, OPEN, RETITLE, HANDOFF = (100, 175), (300, 175), (500, 175), (700, 175)
ALERT, ASK, ASK_JS, JS_STOPPED = (100, 245), (300, 245), (500, 245), (700, 245)
FRAME_LINK, FRAME_JS = (12 + 100, 302 + 35), (12 + 300, 302 + 35)
EMPTY = (900, 250)


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_refusing(s, screenshot):
    """Every answer false: nothing leaves the start page, nothing opens."""
    base = s.server.base
    p = s.launch("--cancel-containing=target.html", "--cancel-containing=cancel-me",
                 "--navigate-instead=go.asp=" + base + "/game.html", "--ask-containing=from=asked",
                 "--ask-containing=asked-js",
                 "--deny-new-window", "--silent")
    # The address write and the frame's first load are navigations too.
    p.wait_line("navigating %s/index.html -> go" % base)
    p.wait_line("navigating %s/frame.html -> go" % base)
    p.wait_line("title Start")
    wait_until("the frame page", lambda: s.server.seen("/frame.html"))
    check(p.query("address", "address ") == base + "/index.html", "address of the shown page")

    if screenshot:
        subprocess.run(["import", "-window", "root", screenshot], env=s.env, check=True)

    def refused(point, target):
        m = p.mark()
        s.click(p, *point)
        p.wait_line("navigating %s -> cancel" % target, m)

    refused(PLAIN, base + "/target.html?from=link")                # a link
    refused(SCRIPT, base + "/target.html?from=script")             # location.href=
    refused(FRAME_LINK, base + "/target.html?from=frame")          # a frame's link

    # javascript: links: asked with the whole pseudo-address; refused ones do not run.
    refused(JS_CANCEL, "javascript:void(document.title='cancel-me')")
    m = p.mark()
    s.click(p, *JS_GO)
    p.wait_line("navigating javascript:void(document.title='js%20ran%20'+(window===top)) -> go", m)
    p.wait_line("title js ran true", m)
    check(not any(l.startswith("title cancel-me") for l in p.snapshot()), "a refused javascript: link ran")

    # The page's own click handler runs first; "return false" keeps the link from being asked.
    m = p.mark()
    s.click(p, *JS_ONCLICK)
    p.wait_line("title after-onclick-1", m)
    m = p.mark()
    s.click(p, *JS_PREVENTED)
    p.wait_line("title handler-prevented", m)
    # A handler that stops the bubbling does not let the pseudo-address slip through unasked.
    refused(JS_STOPPED, "javascript:void(document.title='cancel-me-stopped')")
    # A javascript: link in a frame runs in that frame.
    m = p.mark()
    s.click(p, *FRAME_JS)
    p.wait_line("navigating javascript:void(parent.document.title='frame-js-'+(window===top)) -> go", m)
    p.wait_line("title frame-js-false", m)
    # Keyboard activation of a focused javascript: link.
    m = p.mark()
    s.click(p, *FOCUS_KEY)
    s.xdo("key", "Return")
    p.wait_line("navigating javascript:void(document.title='by%20key') -> go", m)
    p.wait_line("title by key", m)
    check(not any("should-not-run" in l for l in p.snapshot()), "a cancelled click's pseudo-address was asked")
    check(not any(l.startswith("title cancel-me") for l in p.snapshot()), "a refused javascript: link ran")

    # Status text follows the pointer over links.
    s.xdo("mousemove", "--window", p.window, *PLAIN)
    wait_until("status text of the link",
               lambda: p.query("status", "status ") == base + "/target.html?from=link")
    s.xdo("mousemove", "--window", p.window, *EMPTY)
    wait_until("status text cleared", lambda: p.query("status", "status ") == "")

    # New windows, refused: the status text names the link when the request comes.
    windows_before = len(s.xdo("search", "--onlyvisible", "--pid", str(p.proc.pid)))
    s.xdo("mousemove", "--window", p.window, *BLANK)
    wait_until("status text of the _blank link",
               lambda: p.query("status", "status ") == base + "/popup.html")
    m = p.mark()
    s.xdo("click", "1")
    p.wait_line("newwindow status=%s/popup.html -> deny" % base, m)
    m = p.mark()
    s.click(p, *OPEN)
    p.wait_line("newwindow status= -> deny", m)
    p.wait_line("title open-result-true", m)   # window.open returned null

    # A title with Chinese characters crosses as GBK and comes back intact.
    m = p.mark()
    s.click(p, *RETITLE)
    p.wait_line("title 标题变了", m)
    check(p.query("title", "pagetitle ") == "标题变了", "Title() after the change")

    # Silent: alert and confirm show nothing; confirm answers false.
    m = p.mark()
    s.click(p, *ALERT)
    p.wait_line("title after-alert-false", m)

    # A modal box inside the handler: Escape cancels, Return lets it go.
    m = p.mark()
    s.click(p, *ASK)
    p.wait_line("asking %s/target.html?from=asked" % base, m)
    box = wait_until("the question box", lambda: s.windows_named("^probe question$"))
    s.xdo("windowactivate", "--sync", box[0])
    s.xdo("key", "Escape")
    p.wait_line("navigating %s/target.html?from=asked -> cancel" % base, m)

    # The same for a javascript: link; Return lets it run.
    s.xdo("windowactivate", "--sync", p.window)
    m = p.mark()
    s.click(p, *ASK_JS)
    p.wait_line("asking javascript:void(document.title='asked-js')", m)
    box = wait_until("the question box", lambda: s.windows_named("^probe question$"))
    s.xdo("windowactivate", "--sync", box[0])
    s.xdo("key", "Return")
    p.wait_line("navigating javascript:void(document.title='asked-js') -> go", m)
    p.wait_line("title asked-js", m)

    for path in ("/target.html?from=link", "/target.html?from=script", "/target.html?from=frame",
                 "/target.html?from=asked", "/popup.html", "/popup2.html"):
        check(not s.server.seen(path), "refused navigation reached the server: " + path)
    check(len(s.xdo("search", "--onlyvisible", "--pid", str(p.proc.pid))) == windows_before,
          "a refused new window was opened")
    check(not s.windows_named("Popup"), "a popup window exists")
    check(p.query("title", "pagetitle ") == "asked-js", "the page's title changed")
    check(p.query("address", "address ") == base + "/index.html", "the page was left")

    s.xdo("windowactivate", "--sync", p.window)
    m = p.mark()
    s.click(p, *ASK)
    box = wait_until("the question box", lambda: s.windows_named("^probe question$"))
    s.xdo("windowactivate", "--sync", box[0])
    s.xdo("key", "Return")
    p.wait_line("navigating %s/target.html?from=asked -> go" % base, m)
    p.wait_line("title Target", m)
    check(s.server.seen("/target.html?from=asked"), "the allowed navigation was not made")

    # An address written inside the handler goes ahead although the handler cancels.
    m = p.mark()
    p.command("navigate " + base + "/index.html")
    p.wait_line("title Start", m)
    m = p.mark()
    s.click(p, *HANDOFF)
    p.wait_line("navigating %s/go.asp?game=7 -> cancel" % base, m)
    p.wait_line("navigating %s/game.html -> go" % base, m)
    p.wait_line("title Game", m)
    check(not s.server.seen("/go.asp?game=7"), "the cancelled go.asp navigation was made")
    p.stop()


def run_allowing(s):
    """No rules: navigations go ahead, the engine opens windows of its own."""
    base = s.server.base
    p = s.launch("--hand-off=go.asp")
    p.wait_line("title Start")

    # Disabled input: a click does nothing.
    p.command("disable 1")
    s.click(p, *PLAIN)
    p.command("sync")
    p.command("disable 0")
    # Offline: the navigation is announced, then refused.
    p.command("offline 1")
    m = p.mark()
    s.click(p, *PLAIN)
    p.wait_line("navigating %s/target.html?from=link -> go" % base, m)
    p.command("offline 0")
    m = p.mark()
    s.click(p, *SCRIPT)
    p.wait_line("navigating %s/target.html?from=script -> go" % base, m)
    p.wait_line("title Target", m)
    check(s.server.seen("/target.html?from=script"), "the allowed navigation was not made")
    check(not s.server.seen("/target.html?from=link"), "an offline or disabled click reached the server")
    check(sum(l.startswith("navigating %s/target.html?from=link" % base) for l in p.snapshot()) == 1,
          "a click on the disabled view was taken")

    # Writing the shown address again reloads it.
    m = p.mark()
    hits = s.server.count("/target.html?from=script")
    p.command("navigate " + base + "/target.html?from=script")
    p.wait_line("navigating %s/target.html?from=script -> go" % base, m)
    wait_until("the reload", lambda: s.server.count("/target.html?from=script") == hits + 1)

    # A server redirect is part of the navigation already asked about.
    m = p.mark()
    p.command("navigate " + base + "/moved")
    p.wait_line("navigating %s/moved -> go" % base, m)
    wait_until("the redirect target", lambda: s.server.seen("/target.html?from=redirect"))
    check(not any("from=redirect" in l for l in p.snapshot() if l.startswith("navigating")),
          "a server redirect was asked about again")

    m = p.mark()
    p.command("navigate " + base + "/index.html")
    p.wait_line("title Start", m)

    # The hand-off: the handler opens a second window whose control loads the target.
    m = p.mark()
    s.click(p, *HANDOFF)
    p.wait_line("navigating %s/go.asp?game=7 -> cancel" % base, m)
    p.wait_line("second navigating %s/go.asp?game=7 -> go" % base, m)
    wait_until("the second window", lambda: s.windows_named("^webkit probe second$"))
    wait_until("the second window's request", lambda: s.server.seen("/go.asp?game=7"))
    check(p.query("address", "address ") == base + "/index.html", "the first control left its page")
    # A control destroyed by its own navigation handler: nothing is touched afterwards.
    m = p.mark()
    p.command("navigate " + base + "/go.asp?destroy-me")
    p.wait_line("navigating %s/go.asp?destroy-me -> cancel" % base, m)
    p.wait_line("second destroyed in navigating %s/go.asp?destroy-me" % base, m)
    wait_until("the second window gone", lambda: not s.windows_named("^webkit probe second$"))
    check(p.query("address", "address ") == base + "/index.html", "the probe stopped answering")
    s.xdo("windowactivate", "--sync", p.window)

    # New windows, allowed: the default course hands the requested address over for the
    # default browser; the engine opens no bare window of its own.
    windows_before = len(s.xdo("search", "--onlyvisible", "--pid", str(p.proc.pid)))
    m = p.mark()
    s.click(p, *OPEN)
    p.wait_line("newwindow status= -> allow", m)
    p.wait_line("outside %s/popup2.html" % base, m)
    p.wait_line("title open-result-true", m)   # window.open answers null

    s.xdo("windowactivate", "--sync", p.window)
    m = p.mark()
    s.click(p, *BLANK)
    p.wait_line("newwindow status=%s/popup.html -> allow" % base, m)
    p.wait_line("outside %s/popup.html" % base, m)
    p.command("sync")
    check(len(s.xdo("search", "--onlyvisible", "--pid", str(p.proc.pid))) == windows_before,
          "an allowed new window opened an engine window")
    check(not s.windows_named("Popup"), "a popup window exists")
    check(not s.server.seen("/popup.html") and not s.server.seen("/popup2.html"),
          "the engine loaded a new window's page itself")
    check(p.query("address", "address ") == base + "/index.html", "the page was left")
    p.stop()


def run_failing(s):
    """A page that cannot be loaded: the program's page replaces the engine's, and a cancel is no failure."""
    base = s.server.base
    with socket.socket() as probe_socket:   # a port nothing listens on once it is closed again
        probe_socket.bind(("127.0.0.1", 0))
        closed = "http://127.0.0.1:%d/lobby.html" % probe_socket.getsockname()[1]
    p = s.launch("--error-page", "--cancel-containing=cancel-me", url=closed)
    p.wait_line("navigating %s -> go" % closed)
    p.wait_line("loadfailed %s 0" % closed)       # LoadFailure::CannotConnect
    p.wait_line("title probe error page")
    check(p.query("address", "address ") == closed, "the replaced page does not keep the failed address")
    # Its load is no navigation of the page's: the program is asked about nothing more.
    check(sum(l.startswith("navigating") for l in p.snapshot()) == 1, "the replacement page was announced")
    m = p.mark()
    p.command("navigate http://no-such-host.invalid/")
    p.wait_line("loadfailed http://no-such-host.invalid/ 1", m)   # LoadFailure::HostNotFound
    # A navigation the program refuses, and one replaced by the next, fail nothing.
    m = p.mark()
    p.command("navigate %s/index.html" % base)
    p.wait_line("title Start", m)
    p.command("navigate %s/target.html?cancel-me" % base)
    p.wait_line("navigating %s/target.html?cancel-me -> cancel" % base, m)
    s.click(p, *HANDOFF)
    p.command("navigate %s/target.html?from=script" % base)
    p.wait_line("title Target", m)
    p.command("sync")
    check(not any(l.startswith("loadfailed") for l in p.snapshot()[m:]),
          "a cancelled or replaced navigation was taken for a failure")
    p.stop()


def run_proxied(s):
    """http_proxy in the environment is used, also where the desktop's settings would win."""
    proxy = s.server.base
    p = s.launch(url="http://www.qolvi.com/target.html",
                 env={"http_proxy": proxy, "XDG_CURRENT_DESKTOP": "GNOME"})
    p.wait_line("navigating http://www.qolvi.com/target.html -> go")
    p.wait_line("title Target")
    check(s.server.seen("http://www.qolvi.com/target.html"), "the page did not come through the proxy")
    p.stop()


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        i = args.index("--screenshot")
        screenshot = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        print(__doc__)
        return 2
    s = Session(os.path.abspath(args[0]))
    try:
        s.start()
        run_refusing(s, screenshot)
        print("refusing run: ok")
        run_allowing(s)
        print("allowing run: ok")
        run_failing(s)
        print("failing run: ok")
        run_proxied(s)
        print("proxied run: ok")
    except Failure as e:
        for probe in s.probes:
            print("--- probe output:\n" + "\n".join(probe.snapshot()[-40:]))
        print("--- requests: %s" % (s.server.requests if s.server else []))
        print("FAIL: %s" % e)
        return 1
    finally:
        s.stop()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
