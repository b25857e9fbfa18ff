#!/usr/bin/env python3
"""Side-by-side benchmark of the Linux game box against two browsers a user could pick instead.

Started by bench/run, which installs the anchors and finds the program. One run of this script:
a virtual screen with a window manager and a private session bus, a private copy of the demo
portal (its game pages count animation frames, see FPS_SCRIPT) and a far site lookup (FarLookup),
then rounds over the variants in alternating order, one warm-up round first. Every start gets a
fresh HOME and XDG folders. --cores all,2 measures every round on all CPUs and pinned to two.

    bench.py --exe build/gamebox.exe [--windows-exe EXE] [--before-exe EXE] [--runs 5] [--display 66] [--keep] [--out FILE] [--probe]
             [--sprites | --no-sprites] [--sprite-runs 3] [--cores all|N[,...]] [--play [cubes,pacing,keys]] [--play-runs 3]

Times come from the portal's access log: the lobby page reports ev=load and ev=firstframe (its
second animation frame), a game page game-load-<id> and game-firstframe-<id>; the log stamps
each request with the wall clock, which is compared with the clock read just before the
process was started (start-up) or the game was asked for (hand-off). The splash's map and unmap
come from a watcher of the screen's X events (bench/x-watch.c), stamped with the same clock.
"""

import argparse
import datetime
import hashlib
import os
import platform
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SITE = "demo"
GAME = "snake"
SPLASH_MS = 1000          # the launcher's fixed splash, taken off its start-up times
SPLASH_SIZE = (380, 250)  # how the splash is told from the launcher's other windows
LOOKUP_DELAY_S = 0.1      # the far site lookup of the second start-up scenario answers this much later
SETTLE_S = 3.0            # memory is read this long after a page's load mark
CPU_WINDOW_S = 3.0
MARK_TIMEOUT_S = 40.0
CLK_TCK = os.sysconf("SC_CLK_TCK")

# Appended to the bench's own copy of the portal's games/game.js: counts animation frames for
# 2 s from the page's load and reports them, so every browser is measured on the same pages.
# The portal's own pages stay as they are.
FPS_SCRIPT = r"""
// bench only: animation frames in the 2 s after load
window.addEventListener('load', function () {
  var n = 0, t0 = performance.now();
  function tick(t) {
    if (t - t0 < 2000) { n++; requestAnimationFrame(tick); return; }
    var url = '/bench/mark?ev=game-fps-' + (document.body.getAttribute('data-game') || 'game') +
              '-' + Math.round(n * 1000 / (t - t0));
    try { fetch(url, { cache: 'no-store', keepalive: true }).catch(function () {}); }
    catch (e) { new Image().src = url; }
  }
  requestAnimationFrame(tick);
});
"""


def log(msg):
    print(f"bench: {msg}", file=sys.stderr, flush=True)


# ---- processes ---------------------------------------------------------------------------

def proc_table():
    """pid -> (ppid, session, utime+stime ticks, comm) of every process."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                data = f.read()
        except OSError:
            continue
        comm = data[data.index("(") + 1:data.rindex(")")]
        fields = data[data.rindex(")") + 2:].split()
        if fields[0] == "Z":  # ended, waiting to be reaped
            continue
        table[int(name)] = (int(fields[1]), int(fields[3]), int(fields[11]) + int(fields[12]), comm)
    return table


def tree_pids(roots):
    """Every live process in the sessions of `roots` or descended from them."""
    table = proc_table()
    roots = set(roots)
    found = {p for p, (_, sid, _, _) in table.items() if sid in roots} | (roots & table.keys())
    grew = True
    while grew:
        grew = False
        for p, (ppid, _, _, _) in table.items():
            if ppid in found and p not in found:
                found.add(p)
                grew = True
    return {p: table[p] for p in found}


def pss_kib(pids, fields=("Pss:",)):
    """Sum of the smaps_rollup `fields` over `pids`, in KiB."""
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith(fields):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def uss_kib(pids):
    """Memory no other process shares; unlike PSS it does not drop when other browsers run."""
    return pss_kib(pids, ("Private_Clean:", "Private_Dirty:"))


def cpu_percent(roots, seconds):
    """The tree's CPU use over `seconds`, in percent of one core."""
    before = {p: v[2] for p, v in tree_pids(roots).items()}
    t0 = time.monotonic()
    time.sleep(seconds)
    after = {p: v[2] for p, v in tree_pids(roots).items()}
    elapsed = time.monotonic() - t0
    ticks = sum(t - before.get(p, 0) for p, t in after.items())
    return 100.0 * ticks / CLK_TCK / elapsed


def stop_session(pid):
    """Stops the process group `pid` and whatever else of its tree is still alive."""
    for sig, wait in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 2.0)):
        left = tree_pids([pid])
        if not left:
            return
        for p in left:
            try:
                os.kill(p, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            try:
                os.waitpid(pid, os.WNOHANG)  # our own child: reap it
            except ChildProcessError:
                pass
            if not tree_pids([pid]):
                return
            time.sleep(0.05)


# ---- the portal's access log -------------------------------------------------------------

LOG_TIME = re.compile(r"^(\S+)Z \S+ \S+ .*? (mark|lookup|lobby)=(\S+)")


class AccessLog:
    def __init__(self, path):
        self.path = path
        self.offset = 0

    def rewind_to_end(self):
        self.offset = os.path.getsize(self.path)

    def marks(self, kind="mark"):
        """(value, wall-clock time) of the log's `kind`= fields since the last rewind."""
        out = []
        with open(self.path, encoding="utf-8", errors="replace") as f:
            f.seek(self.offset)
            for line in f:
                m = LOG_TIME.match(line)
                if m and m.group(2) == kind:
                    stamp = datetime.datetime.strptime(m.group(1), "%Y-%m-%dT%H:%M:%S.%f")
                    out.append((m.group(3), stamp.replace(tzinfo=datetime.timezone.utc).timestamp()))
        return out

    def wait_mark(self, pattern, timeout=MARK_TIMEOUT_S):
        """Wall-clock time of the first mark matching `pattern` since the last rewind; None on timeout."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for ev, t in self.marks():
                if rx.fullmatch(ev):
                    return ev, t
            time.sleep(0.02)
        return None, None


# ---- the far site lookup and the window watcher ------------------------------------------

def read_reply(sock):
    """One HTTP reply (headers and a Content-Length body, or up to the end) from `sock`."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    m = re.search(rb"(?im)^content-length:\s*(\d+)", head)
    while m is None or len(body) < int(m.group(1)):
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    return head + b"\r\n\r\n" + body


class FarLookup:
    """A site lookup service that answers LOOKUP_DELAY_S after the request arrived, as a portal that is
    not on loopback does. It passes the request to the portal copy at once and holds the reply back;
    `answered` keeps the wall-clock time each reply was sent."""

    def __init__(self, portal_port, delay_s):
        self.portal_port = portal_port
        self.delay_s = delay_s
        self.answered = []
        self.lock = threading.Lock()
        self.sock = socket.create_server(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return  # closed
            threading.Thread(target=self.answer, args=(conn,), daemon=True).start()

    def answer(self, conn):
        try:
            with conn:
                conn.settimeout(10)
                request = b""
                while b"\r\n\r\n" not in request:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    request += chunk
                arrived = time.time()
                with socket.create_connection(("127.0.0.1", self.portal_port), 10) as up:
                    up.sendall(request)
                    reply = read_reply(up)
                time.sleep(max(0.0, arrived + self.delay_s - time.time()))
                conn.sendall(reply)
                with self.lock:
                    self.answered.append(time.time())
        except OSError:
            pass

    def answered_since(self, t0):
        with self.lock:
            return [t for t in self.answered if t >= t0]

    def close(self):
        self.sock.close()


class WindowWatch:
    """bench/x-watch.c on the bench's screen: (time, map|unmap, window, width, height, title) of every
    top-level window, stamped when the X event arrived."""

    def __init__(self, exe, display):
        self.events = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen([exe], env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, text=True, start_new_session=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the window watcher did not start")
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            parts = line.rstrip("\n").split(" ", 4)
            if len(parts) < 4:
                continue
            w, _, h = parts[3].partition("x")
            with self.lock:
                self.events.append((float(parts[0]), parts[1], parts[2], int(w), int(h),
                                    parts[4] if len(parts) > 4 else ""))

    def splash(self, t0, timeout=2.0):
        """(mapped, unmapped) wall-clock times of the first splash-sized window mapped after `t0`."""
        deadline = time.monotonic() + timeout
        while True:
            with self.lock:
                events = [e for e in self.events if e[0] >= t0]
            shown = next((e for e in events if e[1] == "map" and (e[3], e[4]) == SPLASH_SIZE), None)
            hidden = shown and next((e for e in events if e[1] == "unmap" and e[2] == shown[2] and e[0] >= shown[0]),
                                    None)
            if hidden or time.monotonic() > deadline:
                return (shown[0] if shown else None), (hidden[0] if hidden else None)
            time.sleep(0.02)


def build_watch(tmp):
    exe = os.path.join(tmp, "x-watch")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "x11"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(ROOT, "bench", "x-watch.c"), *flags], check=True)
    return exe


# ---- the variants ------------------------------------------------------------------------

def lobby_address(key):
    tid, now = "0123456789abcdef", str(int(time.time()))
    sign = hashlib.md5((tid + SITE + key + now).encode()).hexdigest()
    return f"http://www.{SITE}.com/client/index_2_0.asp?tid={tid}&time={now}&sign={sign}&version=2.0"


GAME_ADDRESS = f"http://www.{SITE}.com/go.asp?game={GAME}"


class Run:
    """One start of one variant, with its own HOME; `sessions` are the process groups it started."""

    def __init__(self, bench, variant):
        self.bench = bench
        self.variant = variant
        self.home = tempfile.mkdtemp(prefix=f"run-{variant}-", dir=bench.tmp)
        self.sessions = []
        env = {k: v for k, v in os.environ.items()
               if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                            "WEBKIT_DISABLE_DMABUF_RENDERER", "http_proxy", "https_proxy", "HTTP_PROXY",
                            "HTTPS_PROXY", "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY",
                            "DBUS_SESSION_BUS_ADDRESS")}
        if bench.bus_address:  # the bench's own session bus, as a desktop has one
            env["DBUS_SESSION_BUS_ADDRESS"] = bench.bus_address
        env.update(HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/.config", XDG_CACHE_HOME=f"{self.home}/.cache",
                   XDG_DATA_HOME=f"{self.home}/.local/share", XDG_STATE_HOME=f"{self.home}/.local/state",
                   XDG_RUNTIME_DIR=f"{self.home}/runtime", DISPLAY=bench.display, NO_AT_BRIDGE="1")
        for d in ("Desktop", ".config", ".cache", ".local/share", ".local/state", "runtime"):
            os.makedirs(f"{self.home}/{d}", exist_ok=True)
        os.chmod(f"{self.home}/runtime", 0o700)
        self.env = env

    def spawn(self, argv, env=None):
        if self.bench.cpus:  # pinned: the process and every child it starts
            argv = ["taskset", "-c", self.bench.cpus, *argv]
        out = open(os.path.join(self.home, f"out-{len(self.sessions)}.log"), "wb")
        p = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.sessions.append(p.pid)
        return p

    def stop(self):
        for pid in reversed(self.sessions):
            stop_session(pid)


class Gamebox(Run):
    name = "gamebox"
    splash_ms = SPLASH_MS
    far_lookup = False     # the site lookup answered by the bench's far lookup service
    startup_only = False   # measured up to the lobby's first frame only

    def start(self):
        folder = os.path.join(self.home, "box")
        os.makedirs(folder)
        exe = os.path.join(folder, f"{SITE}_2.0.exe")
        shutil.copy2(self.bench.exe, exe)
        # The toolkit module and the page process's modules go beside the program, as a package puts them
        # (a program built before the module had none).
        if os.path.exists(toolkit_module(self.bench.exe)):
            shutil.copy2(toolkit_module(self.bench.exe), folder)
        modules = os.path.join(os.path.dirname(self.bench.exe), "web-extensions")
        if os.path.isdir(modules):
            shutil.copytree(modules, os.path.join(folder, "web-extensions"))
        lookup_port = self.bench.far_lookup.port if self.far_lookup else self.bench.port
        env = dict(self.env, GAMEBOX_SITE_LOOKUP_HOST=f"127.0.0.1:{lookup_port}",
                   GAMEBOX_SIGNING_KEY=self.bench.key, http_proxy=f"http://127.0.0.1:{self.bench.port}",
                   no_proxy="", NO_PROXY="")
        self.exe_path = exe
        t0 = time.time()
        self.spawn([exe], env)
        return t0

    def open_game(self):
        # The first game tile of the lobby page (the page sits at -1, -1 in the window).
        win = wait_window(self.env, f"^{SITE}游戏盒子$", 10)
        if not win:
            return None
        xdo(self.env, "mousemove", "--window", win, "130", "150")
        time.sleep(0.2)  # let the pointer settle before the timed click
        t0 = time.time()
        xdo(self.env, "click", "1")
        return t0


class GameboxFarLookup(Gamebox):
    """The second start-up scenario: the site lookup is answered LOOKUP_DELAY_S late, as by a portal that
    is not on loopback. Only the lookup: the lobby page comes over loopback as for every variant."""
    name = "gamebox-lookup100"
    far_lookup = True
    startup_only = True


class Chromium(Run):
    name = "chromium"
    splash_ms = 0

    def argv(self, url):
        args = ["chromium", f"--app={url}", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={self.home}/chromium-profile",
                f"--proxy-server=127.0.0.1:{self.bench.port}"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        return args

    def start(self):
        t0 = time.time()
        self.spawn(self.argv(lobby_address(self.bench.key)))
        return t0

    def open_game(self):
        t0 = time.time()
        self.spawn(self.argv(GAME_ADDRESS))
        return t0


class Surf(Run):
    name = "surf"
    splash_ms = 0
    dmabuf_off = False

    def surf_env(self):
        env = dict(self.env, http_proxy=f"http://127.0.0.1:{self.bench.port}", no_proxy="", NO_PROXY="")
        if self.dmabuf_off:
            env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        return env

    def start(self):
        t0 = time.time()
        self.spawn(["surf", lobby_address(self.bench.key)], self.surf_env())
        return t0

    def open_game(self):
        t0 = time.time()
        self.spawn(["surf", GAME_ADDRESS], self.surf_env())
        return t0


class SurfNoDmabuf(Surf):
    name = "surf-nodmabuf"
    dmabuf_off = True


class GameboxBefore(Gamebox):
    """--before-exe: an earlier build of the program (with its toolkit module beside it), measured
    as gamebox in the same rounds, so that a change's before and after share the machine's state."""
    name = "gamebox-before"

    def start(self):
        exe, self.bench.exe = self.bench.exe, self.bench.before_exe
        try:
            return super().start()
        finally:
            self.bench.exe = exe


VARIANTS = [Gamebox, GameboxFarLookup, Chromium, Surf, SurfNoDmabuf]


class Probe(Run):
    """bench/startup-probe.c in one of its modes: start-up orders, without the launcher around them."""
    mode = "direct"
    exe = None

    def start(self):
        env = dict(self.env, http_proxy=f"http://127.0.0.1:{self.bench.port}", no_proxy="", NO_PROXY="")
        t0 = time.time()
        self.process = self.spawn([Probe.exe, self.mode, lobby_address(self.bench.key), GAME_ADDRESS], env)
        return t0

    def open_game(self):
        t0 = time.time()
        self.process.send_signal(signal.SIGUSR1)
        return t0


def probe_class(mode):
    return type(f"Probe_{mode}", (Probe,), {"name": f"probe-{mode}", "mode": mode,
                                            "splash_ms": 0 if mode == "direct" else SPLASH_MS})


PROBE_MODES = ["direct", "late", "warm", "spawn", "early", "related"]


def build_probe(tmp):
    exe = os.path.join(tmp, "startup-probe")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(ROOT, "bench", "startup-probe.c"), *flags], check=True)
    return exe


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.strip()


def wait_window(env, name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = xdo(env, "search", "--onlyvisible", "--name", name)
        if out:
            return out.split()[0]
        time.sleep(0.05)
    return None


# ---- one measured start --------------------------------------------------------------------

def measure(bench, cls):
    run = cls(bench, cls.name)
    r = {}
    bench.access.rewind_to_end()
    bench.loads.append(os.getloadavg()[0])
    try:
        t0 = run.start()
        _, t_load = bench.access.wait_mark("load")
        _, t_ff = bench.access.wait_mark("firstframe")
        if t_load is None or t_ff is None:
            log(f"{cls.name}: no lobby marks (see {run.home})")
            return None
        lookups = bench.access.marks("lookup")
        lobbies = bench.access.marks("lobby")
        if getattr(cls, "far_lookup", False):  # answered when the far lookup service sent its reply
            lookups = [(None, t) for t in bench.far_lookup.answered_since(t0)]
        r["start_lookup"] = (lookups[0][1] - t0) * 1000 if lookups else float("nan")
        r["start_request"] = (lobbies[0][1] - t0) * 1000 - cls.splash_ms if lobbies else float("nan")
        r["start_load"] = (t_load - t0) * 1000 - cls.splash_ms
        r["start_ff"] = (t_ff - t0) * 1000 - cls.splash_ms
        if issubclass(cls, Gamebox) and bench.watch:
            # The splash is hidden right after the sleep, with the lobby shown: its unmap stands for the sleep's end.
            shown, hidden = bench.watch.splash(t0)
            r["splash_shown"] = (hidden - shown) * 1000 if shown and hidden else float("nan")
            r["sleep_request"] = (lobbies[0][1] - hidden) * 1000 if hidden and lobbies else float("nan")
        if getattr(cls, "startup_only", False):
            return r
        time.sleep(max(0.0, t_load + SETTLE_S - time.time()))
        r["pss_lobby"] = pss_kib(tree_pids(run.sessions)) / 1024
        r["cpu_lobby"] = cpu_percent(run.sessions, CPU_WINDOW_S)

        bench.access.rewind_to_end()
        t1 = run.open_game()
        if t1 is None:
            log(f"{cls.name}: lobby window not found")
            return None
        _, g_load = bench.access.wait_mark(f"game-load-{GAME}")
        _, g_ff = bench.access.wait_mark(f"game-firstframe-{GAME}")
        if g_load is None or g_ff is None:
            log(f"{cls.name}: no game marks (see {run.home})")
            return None
        r["handoff_load"] = (g_load - t1) * 1000
        r["handoff_ff"] = (g_ff - t1) * 1000
        ev, _ = bench.access.wait_mark(f"game-fps-{GAME}-[0-9]+", 10)
        r["fps_game"] = float(ev.rsplit("-", 1)[1]) if ev else float("nan")
        time.sleep(max(0.0, g_load + SETTLE_S - time.time()))
        r["pss_game"] = pss_kib(tree_pids(run.sessions)) / 1024
        r["uss_game"] = uss_kib(tree_pids(run.sessions)) / 1024
        r["cpu_game"] = cpu_percent(run.sessions, CPU_WINDOW_S)
        tree = tree_pids(run.sessions)
        r["procs"] = len(tree)
        by_name = {}
        for p, (_, _, _, comm) in tree.items():
            by_name[comm] = by_name.get(comm, 0) + pss_kib([p]) / 1024
        log(f"{cls.name}: PSS by process, game open: " +
            ", ".join(f"{c} {v:.0f}" for c, v in sorted(by_name.items(), key=lambda kv: -kv[1])))
        if bench.shots:
            subprocess.run(["import", "-display", bench.display, "-window", "root",
                            os.path.join(bench.shots, f"{cls.name}-{bench.round}.png")], capture_output=True)
        return r
    finally:
        run.stop()
        if not bench.keep:
            shutil.rmtree(run.home, ignore_errors=True)


# ---- sprites: a real game engine, as players meet it --------------------------------------

SPRITE_COUNTS = (300, 3000)
SPRITE_WARM_S = 1.5      # the page runs this long before it starts counting
SPRITE_COUNT_S = 5.0     # frames are counted (and the CPU read) over this long
ENGINE_PACKAGE = "phaser@3.90.0"   # WebGL first, canvas 2D when the page gets no WebGL context
ENGINE_FILE = os.path.join("node_modules", "phaser", "dist", "phaser.min.js")

# The bench's copy of the portal serves this page as its first game (games/snake.html), so the
# game window gets it by the ordinary hand-off from the lobby; chromium --app opens it directly.
SPRITE_PAGE = r"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sprites</title>
<style>html, body { margin: 0; background: #102030; overflow: hidden; }</style></head>
<body data-game="sprites">
<script src="/games/sprite-engine.js"></script>
<script>
var COUNT = @COUNT@, WARM_MS = @WARM_MS@, COUNT_MS = @COUNT_MS@, W = 800, H = 600;
function mark(ev) { fetch('/bench/mark?ev=' + ev, { cache: 'no-store', keepalive: true }).catch(function () {}); }
var sprites = [], started = 0, counting = 0, frames = 0, stepMs = 0, stepStart = 0;
var game = new Phaser.Game({
  type: Phaser.AUTO, width: W, height: H, backgroundColor: '#203040', banner: false,
  scene: {
    create: function () {
      var g = this.make.graphics({ x: 0, y: 0, add: false });
      g.fillStyle(0xffcc33, 1); g.fillCircle(16, 16, 16);
      g.fillStyle(0xcc3311, 1); g.fillRect(9, 9, 14, 14);
      g.generateTexture('ball', 32, 32);
      for (var i = 0; i < COUNT; i++) {
        var s = this.add.image(Math.random() * W, Math.random() * H, 'ball');
        s.vx = (Math.random() - 0.5) * 400; s.vy = (Math.random() - 0.5) * 400;
        sprites.push(s);
      }
      started = performance.now();
    },
    update: function (time, delta) {
      var dt = Math.min(delta, 50) / 1000;
      for (var i = 0; i < sprites.length; i++) {
        var s = sprites[i];
        s.x += s.vx * dt; s.y += s.vy * dt;
        if (s.x < 0 || s.x > W) s.vx = -s.vx;
        if (s.y < 0 || s.y > H) s.vy = -s.vy;
      }
      var now = performance.now();
      if (!counting && now - started >= WARM_MS) { counting = now; frames = 0; mark('sprites-start'); return; }
      if (counting > 0) {
        frames++;
        if (now - counting >= COUNT_MS) {
          var kind = game.renderer.type === Phaser.WEBGL ? 'webgl' : 'canvas';
          mark('sprites-' + COUNT + '-' + kind + '-fps-' + (frames * 1000 / (now - counting)).toFixed(1) +
               '-step-' + (stepMs / frames).toFixed(1));
          counting = -1;
        }
      }
    }
  }
});
// The engine's own work per frame: its update and its draw calls, from the start of a step to
// the end of its render (a canvas 2D engine that draws at once pays its drawing here).
game.events.on('prestep', function () { stepStart = performance.now(); });
game.events.on('postrender', function () { if (counting > 0) stepMs += performance.now() - stepStart; });
</script>
</body></html>
"""


def install_npm_package(cache, package, file, needed_by):
    """`package` from npm, once, into `cache` (git-ignored); the path of its `file`."""
    path = os.path.join(cache, file)
    if not os.path.exists(path):
        if not shutil.which("npm"):
            sys.exit(f"bench: {needed_by} installs {package} with npm, which is missing")
        os.makedirs(cache, exist_ok=True)
        log(f"installing {package} from npm into {cache}")
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--loglevel=error", "--prefix", cache, package],
                       check=True, stdout=sys.stderr)
    return path


def install_engine(cache):
    """The sprite scenario's game engine; the path of its script."""
    return install_npm_package(cache, ENGINE_PACKAGE, ENGINE_FILE,
                               "the sprite scenario (or run with --no-sprites; Node.js with npm)")


class GameboxWebGL(Gamebox):
    """The game window as it was before it looked at the renderer: WebGL offered."""
    name = "gamebox-webgl"

    def start(self):
        self.env = dict(self.env, GAMEBOX_GAME_WEBGL="on")
        return super().start()


SPRITE_VARIANTS = [Gamebox, GameboxWebGL, Chromium]


def measure_sprites(bench, cls, count):
    """Frame rate, the engine's renderer and the tree's CPU with `count` sprites in the game window."""
    bench.set_sprite_count(count)
    run = cls(bench, cls.name)
    bench.access.rewind_to_end()
    try:
        if cls is Chromium:
            run.spawn(run.argv(GAME_ADDRESS))
        else:
            run.start()
            _, t_load = bench.access.wait_mark("load")
            if t_load is None:
                log(f"{cls.name}: no lobby marks (see {run.home})")
                return None
            bench.access.rewind_to_end()
            if run.open_game() is None:
                log(f"{cls.name}: lobby window not found")
                return None
        _, t_start = bench.access.wait_mark("sprites-start")
        if t_start is None:
            log(f"{cls.name}: the sprite page did not start (see {run.home})")
            return None
        cpu = cpu_percent(run.sessions, SPRITE_COUNT_S - 0.5)
        ev, _ = bench.access.wait_mark(f"sprites-{count}-(webgl|canvas)-fps-[0-9.]+-step-[0-9.]+", SPRITE_COUNT_S + 10)
        if not ev:
            log(f"{cls.name}: no frame rate from the sprite page")
            return None
        parts = ev.split("-")
        if bench.shots:
            subprocess.run(["import", "-display", bench.display, "-window", "root",
                            os.path.join(bench.shots, f"sprites-{count}-{cls.name}-{bench.round}.png")],
                           capture_output=True)
        return {"fps": float(parts[4]), "renderer": parts[2], "cpu": cpu, "step": float(parts[6])}
    finally:
        run.stop()
        if not bench.keep:
            shutil.rmtree(run.home, ignore_errors=True)


def run_sprites(bench, runs):
    """Rounds over the sprite variants and counts (one warm-up round); {(variant, count): [result]}."""
    results = {(c.name, n): [] for c in SPRITE_VARIANTS for n in SPRITE_COUNTS}
    for rnd in range(runs + 1):
        bench.round = rnd
        order = SPRITE_VARIANTS[rnd % len(SPRITE_VARIANTS):] + SPRITE_VARIANTS[:rnd % len(SPRITE_VARIANTS)]
        for count in SPRITE_COUNTS:
            for cls in order:
                r = measure_sprites(bench, cls, count)
                tag = "warm-up" if rnd == 0 else f"run {rnd}"
                if r is None:
                    log(f"{tag} sprites {count} {cls.name}: failed")
                    continue
                log(f"{tag} sprites {count} {cls.name}: fps={r['fps']:.1f} renderer={r['renderer']} cpu={r['cpu']:.0f} "
                    f"step={r['step']:.1f}")
                if rnd > 0:
                    results[(cls.name, count)].append(r)
    return results


def sprite_table(results, runs):
    names = [c.name for c in SPRITE_VARIANTS]
    lines = ["| sprites | measure | " + " | ".join(names) + " | gamebox / chromium | gamebox-webgl / chromium |",
             "|" + "---|" * (len(names) + 4)]
    med = {}
    for count in SPRITE_COUNTS:
        for key, label, fmt in (("fps", "frame rate (fps)", "{:.1f}"), ("cpu", "CPU of the tree (%)", "{:.0f}"),
                                ("step", "the engine's step per frame (ms)", "{:.1f}")):
            cells = []
            for n in names:
                s = summary([r[key] for r in results[(n, count)]])
                med[(n, count, key)] = s[0] if s else None
                cells.append("–" if s is None else f"{fmt.format(s[0])} ({fmt.format(s[1])}–{fmt.format(s[2])})")
            ratios = []
            for n in ("gamebox", "gamebox-webgl"):
                a, b = med.get((n, count, key)), med[("chromium", count, key)]
                ratios.append(f"{a / b:.2f}" if a is not None and b else "–")
            lines.append(f"| {count} | {label} | " + " | ".join(cells) + " | " + " | ".join(ratios) + " |")
        cells = []
        for n in names:
            kinds = sorted({r["renderer"] for r in results[(n, count)]})
            med[(n, count, "renderer")] = kinds
            cells.append("/".join(kinds) or "–")
        lines.append(f"| {count} | the engine's renderer | " + " | ".join(cells) + " | | |")
    counts = ", ".join(f"{n} {c}: {len(results[(n, c)])}" for n in names for c in SPRITE_COUNTS)
    lines += ["", f"Runs kept (after one warm-up round, {runs} asked): {counts}."]

    def check(ok, text):
        return f"| {text} | {'met' if ok else 'MISSED' if ok is not None else 'not measured'} |"
    goals_out = ["| goal | result |", "|---|---|"]
    for count in SPRITE_COUNTS:
        g, c = med[("gamebox", count, "fps")], med[("chromium", count, "fps")]
        goals_out.append(check(None if g is None or c is None else g >= 0.95 * c,
                               f"{count} sprites: frame rate ≥ 0.95 × chromium: {fmt_fps(g)} vs 0.95 × {fmt_fps(c)}"))
    small = SPRITE_COUNTS[0]
    g, c = med[("gamebox", small, "cpu")], med[("chromium", small, "cpu")]
    goals_out.append(check(None if g is None or c is None else g <= 1.5 * c,
                           f"{small} sprites: CPU ≤ 1.5 × chromium: {fmt_pct(g)} vs 1.5 × {fmt_pct(c)}"))
    kinds = {k for count in SPRITE_COUNTS for k in med.get(("gamebox-webgl", count, "renderer"), [])}
    goals_out.append(check(None if not kinds else kinds == {"webgl"},
                           f"GameWebGL=on: the engine gets WebGL ({'/'.join(sorted(kinds)) or '–'})"))
    return lines, goals_out


def fmt_fps(v):
    return "–" if v is None else f"{v:.1f} fps"


def fmt_pct(v):
    return "–" if v is None else f"{v:.0f} %"


# ---- sizes ---------------------------------------------------------------------------------

# ---- play: a WebGL-only engine, frame pacing, key to frame ------------------------------------

WEBGL_ENGINE_PACKAGE = "three@0.160.0"   # WebGL only: no canvas path
WEBGL_ENGINE_FILE = os.path.join("node_modules", "three", "build", "three.module.js")
CUBES_WARM_S = 1.5
CUBES_COUNT_S = 5.0
PACING_WARM_S = 1.5
PACING_COUNT_S = 10.0
KEY_PRESSES = 50
KEY_GAP_S = 0.2          # between presses: well over a frame, so every press meets an idle page again
KEY_REST_GAP_S = 0.6     # and long enough for the page engine's display link to come to rest between them

# 300 lit cubes turning (three.js). The first frame is counted from the start of the first load of
# the page (kept in sessionStorage across a reload) to the first frame's callback.
CUBES_PAGE = r"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Cubes</title>
<style>html, body { margin: 0; background: #102030; overflow: hidden; }</style></head>
<body data-game="cubes">
<script>
function mark(ev) { fetch('/bench/mark?ev=' + ev, { cache: 'no-store', keepalive: true }).catch(function () {}); }
var firstOrigin = Number(sessionStorage.getItem('cubesOrigin')) || performance.timeOrigin;
sessionStorage.setItem('cubesOrigin', String(firstOrigin));
mark('cubes-load');
window.addEventListener('error', function () { mark('cubes-error'); });
</script>
<script type="module">
import * as THREE from '/games/webgl-engine.js';
var WARM_MS = @WARM_MS@, COUNT_MS = @COUNT_MS@;
var renderer = new THREE.WebGLRenderer({ antialias: false });
renderer.setSize(800, 600);
document.body.appendChild(renderer.domElement);
var scene = new THREE.Scene();
var camera = new THREE.PerspectiveCamera(60, 800 / 600, 0.1, 100);
camera.position.set(0, 0, 22);
scene.add(new THREE.AmbientLight(0x404040));
var sun = new THREE.DirectionalLight(0xffffff, 1.2);
sun.position.set(5, 8, 10);
scene.add(sun);
var geometry = new THREE.BoxGeometry(0.8, 0.8, 0.8), cubes = [];
for (var i = 0; i < 300; i++) {
  var cube = new THREE.Mesh(geometry, new THREE.MeshStandardMaterial({ color: new THREE.Color().setHSL(i / 300, 0.7, 0.5) }));
  cube.position.set((i % 20) - 9.5, Math.floor(i / 20) - 7, (i % 3) - 1);
  scene.add(cube);
  cubes.push(cube);
}
var started = 0, counting = 0, frames = 0;
renderer.setAnimationLoop(function (t) {
  for (var i = 0; i < cubes.length; i++) { cubes[i].rotation.x = t / 900 + i; cubes[i].rotation.y = t / 1300 + i; }
  renderer.render(scene, camera);
  var now = performance.now();
  if (!started) {
    started = now;
    mark('cubes-firstframe-' + (performance.timeOrigin + now - firstOrigin).toFixed(0));
    return;
  }
  if (!counting && now - started >= WARM_MS) { counting = now; frames = 0; mark('cubes-start'); return; }
  if (counting > 0 && ++frames && now - counting >= COUNT_MS) {
    mark('cubes-fps-' + (frames * 1000 / (now - counting)).toFixed(1));
    counting = -1;
  }
});
</script>
</body></html>
"""

# Appended to the sprite page (300 sprites, canvas 2D in both browsers) for the pacing scenario: the
# intervals between requestAnimationFrame timestamps over PACING_COUNT_S, and between the times the
# callbacks ran. Chromium stamps a frame with the display tick it belongs to, the page engine with the
# time its rendering update began, so only the second is read alike in both.
PACING_SCRIPT = r"""
<script>
(function () {
  var times = [], ran = [], begin = 0;
  function mark(ev) { fetch('/bench/mark?ev=' + ev, { cache: 'no-store', keepalive: true }).catch(function () {}); }
  function pct(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]; }
  function gapsOf(list) {
    var gaps = [];
    for (var i = 1; i < list.length; i++) gaps.push(list[i] - list[i - 1]);
    return gaps.sort(function (a, b) { return a - b; });
  }
  function longOf(gaps) { return gaps.filter(function (g) { return g > 25; }).length; }
  function step(t) {
    var now = performance.now();
    if (!begin) begin = t + @WARM_MS@;
    if (t >= begin) { times.push(t); ran.push(now); }
    if (t - begin < @COUNT_MS@) { requestAnimationFrame(step); return; }
    var gaps = gapsOf(times), ranGaps = gapsOf(ran);
    mark('pacing-p50-' + pct(gaps, 0.5).toFixed(1) + '-p95-' + pct(gaps, 0.95).toFixed(1) + '-p99-' +
         pct(gaps, 0.99).toFixed(1) + '-long-' + longOf(gaps) + '-frames-' + times.length +
         '-ranp95-' + pct(ranGaps, 0.95).toFixed(1) + '-ranp99-' + pct(ranGaps, 0.99).toFixed(1) +
         '-ranlong-' + longOf(ranGaps));
  }
  requestAnimationFrame(step);
})();
</script>
"""

# The key scenario's page: on each keydown, the time it arrived and the time of the next frame's
# callback (performance.timeOrigin + performance.now(), the wall clock the presser stamps with).
# Idle: nothing runs between keys; busy: the sprite page with 300 sprites runs beside.
KEY_SCRIPT = r"""
<script>
(function () {
  var n = 0;
  function mark(ev) { fetch('/bench/mark?ev=' + ev, { cache: 'no-store', keepalive: true }).catch(function () {}); }
  function wall() { return performance.timeOrigin + performance.now(); }
  window.addEventListener('keydown', function (e) {
    var down = wall(), i = n++;
    requestAnimationFrame(function () { mark('key-' + i + '-down-' + down.toFixed(2) + '-frame-' + wall().toFixed(2)); });
  }, true);
  window.addEventListener('load', function () { mark('keys-ready'); });
})();
</script>
"""
IDLE_KEY_PAGE = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Keys</title></head>"
                 "<body data-game=\"keys\" style=\"margin:0;background:#203040\">" + KEY_SCRIPT + "</body></html>\n")


def install_webgl_engine(cache):
    """three.js for the WebGL scenario; the path of its module."""
    return install_npm_package(cache, WEBGL_ENGINE_PACKAGE, WEBGL_ENGINE_FILE, "the WebGL scenario")


def build_key_press(tmp):
    exe = os.path.join(tmp, "key-press")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "x11", "xtst"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(ROOT, "bench", "key-press.c"), *flags], check=True)
    return exe


def sprite_page(count, extra=""):
    page = (SPRITE_PAGE.replace("@COUNT@", str(count)).replace("@WARM_MS@", str(int(SPRITE_WARM_S * 1000)))
            .replace("@COUNT_MS@", str(int(3600 * 1000))))   # the sprites' own count never ends here
    return page.replace("</body>", extra + "</body>")


def open_page(bench, cls, page):
    """Serves `page` as the first game and opens it in `cls`; the Run (to stop), or None."""
    with open(os.path.join(bench.portal, "games", f"{GAME}.html"), "w") as f:
        f.write(page)
    run = cls(bench, cls.name)
    bench.access.rewind_to_end()
    if cls is Chromium:
        run.spawn(run.argv(GAME_ADDRESS))
        return run
    run.start()
    _, t_load = bench.access.wait_mark("load")
    if t_load is None or run.open_game() is None:
        log(f"{cls.name}: no lobby or no lobby window (see {run.home})")
        run.stop()
        return None
    return run


def finish_run(bench, run):
    run.stop()
    if not bench.keep:
        shutil.rmtree(run.home, ignore_errors=True)


def measure_cubes(bench, cls):
    run = open_page(bench, cls, CUBES_PAGE.replace("@WARM_MS@", str(int(CUBES_WARM_S * 1000)))
                    .replace("@COUNT_MS@", str(int(CUBES_COUNT_S * 1000))))
    if not run:
        return None
    try:
        ev, _ = bench.access.wait_mark("cubes-(start|error)", 20)
        if ev == "cubes-error":   # no WebGL: the box loads the page again with it, a browser stays blank
            ev, _ = bench.access.wait_mark("cubes-start", 6)
        loads = sum(1 for e, _ in bench.access.marks() if e == "cubes-load")
        if ev != "cubes-start":
            return {"fps": 0.0, "first": float("nan"), "cpu": cpu_percent(run.sessions, 2.0), "loads": loads}
        cpu = cpu_percent(run.sessions, CUBES_COUNT_S - 0.5)
        fps, _ = bench.access.wait_mark(r"cubes-fps-[0-9.]+", CUBES_COUNT_S + 10)
        first, _ = bench.access.wait_mark(r"cubes-firstframe-[0-9]+", 1)
        if bench.shots:
            subprocess.run(["import", "-display", bench.display, "-window", "root",
                            os.path.join(bench.shots, f"cubes-{cls.name}-{bench.round}.png")], capture_output=True)
        return {"fps": float(fps.split("-")[2]) if fps else float("nan"),
                "first": float(first.split("-")[2]) if first else float("nan"), "cpu": cpu, "loads": loads}
    finally:
        finish_run(bench, run)


def measure_pacing(bench, cls, loaded):
    stress = None
    if loaded:
        stress = subprocess.Popen(["stress-ng", "--cpu", str(max(1, os.cpu_count() - 2)), "--quiet"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        script = (PACING_SCRIPT.replace("@WARM_MS@", str(int(PACING_WARM_S * 1000)))
                  .replace("@COUNT_MS@", str(int(PACING_COUNT_S * 1000))))
        run = open_page(bench, cls, sprite_page(300, script))
        if not run:
            return None
        try:
            ev, _ = bench.access.wait_mark(r"pacing-.*", PACING_WARM_S + PACING_COUNT_S + 20)
            if not ev:
                return None
            v = ev.split("-")
            return {"p50": float(v[2]), "p95": float(v[4]), "p99": float(v[6]), "long": float(v[8]),
                    "frames": float(v[10]), "ran_p95": float(v[12]), "ran_p99": float(v[14]),
                    "ran_long": float(v[16])}
        finally:
            finish_run(bench, run)
    finally:
        if stress:
            stop_session(stress.pid)


def measure_keys(bench, cls, busy, gap_s=KEY_GAP_S):
    page = sprite_page(300, KEY_SCRIPT) if busy else IDLE_KEY_PAGE
    run = open_page(bench, cls, page)
    if not run:
        return None
    try:
        ready, _ = bench.access.wait_mark("keys-ready", 20)
        if not ready:
            return None
        time.sleep(SPRITE_WARM_S if busy else 0.5)  # the page settles (the sprites are made)
        # The page's window has the focus (the game window is opened with a click, --app maps active).
        presser = subprocess.Popen([bench.key_press, "a"], env=dict(os.environ, DISPLAY=bench.display),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        sent = []
        for _ in range(KEY_PRESSES):
            presser.stdin.write("\n")
            presser.stdin.flush()
            sent.append(float(presser.stdout.readline()))
            time.sleep(gap_s)
        presser.stdin.close()
        presser.wait()
        bench.access.wait_mark(f"key-{KEY_PRESSES - 1}-.*", 5)
        down, frame = [], []
        for ev, _ in bench.access.marks():
            m = re.fullmatch(r"key-([0-9]+)-down-([0-9.]+)-frame-([0-9.]+)", ev)
            if m and int(m.group(1)) < len(sent):
                t = sent[int(m.group(1))]
                down.append(float(m.group(2)) - t)
                frame.append(float(m.group(3)) - t)
        if len(down) < KEY_PRESSES // 2:
            log(f"{cls.name}: only {len(down)} of {KEY_PRESSES} key presses reached the page")
            return None
        down_to_frame = [f - d for d, f in zip(down, frame)]
        # The spread tells a frame started on input (all near zero) from one waiting for a free-running
        # clock's next tick (spread evenly over one refresh interval).
        deciles = statistics.quantiles(down_to_frame, n=10)
        return {"down": statistics.median(down), "frame": statistics.median(frame),
                "down_to_frame": statistics.median(down_to_frame), "down_to_frame_p10": deciles[0],
                "down_to_frame_p90": deciles[-1], "keys": float(len(down))}
    finally:
        finish_run(bench, run)


PLAY_SCENARIOS = ("cubes", "pacing", "keys")


def play_cases(scenarios):
    """(scenario, case label, measuring function, variants) in the order they run."""
    cases = []
    if "cubes" in scenarios:
        cases.append(("cubes", "three.js, 300 lit cubes", measure_cubes, [Gamebox, GameboxWebGL, Chromium]))
    if "pacing" in scenarios:
        for loaded in (False, True):
            label = "under stress-ng --cpu %d" % max(1, os.cpu_count() - 2) if loaded else "unloaded"
            cases.append(("pacing", label, lambda b, c, l=loaded: measure_pacing(b, c, l), [Gamebox, Chromium]))
    if "keys" in scenarios:
        for label, busy, gap in (("idle page", False, KEY_GAP_S),
                                 ("idle page, presses %.1f s apart" % KEY_REST_GAP_S, False, KEY_REST_GAP_S),
                                 ("busy page (300 sprites)", True, KEY_GAP_S)):
            cases.append(("keys", label, lambda b, c, bz=busy, g=gap: measure_keys(b, c, bz, g), [Gamebox, Chromium]))
    return cases


def run_play(bench, runs, scenarios):
    """Rounds over the play cases, the variants alternating (one warm-up round); {(label, variant): [r]}."""
    cases = play_cases(scenarios)
    results = {(label, c.name): [] for _, label, _, variants in cases for c in variants}
    for rnd in range(runs + 1):
        bench.round = rnd
        for scenario, label, fn, variants in cases:
            order = variants[rnd % len(variants):] + variants[:rnd % len(variants)]
            for cls in order:
                bench.loads.append(os.getloadavg()[0])
                r = fn(bench, cls)
                tag = "warm-up" if rnd == 0 else f"run {rnd}"
                if r is None:
                    log(f"{tag} {scenario} {label} {cls.name}: failed")
                    continue
                log(f"{tag} {scenario} {label} {cls.name}: " + ", ".join(f"{k}={v:.1f}" for k, v in r.items()))
                if rnd > 0:
                    results[(label, cls.name)].append(r)
    return cases, results


PLAY_COLUMNS = {
    "cubes": [("fps", "fps", "{:.1f}"), ("first", "first frame, ms", "{:.0f}"), ("cpu", "CPU of the tree, %", "{:.0f}"),
              ("loads", "page loads", "{:.0f}")],
    "pacing": [("p50", "p50, ms", "{:.1f}"), ("p95", "p95, ms", "{:.1f}"), ("p99", "p99, ms", "{:.1f}"),
               ("long", "intervals over 25 ms", "{:.0f}"), ("frames", "frames per 10 s", "{:.0f}"),
               ("ran_p95", "callbacks run, p95, ms", "{:.1f}"), ("ran_p99", "callbacks run, p99, ms", "{:.1f}"),
               ("ran_long", "callbacks run, intervals over 25 ms", "{:.0f}")],
    "keys": [("down", "key → keydown, ms", "{:.1f}"), ("frame", "key → next frame, ms", "{:.1f}"),
             ("down_to_frame", "keydown → next frame, ms", "{:.1f}"),
             ("down_to_frame_p10", "keydown → next frame, 10th percentile, ms", "{:.1f}"),
             ("down_to_frame_p90", "keydown → next frame, 90th percentile, ms", "{:.1f}"), ("keys", "presses seen", "{:.0f}")],
}


def play_tables(cases, results):
    lines = []
    for scenario, label, _, variants in cases:
        lines += ["", f"**{scenario}, {label}:**", "",
                  "| measure | " + " | ".join(f"{c.name} median (min–max)" for c in variants) + " |",
                  "|" + "---|" * (len(variants) + 1)]
        for key, name, fmt in PLAY_COLUMNS[scenario]:
            cells = []
            for c in variants:
                s = summary([r[key] for r in results[(label, c.name)]])
                cells.append("–" if s is None else f"{fmt.format(s[0])} ({fmt.format(s[1])}–{fmt.format(s[2])})")
            lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return lines


def toolkit_module(exe):
    """The toolkit module the Linux program loads, built beside it."""
    return os.path.join(os.path.dirname(exe), "gamebox-toolkit.so")


def stripped_size(path, strip):
    if not path or not os.path.exists(path) or not shutil.which(strip):
        return None
    with tempfile.TemporaryDirectory() as d:
        copy = os.path.join(d, "copy")
        shutil.copy2(path, copy)
        subprocess.run([strip, "-s", copy], check=True)
        return os.path.getsize(copy)


def installed_kib(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Installed-Size}", package], capture_output=True, text=True)
    return int(out.stdout) if out.returncode == 0 and out.stdout.strip().isdigit() else None


# ---- the whole benchmark -------------------------------------------------------------------

class Bench:
    def __init__(self, args):
        self.exe = os.path.abspath(args.exe)
        self.windows_exe = args.windows_exe
        self.display = f":{args.display}"
        self.key = "TestKey123"
        self.keep = args.keep
        self.tmp = tempfile.mkdtemp(prefix="gamebox-bench.")
        self.shots = os.path.join(self.tmp, "shots") if args.keep else None
        if self.shots:
            os.makedirs(self.shots)
        self.services = []
        self.round = 0
        self.engine = None  # the game engine's script, when the sprite scenario runs
        self.webgl_engine = None  # three.js, when the WebGL-only scenario runs
        self.key_press = None     # bench/key-press.c built, when the key scenario runs
        self.cpus = None    # the CPUs every variant is pinned to (taskset -c), or None for all
        self.bus_address = None
        self.far_lookup = None
        self.watch = None
        self.loads = []     # the 1-minute load average at each measured start
        self.before_exe = os.path.abspath(args.before_exe) if getattr(args, "before_exe", None) else None

    def set_sprite_count(self, count):
        """The portal copy's first game becomes the sprite page with `count` sprites."""
        page = (SPRITE_PAGE.replace("@COUNT@", str(count)).replace("@WARM_MS@", str(int(SPRITE_WARM_S * 1000)))
                .replace("@COUNT_MS@", str(int(SPRITE_COUNT_S * 1000))))
        with open(os.path.join(self.portal, "games", f"{GAME}.html"), "w") as f:
            f.write(page)

    def service(self, argv, env=None, out=None):
        p = subprocess.Popen(argv, env=env, stdout=out or subprocess.DEVNULL, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.services.append(p)
        return p

    def start_services(self):
        n = self.display[1:]
        if subprocess.run(["xdpyinfo", "-display", self.display], capture_output=True).returncode == 0:
            sys.exit(f"bench: display {self.display} is already in use")
        self.service(["Xvfb", self.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"])
        if not wait_until(lambda: subprocess.run(["xdpyinfo", "-display", self.display],
                                                 capture_output=True).returncode == 0, 10):
            sys.exit("bench: Xvfb did not start")
        env = dict(os.environ, DISPLAY=self.display, HOME=self.tmp)
        # One private session bus for every variant alike: a desktop always has one.
        bus = self.service(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                            f"--address=unix:path={self.tmp}/session-bus"], out=subprocess.PIPE)
        self.bus_address = bus.stdout.readline().decode().strip()
        if not self.bus_address:
            sys.exit("bench: the session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.service(["openbox", "--sm-disable"], env)
        wait_until(lambda: b"window id" in subprocess.run(["xprop", "-display", self.display, "-root",
                                                           "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout, 10)
        # The bench's own copy of the portal: the same server and pages, plus the frame counter.
        portal = os.path.join(self.tmp, "demo-portal")
        shutil.copytree(os.path.join(ROOT, "tools", "demo-portal"), portal)
        with open(os.path.join(portal, "games", "game.js"), "a") as f:
            f.write(FPS_SCRIPT)
        if self.engine:
            shutil.copy2(self.engine, os.path.join(portal, "games", "sprite-engine.js"))
        if self.webgl_engine:
            shutil.copy2(self.webgl_engine, os.path.join(portal, "games", "webgl-engine.js"))
        self.portal = portal
        self.access_path = os.path.join(self.tmp, "portal-access.log")
        open(self.access_path, "w").close()
        out_path = os.path.join(self.tmp, "portal.log")
        with open(out_path, "wb") as out:
            self.service([sys.executable, os.path.join(portal, "server.py"), "--port", "0", "--log",
                          self.access_path, "--signing-key", self.key], out=out)

        def port():
            with open(out_path) as f:
                m = re.match(r"PORT (\d+)", f.readline())
            return m and int(m.group(1))
        if not wait_until(port, 10):
            sys.exit("bench: the portal did not start")
        self.port = port()
        self.access = AccessLog(self.access_path)
        self.far_lookup = FarLookup(self.port, LOOKUP_DELAY_S)
        try:
            self.watch = WindowWatch(build_watch(self.tmp), self.display)
            self.services.append(self.watch.process)
        except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
            log(f"no window watcher, so no splash times ({e})")

    def stop_services(self):
        if self.far_lookup:
            self.far_lookup.close()
        for p in reversed(self.services):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if not self.keep:
            shutil.rmtree(self.tmp, ignore_errors=True)
        else:
            log(f"kept {self.tmp}")


def wait_until(cond, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if cond():
                return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


METRICS = [
    # key, label, unit, format
    ("start_lookup", "start-up → site lookup answered", "ms", "{:.0f}"),
    ("start_request", "start-up → lobby page answered", "ms", "{:.0f}"),
    ("start_load", "start-up → lobby onload", "ms", "{:.0f}"),
    ("start_ff", "start-up → lobby first frame", "ms", "{:.0f}"),
    ("splash_shown", "splash on screen (mapped → unmapped)", "ms", "{:.0f}"),
    ("sleep_request", "sleep end (splash unmapped) → lobby page answered", "ms", "{:.0f}"),
    ("handoff_load", "hand-off → game onload", "ms", "{:.0f}"),
    ("handoff_ff", "hand-off → game first frame", "ms", "{:.0f}"),
    ("pss_lobby", "PSS, lobby alone", "MiB", "{:.0f}"),
    ("pss_game", "PSS, game open", "MiB", "{:.0f}"),
    ("uss_game", "USS (private), game open", "MiB", "{:.0f}"),
    ("cpu_lobby", "CPU, idle lobby (3 s)", "%", "{:.1f}"),
    ("cpu_game", "CPU, idle game (3 s)", "%", "{:.1f}"),
    ("fps_game", "game page frame rate", "fps", "{:.0f}"),
    ("procs", "processes, game open", "", "{:.0f}"),
]


def summary(values):
    values = [v for v in values if v == v]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def table(results, runs):
    names = [c.name for c in VARIANTS]
    results = {n: [{k: r.get(k, float("nan")) for k, *_ in METRICS} for r in results[n]] for n in names}
    lines = []
    head = "| measure | " + " | ".join(f"{n} median (min–max)" for n in names) + \
           " | gamebox / chromium | gamebox / surf-nodmabuf |"
    lines.append(head)
    lines.append("|" + "---|" * (len(names) + 3))
    for key, label, unit, fmt in METRICS:
        cells, medians = [], {}
        for n in names:
            s = summary([r[key] for r in results[n]])
            if s is None:
                cells.append("–")
                continue
            medians[n] = s[0]
            cells.append(f"{fmt.format(s[0])} ({fmt.format(s[1])}–{fmt.format(s[2])})")
        ratios = []
        for other in ("chromium", "surf-nodmabuf"):
            a, b = medians.get("gamebox"), medians.get(other)
            ratios.append(f"{a / b:.2f}" if a is not None and b else "–")
        lines.append(f"| {label}{' (' + unit + ')' if unit else ''} | " + " | ".join(cells) +
                     " | " + " | ".join(ratios) + " |")
    counts = ", ".join(f"{n}: {len(results[n])}" for n in names)
    lines.append("")
    lines.append(f"Runs kept per variant (after one warm-up round, {runs} asked): {counts}.")
    return lines, {n: {k: summary([r[k] for r in results[n]]) for k, *_ in METRICS} for n in names}


def goals(med, sizes):
    def m(n, k):
        s = med.get(n, {}).get(k)
        return s[0] if s else None

    def check(ok, text):
        return f"| {text} | {'met' if ok else 'MISSED' if ok is not None else 'not measured'} |"
    out = ["| goal | result |", "|---|---|"]
    g, c = m("gamebox", "start_ff"), m("chromium", "start_ff")
    out.append(check(None if g is None or c is None else g <= 0.7 * c,
                     f"start-up to first frame − splash ≤ 0.7 × chromium: {fmt_ms(g)} vs 0.7 × {fmt_ms(c)}"
                     + (f" ({g / c:.2f})" if g is not None and c else "")))
    g = m("gamebox-lookup100", "start_lookup")
    out.append(check(None if g is None else g <= 160,
                     f"with a lookup answered after {LOOKUP_DELAY_S * 1000:.0f} ms: start-up to lookup answered "
                     f"≤ 160 ms: {fmt_ms(g)}"))
    g = m("gamebox", "sleep_request")
    out.append(check(None if g is None else g <= 60, f"sleep end to lobby page answered ≤ 60 ms: {fmt_ms(g)}"))
    g = m("gamebox", "splash_shown")
    out.append(check(None if g is None else g <= 1050, f"splash on screen ≤ 1050 ms: {fmt_ms(g)}"))
    g, c = m("gamebox", "handoff_ff"), m("chromium", "handoff_ff")
    out.append(check(None if g is None or c is None else g <= c,
                     f"hand-off to first frame ≤ chromium's second window: {fmt_ms(g)} vs {fmt_ms(c)}"))
    g, c = m("gamebox", "pss_game"), m("chromium", "pss_game")
    out.append(check(None if g is None or c is None else g <= 0.8 * c,
                     f"PSS with a game open ≤ 0.8 × chromium: {fmt_mib(g)} vs 0.8 × {fmt_mib(c)}"))
    for variant in ("surf", "surf-nodmabuf"):
        s = m(variant, "pss_game")
        out.append(check(None if g is None or s is None else g <= s,
                         f"PSS with a game open ≤ two {variant} instances: {fmt_mib(g)} vs {fmt_mib(s)}"))
    g = m("gamebox", "cpu_lobby")
    out.append(check(None if g is None else g <= 5.0, f"idle CPU on the lobby ≤ 5 %: {g:.1f} %" if g is not None
                     else "idle CPU on the lobby ≤ 5 %"))
    w = sizes.get("windows")
    out.append(check(None if w is None else w <= 2 * 1024 * 1024, f"Windows exe ≤ 2 MB: {fmt_size(w)}"))
    lx = sizes.get("linux")
    out.append(check(None if lx is None else lx <= 1024 * 1024, f"Linux program ≤ 1 MB stripped: {fmt_size(lx)}"))
    return out


def fmt_ms(v):
    return "–" if v is None else f"{v:.0f} ms"


def fmt_mib(v):
    return "–" if v is None else f"{v:.0f} MiB"


def fmt_size(v):
    return "not built" if v is None else f"{v / 1024 / 1024:.2f} MiB ({v} bytes)"


def machine():
    mem_kib = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                mem_kib = int(line.split()[1])
    cpu = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} CPUs ({cpu}), {mem_kib / 1024 / 1024:.1f} GiB memory, {platform.platform()}"


def versions():
    out = []
    for pkg in ("chromium", "surf", "libwebkit2gtk-4.1-0"):
        v = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True, text=True).stdout
        out.append(f"{pkg} {v or '?'}")
    return ", ".join(out)


def core_setting(text):
    """('all cores' or 'pinned to N cores (CPUs a,b)', the taskset list or None) for one --cores entry."""
    text = text.strip()
    if text == "all":
        return f"all {os.cpu_count()} cores", None
    if not text.isdigit() or int(text) < 1:
        sys.exit(f"bench: --cores takes 'all' or a number of CPUs, not {text!r}")
    allowed = sorted(os.sched_getaffinity(0))
    if int(text) > len(allowed):
        sys.exit(f"bench: only {len(allowed)} CPUs to pin to")
    cpus = ",".join(str(c) for c in allowed[-int(text):])
    return f"pinned to {text} cores (taskset -c {cpus})", cpus


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", required=True, help="the Linux program (build/gamebox.exe)")
    ap.add_argument("--windows-exe", help="the Windows program, for its stripped size")
    ap.add_argument("--before-exe", help="an earlier build of the Linux program, measured alongside as gamebox-before")
    ap.add_argument("--runs", type=int, default=5, help="measured runs per variant (after one warm-up)")
    ap.add_argument("--sprite-runs", type=int, default=3,
                    help="measured runs per variant and sprite count in the sprite scenario (after one warm-up)")
    ap.add_argument("--display", type=int, default=66)
    ap.add_argument("--keep", action="store_true", help="keep the temp folder, with screenshots of every run")
    ap.add_argument("--out", help="also write the report (markdown) to this file")
    ap.add_argument("--probe", action="store_true",
                    help="instead: start-up orders of a bare web view (bench/startup-probe.c), lobby only")
    ap.add_argument("--sprites", action="store_true", help="only the sprite scenario (a game engine from npm)")
    ap.add_argument("--no-sprites", action="store_true", help="without the sprite scenario")
    ap.add_argument("--play", nargs="?", const=",".join(PLAY_SCENARIOS),
                    help="instead: the play scenarios (cubes: a WebGL-only engine from npm; pacing: frame "
                         "intervals, unloaded and under stress-ng; keys: key to keydown and to the next frame), "
                         "all or those listed (comma-separated)")
    ap.add_argument("--play-runs", type=int, default=3, help="measured runs per play case and variant")
    ap.add_argument("--cores", default="all",
                    help="comma-separated: 'all', or N to pin every variant to N CPUs with taskset "
                         "(e.g. all,2: both, alternating within each round)")
    args = ap.parse_args()
    settings = [core_setting(c) for c in args.cores.split(",")]
    if args.probe:
        return probe_main(args)
    if args.play:
        return play_main(args)

    bench = Bench(args)
    if bench.before_exe:
        if not os.access(bench.before_exe, os.X_OK):
            sys.exit(f"bench: no program at {bench.before_exe}")
        VARIANTS.insert(1, GameboxBefore)
    if not args.no_sprites:
        bench.engine = install_engine(os.path.join(ROOT, ".cache", "bench-engine"))
    results = {label: {c.name: [] for c in VARIANTS} for label, _ in settings}
    sprite_results = None
    started = time.time()
    try:
        bench.start_services()
        for rnd in range(0 if args.sprites else args.runs + 1):
            bench.round = rnd
            order = VARIANTS[rnd % len(VARIANTS):] + VARIANTS[:rnd % len(VARIANTS)]
            for label, cpus in settings:
                bench.cpus = cpus
                for cls in order:
                    r = measure(bench, cls)
                    tag = ("warm-up" if rnd == 0 else f"run {rnd}") + (f" ({label})" if len(settings) > 1 else "")
                    if r is None:
                        log(f"{tag} {cls.name}: failed")
                        continue
                    log(f"{tag} {cls.name}: " + ", ".join(f"{k}={v:.0f}" for k, v in r.items()))
                    if rnd > 0:
                        results[label][cls.name].append(r)
        bench.cpus = settings[0][1]
        if bench.engine:
            sprite_results = run_sprites(bench, args.sprite_runs)
    finally:
        bench.stop_services()

    loads = summary(bench.loads)
    report = [
        f"Run {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC on {machine()}; "
        f"{versions()}; virtual screen (Xvfb, software rendering), openbox, a private session bus. "
        f"The benchmark took {(time.time() - started) / 60:.1f} min"
        + (f"; load average (1 min) at the measured starts {loads[0]:.1f} ({loads[1]:.1f}–{loads[2]:.1f})."
           if loads else "."),
    ]
    if not args.sprites:
        # The Linux program is the program and its toolkit module beside it.
        linux_parts = [stripped_size(path, "strip") for path in (args.exe, toolkit_module(args.exe))]
        sizes = {"linux": None if linux_parts[0] is None else linux_parts[0] + (linux_parts[1] or 0),
                 "windows": stripped_size(args.windows_exe, "x86_64-w64-mingw32-strip")}
        for label, _ in settings:
            rows, med = table(results[label], args.runs)
            report += [
                "",
                f"**{label}:**",
                "",
                *rows,
                "",
                f"Goals ({label}, medians of this run):",
                "",
                *goals(med, sizes),
            ]
        report += [
            "",
            "Start-up times of gamebox have its fixed 1000 ms splash taken off. gamebox-lookup100 is gamebox "
            f"with its site lookup answered {LOOKUP_DELAY_S * 1000:.0f} ms after the request arrives (the lookup "
            "answered: when that service sent the reply), measured up to the lobby's first frame; chromium and "
            "surf make no lookup, and every variant's lobby page comes over loopback. The splash is on screen "
            "from its map to its unmap (X events); its unmap stands for the end of the sleep. surf runs with "
            "WebKit's default (DMA-BUF) renderer, surf-nodmabuf with WEBKIT_DISABLE_DMABUF_RENDERER=1 (gamebox "
            "sets that itself). For gamebox and chromium the game-open figures cover one process tree "
            "(lobby + game window); for surf they are two surf instances."
            + (" gamebox-before is the build given with --before-exe, measured as gamebox." if bench.before_exe
               else ""),
            "",
            "Sizes:",
            "",
            "| program | size |",
            "|---|---|",
            f"| gamebox, Linux, stripped (program and toolkit module) | {fmt_size(sizes['linux'])} |",
            f"| gamebox, Windows exe, stripped | {fmt_size(sizes['windows'])} |",
        ]
        for pkg in ("surf", "chromium", "chromium-common"):
            kib = installed_kib(pkg)
            if kib is not None:
                report.append(f"| {pkg} (Debian Installed-Size) | {kib / 1024:.1f} MiB |")
    if sprite_results is not None:
        rows, sprite_goals = sprite_table(sprite_results, args.sprite_runs)
        report += [
            "",
            f"Sprites ({ENGINE_PACKAGE} from npm, Phaser.AUTO, N bouncing sprites on an 800 × 600 canvas; "
            f"frames counted over {SPRITE_COUNT_S:.0f} s after {SPRITE_WARM_S} s, CPU of the process tree over "
            f"the same time; the engine's step: its update and draw calls per frame as the page times them "
            f"(Phaser's prestep to postrender); medians (min–max)). gamebox: GameWebGL unset (auto); gamebox-webgl: "
            "GAMEBOX_GAME_WEBGL=on, the game window as it was before it looked at the renderer; "
            "chromium: --app on the game page.",
            "",
            *rows,
            "",
            *sprite_goals,
        ]
    text = "\n".join(report) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)


def play_main(args):
    scenarios = [p for p in args.play.split(",") if p]
    unknown = [p for p in scenarios if p not in PLAY_SCENARIOS]
    if unknown:
        sys.exit(f"bench: no play scenario {', '.join(unknown)} (there are {', '.join(PLAY_SCENARIOS)})")
    bench = Bench(args)
    cache = os.path.join(ROOT, ".cache", "bench-engine")
    if "pacing" in scenarios or "keys" in scenarios:
        bench.engine = install_engine(cache)
    if "cubes" in scenarios:
        bench.webgl_engine = install_webgl_engine(cache)
    if "pacing" in scenarios and not shutil.which("stress-ng"):
        sys.exit("bench: the pacing scenario needs stress-ng (tools/install-deps bench)")
    started = time.time()
    try:
        bench.start_services()
        if "keys" in scenarios:
            bench.key_press = build_key_press(bench.tmp)
        cases, results = run_play(bench, args.play_runs, scenarios)
    finally:
        bench.stop_services()
    loads = summary(bench.loads)
    report = [
        f"Run {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC on {machine()}; {versions()}; "
        f"virtual screen (Xvfb, software rendering), openbox. {args.play_runs} measured runs per case and "
        f"variant after one warm-up, the variants' order turning each round; "
        f"{(time.time() - started) / 60:.1f} min"
        + (f"; load average (1 min) at the measured starts {loads[0]:.1f} ({loads[1]:.1f}–{loads[2]:.1f})."
           if loads else "."),
        "",
        f"cubes: {WEBGL_ENGINE_PACKAGE} from npm, 300 lit cubes (MeshStandardMaterial, one directional light) on "
        f"an 800 × 600 canvas, no canvas path; fps over {CUBES_COUNT_S:.0f} s after {CUBES_WARM_S} s; first "
        "frame from the start of the page's first load (a reload included) to its first frame's callback; CPU "
        "of the process tree over the counted time. gamebox: GameWebGL unset (auto); gamebox-webgl: "
        "GAMEBOX_GAME_WEBGL=on; chromium: --app --disable-gpu on the game page. "
        f"pacing: the sprite page ({ENGINE_PACKAGE}, 300 sprites, canvas 2D in both), intervals between "
        f"requestAnimationFrame timestamps over {PACING_COUNT_S:.0f} s after {PACING_WARM_S} s, and between "
        "the times the callbacks ran (performance.now() on entry). "
        f"keys: {KEY_PRESSES} XTEST presses of a letter key {KEY_GAP_S * 1000:.0f} ms apart (or as the case "
        "says), the wall clock "
        "taken just before each, against the page's performance.timeOrigin + performance.now() at keydown and "
        "at the next requestAnimationFrame callback; medians per run.",
        *play_tables(cases, results),
    ]
    text = "\n".join(report) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)


def probe_main(args):
    bench = Bench(args)
    variants = [probe_class(m) for m in PROBE_MODES]
    results = {c.name: [] for c in variants}
    try:
        Probe.exe = build_probe(bench.tmp)
        bench.start_services()
        for rnd in range(args.runs + 1):
            for cls in variants[rnd % len(variants):] + variants[:rnd % len(variants)]:
                r = measure(bench, cls)
                if r is None:
                    continue
                log(f"{'warm-up' if rnd == 0 else f'run {rnd}'} {cls.name}: " +
                    ", ".join(f"{k}={v:.0f}" for k, v in r.items()))
                if rnd > 0:
                    results[cls.name].append(r)
    finally:
        bench.stop_services()
    lines = ["| probe mode | start → page answered (ms) | start → onload (ms) | start → first frame (ms) | second window → first frame (ms) "
             "| PSS one window (MiB) | PSS two windows (MiB) |", "|---|---|---|---|---|---|---|"]
    for cls in variants:
        cells = []
        for key, fmt in (("start_request", "{:.0f}"), ("start_load", "{:.0f}"), ("start_ff", "{:.0f}"), ("handoff_ff", "{:.0f}"),
                         ("pss_lobby", "{:.0f}"), ("pss_game", "{:.0f}")):
            s = summary([r[key] for r in results[cls.name]])
            cells.append("–" if s is None else f"{fmt.format(s[0])} ({fmt.format(s[1])}–{fmt.format(s[2])})")
        lines.append(f"| {cls.mode} | " + " | ".join(cells) + " |")
    text = "\n".join(lines) + "\n\nMedians (min–max); the modes with a 1000 ms block have it taken off.\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
