#!/usr/bin/env python3
"""End-to-end test of the GTK window backend under Xvfb, openbox and trayer.

Drives tests/probes/gtk_windows (the window rules over real GTK windows) as a person
would, with xdotool, and checks what the X server shows: geometry against the
templates, pixels of the pictures, the tray icon, hotkeys, message boxes.

Usage: gtk_windows_test.py PATH/TO/gtk_windows_probe [--keep]
Screenshots go to a fresh folder under /tmp (printed at the end); --keep keeps it.
"""

import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from e2e_wait import poll

DISPLAY = ":57"
SCREEN = (1280, 1024)
TIMEOUT = 10.0  # seconds for any one awaited condition

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, what, timeout=TIMEOUT, interval=0.05):
    """Polls predicate until it gives a true value, for at most `timeout` seconds."""
    return poll(predicate, what, timeout, interval)


def run(*args, check_rc=True):
    out = subprocess.run(args, capture_output=True, text=True, env=ENV)
    if check_rc and out.returncode != 0:
        raise RuntimeError(" ".join(args) + ": " + out.stderr.strip())
    return out.stdout


class Probe:
    """The probe program: one command per line in, one event per line out."""

    def __init__(self, path, name):
        self.name = name
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(WORK, name + ".stderr"), "w"),
                                     text=True, env=ENV, bufsize=1)
        self.lines = []
        self.cursor = 0  # lines before it have been consumed by expect()
        self.incoming = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.expect(r"^ready$")

    def _read(self):
        for line in self.proc.stdout:
            self.incoming.put(line.rstrip("\n"))
        self.incoming.put(None)

    def _drain(self, timeout):
        try:
            line = self.incoming.get(timeout=timeout)
        except queue.Empty:
            return False
        if line is None:
            self.incoming.put(None)
            return False
        self.lines.append(line)
        return True

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def expect(self, pattern, timeout=TIMEOUT):
        """The first line from the cursor on that matches; moves the cursor past it."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            for i in range(self.cursor, len(self.lines)):
                m = regex.search(self.lines[i])
                if m:
                    self.cursor = i + 1
                    return m
            left = deadline - time.monotonic()
            if left <= 0 or (not self._drain(left) and self.proc.poll() is not None and self.incoming.empty()):
                raise TimeoutError("%s: no line matching %r; got %r" % (self.name, pattern, self.lines[-8:]))

    def command(self, command, timeout=TIMEOUT):
        """Sends a command and waits for its acknowledgement; returns the lines it produced."""
        start = self.mark()
        self.send(command)
        self.expect("^ok " + re.escape(command) + "$", timeout)
        produced = self.lines[start:self.cursor]
        self.cursor = start  # what the command printed can still be expected
        return produced

    def since(self, mark):
        """Every line that has arrived from `mark` on."""
        self.mark()
        return self.lines[mark:]

    def mark(self):
        # Everything that has arrived so far.
        while self._drain(0):
            pass
        return len(self.lines)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# ---- X helpers ----

def client_geometry(window):
    out = run("xwininfo", "-id", str(window))
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"), \
        re.search(r"Map State:\s+(\w+)", out).group(1)


def frame_extents(window):
    out = run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check_rc=False)
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)


def outer_rect(window):
    """The outer rectangle, frame included, as the platform's GetWindowRect gives it."""
    x, y, w, h, _ = client_geometry(window)
    left, right, top, bottom = frame_extents(window)
    return (x - left, y - top, w + left + right, h + top + bottom)


def xprop(window, prop):
    return run("xprop", "-id", str(window), prop, check_rc=False)


def search(*args):
    out = subprocess.run(["xdotool", "search"] + list(args), capture_output=True, text=True, env=ENV).stdout
    return [int(w) for w in out.split()]


def window_of(handle_hex):
    return int(handle_hex, 16)


def mapped(window):
    return client_geometry(window)[4] == "IsViewable"


def shot(name):
    path = os.path.join(SHOTS, name + ".png")
    run("import", "-window", "root", path)
    return path


def pixels(path, x, y, w, h):
    """The RGB pixels of a rectangle of a screenshot, row by row."""
    raw = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, env=ENV).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def pixel(x, y):
    return pixels(shot("probe-pixel"), x, y, 1, 1)[0]


def wait_pixel(x, y, colour, what):
    try:
        wait_for(lambda: pixel(x, y) == colour, what, timeout=5)
        return check(True, what)
    except TimeoutError:
        return check(False, "%s (pixel is %s)" % (what, pixel(x, y)))


def near(a, b, tolerance=60):
    return sum(abs(p - q) for p, q in zip(a, b)) <= tolerance


def closest_text_colour(path, rect, candidates, background):
    """Which candidate colour the text of a link shows: the one most pixels lie near."""
    counts = {name: 0 for name in candidates}
    for p in pixels(path, *rect):
        if near(p, background, 30):
            continue
        best = min(candidates, key=lambda n: sum(abs(a - b) for a, b in zip(p, candidates[n])))
        if near(p, candidates[best], 90):
            counts[best] += 1
    return max(counts, key=counts.get) if any(counts.values()) else None


# ---- The session ----

def start_session(procs):
    """Starts the X server, the window manager and the tray host, each added to `procs`."""
    os.makedirs(os.path.join(WORK, "home"))
    for d in ("runtime", "cache", "config", "data"):
        os.makedirs(os.path.join(WORK, "xdg-" + d), mode=0o700)
    ENV.update({
        "DISPLAY": DISPLAY, "HOME": os.path.join(WORK, "home"),
        "XDG_RUNTIME_DIR": os.path.join(WORK, "xdg-runtime"), "XDG_CACHE_HOME": os.path.join(WORK, "xdg-cache"),
        "XDG_CONFIG_HOME": os.path.join(WORK, "xdg-config"), "XDG_DATA_HOME": os.path.join(WORK, "xdg-data"),
        "WEBKIT_DISABLE_DMABUF_RENDERER": "1", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
    })
    ENV.pop("XDG_CURRENT_DESKTOP", None)
    ENV.pop("WAYLAND_DISPLAY", None)
    log = lambda name: open(os.path.join(WORK, name + ".log"), "w")
    procs.append(subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                                  stdout=log("xvfb"), stderr=subprocess.STDOUT, env=ENV))
    wait_for(lambda: subprocess.run(["xdpyinfo"], capture_output=True, env=ENV).returncode == 0, "Xvfb")
    procs.append(subprocess.Popen(["openbox"], stdout=log("openbox"), stderr=subprocess.STDOUT, env=ENV))
    wait_for(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_rc=False), "openbox")
    # The tray host must be a managed window; one that raced the window manager's
    # start is started again (a bounded number of times).
    for attempt in range(3):
        trayer = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                   "--width", "120", "--heighttype", "pixel", "--height", "32"],
                                  stdout=log("trayer"), stderr=subprocess.STDOUT, env=ENV)
        procs.append(trayer)
        try:
            wait_for(lambda: any(managed(w) for w in search("--onlyvisible", "--class", "trayer")), "trayer", 4)
            return
        except TimeoutError:
            trayer.terminate()
            trayer.wait()
            procs.remove(trayer)
    raise TimeoutError("trayer never became a managed window")


def close_only_frame(window, what):
    """Checks that the window manager offers moving and closing the window, nothing to minimise or maximise."""
    actions = xprop(window, "_NET_WM_ALLOWED_ACTIONS")
    check("_NET_WM_ACTION_CLOSE" in actions and "_NET_WM_ACTION_MOVE" in actions, what + " can be moved and closed")
    check("MAXIMIZE" not in actions and "_NET_WM_ACTION_MINIMIZE" not in actions and "RESIZE" not in actions,
          what + " offers no maximise, minimise or resize: " + actions.split("=")[-1].strip())
    # Openbox keeps a disabled maximise button beside a minimise button: it frames a
    # toolbar window with a close button alone.
    check("_NET_WM_WINDOW_TYPE_TOOLBAR" in xprop(window, "_NET_WM_WINDOW_TYPE"),
          what + " is framed as a toolbar under openbox")


def managed(window):
    return ("0x%x" % window) in run("xprop", "-root", "_NET_CLIENT_LIST", check_rc=False)


def test_lobby(p):
    p.command("screen")
    p.expect(r"^screen 1280 1024$")
    mark = p.mark()
    p.command("load lobby")
    p.expect(r"^loaded lobby$")
    events = [l for l in p.since(mark) if l.split()[0] in ("created", "position", "size", "shown")]
    check(events == ["created lobby", "position lobby 234 210 811 604", "size lobby 234 210 811 604", "shown lobby"],
          "lobby load raises created, position, size, shown in order: %s" % events)
    p.command("handle lobby")
    lobby = window_of(p.expect(r"^handle lobby (0x[0-9a-f]+)$").group(1))
    wait_for(lambda: mapped(lobby), "lobby mapped")
    check(outer_rect(lobby) == (234, 210, 811, 604), "lobby centred at its template size: %s" % (outer_rect(lobby),))
    check(frame_extents(lobby) == (0, 0, 0, 0), "lobby has no frame")
    path = shot("lobby")
    L, T = 234, 210
    at = lambda x, y: pixels(path, L + x, T + y, 1, 1)[0]
    check(at(10, 0) == (90, 185, 230), "图片框4: the 2-pixel line at the top left")
    check(at(10, 1) == (90, 185, 230) and at(10, 2) != (90, 185, 230), "图片框4 is two rows high")
    check(at(10, 590) == (83, 183, 229), "图片框2: the bottom bar")
    check(at(776, 1) == (88, 183, 229), "关闭按钮 shows its sky-blue normal picture")
    check(at(738, 1) == (88, 183, 229), "最小化按钮 shows its sky-blue normal picture")
    check(at(716, 586) == (88, 183, 229), "刷新按钮 lies over the bottom bar")
    corner = pixels(path, L + 580, T + 20, 150, 30)
    check(sum(1 for c in corner if near(c, (88, 183, 229), 90)) > len(corner) // 2, "图片框3: the sky-blue corner")
    strip = pixels(path, L + 160, T + 2, 400, 15)
    check(sum(1 for c in strip if near(c, (88, 183, 229), 90)) > len(strip) // 2, "图片框1: the strip")
    check(not near(at(60, 10), (88, 183, 229), 90), "the page shows through in the top-left corner")
    return lobby


def test_picture_button(p):
    L, T = 234, 210
    cx, cy = L + 775 + 15, T + 9
    run("xdotool", "mousemove", str(cx), str(cy))
    wait_pixel(L + 776, T + 1, (88, 103, 229), "关闭按钮 hover: blue-violet")
    run("xdotool", "mousedown", "1")
    wait_pixel(L + 776, T + 1, (229, 92, 88), "关闭按钮 pressed: red")
    shot("close-pressed")
    run("xdotool", "mousemove", str(L + 400), str(T + 300))
    wait_pixel(L + 776, T + 1, (88, 183, 229), "关闭按钮 held, pointer out: sky blue")
    run("xdotool", "mousemove", str(cx), str(cy))
    wait_pixel(L + 776, T + 1, (229, 92, 88), "关闭按钮 held, pointer back in: red")
    run("xdotool", "mousemove", str(L + 400), str(T + 300))
    wait_pixel(L + 776, T + 1, (88, 183, 229), "关闭按钮 pointer out again")
    mark = p.mark()
    run("xdotool", "mouseup", "1")
    # A click inside follows: a release outside must not have produced one before it.
    run("xdotool", "mousemove", str(cx), str(cy), "click", "1")
    p.expect(r"^click lobby 关闭按钮$")
    clicks = [l for l in p.since(mark) if l.startswith("click")]
    check(clicks == ["click lobby 关闭按钮"], "release outside raises nothing, press+release inside clicks once: %s" % clicks)
    # The refresh button has only its normal picture.
    run("xdotool", "mousemove", str(L + 714 + 3), str(T + 584 + 3))
    run("xdotool", "mousedown", "1")
    run("xdotool", "mousemove", str(L + 714 + 6), str(T + 584 + 5))
    check(all(pixel(L + 716, T + 586) == (88, 183, 229) for _ in range(3)), "刷新按钮 pressed keeps its only picture")
    run("xdotool", "mouseup", "1")
    p.expect(r"^click lobby 刷新按钮$")


def test_hyperlink(p):
    L, T = 234, 210
    rect = (L + 48, T + 583 + 1, 184, 20)
    colours = {"normal": (0, 0, 255), "hover": (49, 106, 197), "opened": (128, 0, 0)}
    background = (88, 183, 229)
    p.command("link lobby 超级链接框2 http://example.com/")
    p.command("opens no")
    away = (L + 400, T + 300)
    run("xdotool", "mousemove", *map(str, away))
    colour = lambda: closest_text_colour(shot("link"), rect, colours, background)

    def check_colour_becomes(name, what):
        """A check that the link turns to the colour `name` within 5 s; a failure names the colour seen."""
        try:
            wait_for(lambda: colour() == name, name + " colour", 5)
            check(True, what)
        except TimeoutError:
            check(False, "%s (%s)" % (what, colour()))

    check(wait_for(lambda: colour() == "normal", "link drawn", 5), "a link shows its address in blue")
    run("xdotool", "mousemove", str(rect[0] + 92), str(rect[1] + 10))
    check_colour_becomes("hover", "the pointer over the link: the mouse-over colour")
    run("xdotool", "click", "1")
    p.expect(r"^open http://example\.com/ failed$")
    run("xdotool", "mousemove", *map(str, away))
    check_colour_becomes("normal", "a failed open leaves the link blue")
    p.command("opens yes")
    run("xdotool", "mousemove", str(rect[0] + 92), str(rect[1] + 10), "click", "1")
    p.expect(r"^open http://example\.com/ ok$")
    run("xdotool", "mousemove", *map(str, away))
    check_colour_becomes("opened", "an opened link turns dark red")
    shot("link-opened")


def test_drag(p, lobby):
    before = outer_rect(lobby)
    # A press on the bottom bar (a picture box) moves the window.
    x, y = before[0] + 400, before[1] + 590
    run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
    # The window manager takes the drag over asynchronously: keep the pointer moving
    # until the window follows it.
    steps = iter(range(1, 1000))

    def follows():
        step = next(steps)
        run("xdotool", "mousemove", str(x + 50 + step % 2), str(y - 30))
        return outer_rect(lobby) != before and outer_rect(lobby)

    try:
        moved = wait_for(follows, "the drag")
    finally:
        run("xdotool", "mouseup", "1")
    p.expect(r"^position lobby (-?\d+) (-?\d+) 811 604$")
    moved = outer_rect(lobby)
    check(moved[2:] == (811, 604) and moved[:2] != before[:2], "a press on 图片框2 drags the lobby to %s" % (moved[:2],))
    # A press on the browser does not.
    x, y = moved[0] + 400, moved[1] + 300
    run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
    run("xdotool", "mousemove", str(x + 40), str(y + 40))
    run("xdotool", "mouseup", "1")
    p.command("rect lobby")
    check(outer_rect(lobby) == moved, "a press on the browser does not drag")
    p.command("move lobby 100 100 811 604")
    p.expect(r"^position lobby 100 100 811 604$")
    wait_for(lambda: outer_rect(lobby) == (100, 100, 811, 604), "the move", 5)
    check(True, "move puts the lobby's outer rectangle at (100, 100)")


def test_find_and_hide(p, lobby):
    p.command("caption lobby 探针游戏盒子")
    wait_for(lambda: "探针游戏盒子" in xprop(lobby, "_NET_WM_NAME"), "the caption")
    p.command("find 探针游戏盒子")
    check(window_of(p.expect(r"^found (0x[0-9a-f]+)$").group(1)) == lobby, "FindWindow finds the lobby by caption")
    p.command("hide lobby")
    p.expect(r"^hidden lobby$")
    wait_for(lambda: not mapped(lobby), "lobby unmapped")
    p.command("find 探针游戏盒子")
    check(window_of(p.expect(r"^found (0x[0-9a-f]+)$").group(1)) == lobby, "a hidden window is found too")
    p.command("find 没有这个窗口")
    check(p.expect(r"^found (0x[0-9a-f]+)$").group(1) == "0x0", "an unknown caption finds nothing")
    p.command("showhandle %x 1" % lobby)
    p.expect(r"^shown lobby$")
    wait_for(lambda: mapped(lobby), "lobby shown by handle")
    check(outer_rect(lobby) == (100, 100, 811, 604), "shown again where it was")


def test_close_choice(p):
    # The label's lines as the backend lays them out with this machine's fonts: they
    # break between characters as the system's fixed-pitch font does, "方便" together.
    lines = [l.split(" ", 4) for l in p.command("labellines choice") if l.startswith("label-line ")]
    texts = [l[4] if len(l) > 4 else "" for l in lines]
    check(texts == ["亲,您是要最小化到右下边托盘还是退出游戏", "最小化到托盘后可以通过双击或者右键右下方图标打开程序,", "方便使用"],
          "the close choice's label breaks into its three lines, 方便使用 on the last: %s" % texts)
    check(all(int(l[3]) <= 328 for l in lines), "every line fits the label's 328 pixels: %s" % [l[3] for l in lines])
    p.send("load choice modal")
    p.expect(r"^ok load choice modal$")
    p.expect(r"^shown choice$")
    choice = wait_for(lambda: search("--onlyvisible", "--name", "^关闭$"), "the close choice")[0]
    wait_for(lambda: frame_extents(choice) != (0, 0, 0, 0), "the frame")
    expected = ((SCREEN[0] - 368) // 2, (SCREEN[1] - 135) // 2, 368, 135)
    wait_for(lambda: outer_rect(choice) == expected, "the choice at its place", 5)
    check(True, "close choice centred at 368 x 135 with its frame: %s" % (outer_rect(choice),))
    close_only_frame(choice, "the close choice")
    check("SKIP_TASKBAR" in xprop(choice, "_NET_WM_STATE"), "the close choice has no taskbar button")
    hints = xprop(choice, "WM_NORMAL_HINTS")
    check("minimum size" in hints and "maximum size" in hints, "the close choice's border does not resize")
    cx, cy, _, _, _ = client_geometry(choice)
    # Drawn: the label's dark text and the buttons' captions.
    dark = lambda path, rect: sum(1 for c in pixels(path, *rect) if sum(c) < 400)
    path = wait_for(lambda: (lambda s: s if dark(s, (cx + 16, cy + 16, 328, 48)) > 1000 and
                             dark(s, (cx + 24, cy + 70, 324, 30)) > 200 else None)(shot("close-choice")),
                    "the close choice drawn", 5)
    check(True, "the close choice shows its label text and button captions")
    x, y, w, h = outer_rect(choice)
    run("convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", os.path.join(SHOTS, "close-choice-crop.png"))
    mark = p.mark()
    # While the modal choice is open the lobby takes no input: its close button
    # (the lobby was moved to (100, 100)) does not click.
    run("xdotool", "mousemove", str(100 + 790), str(100 + 9), "click", "1")
    run("xdotool", "windowactivate", "--sync", str(choice))
    run("xdotool", "key", "Return")
    run("xdotool", "key", "Escape")
    p.expect(r"^close-requested choice$")
    p.expect(r"^destroying choice$")
    p.expect(r"^loaded choice$")
    check(not any(l.startswith("click") for l in p.since(mark)),
          "Return presses no button of the close choice, the disabled lobby takes no click")
    check(True, "Esc closes the close choice and ends its modal load")


def test_message_boxes(p, lobby):
    def box():
        return wait_for(lambda: search("--onlyvisible", "--name", "^信息：$"), "the message box")[0]

    # The box belongs to the window that asked: transient for it, centred on it, of a fixed size.
    run("xdotool", "windowactivate", "--sync", str(lobby))
    p.send("confirm 是否继续?")
    w = box()
    owner = re.search(r"window id # (0x[0-9a-f]+)", xprop(w, "WM_TRANSIENT_FOR"))
    check(owner is not None and int(owner.group(1), 16) == lobby, "the message box is transient for the lobby")
    # GTK centres the box's inside on the lobby; the window manager's frame then hangs from where the
    # inside would start, so the whole box sits lower by half of its frame's height.
    centre = lambda r: (r[0] + r[2] // 2, r[1] + r[3] // 2)
    wait_for(lambda: frame_extents(w) != (0, 0, 0, 0), "the box's frame")
    slack = lambda: (2, 2 + (frame_extents(w)[2] + frame_extents(w)[3]) // 2)
    centred = lambda: all(abs(a - b) <= s for a, b, s in zip(centre(outer_rect(w)), centre(outer_rect(lobby)), slack()))
    try:
        wait_for(centred, "the box centred on the lobby", 5)
    except TimeoutError:
        pass
    check(centred(), "the message box is centred on the lobby: %s on %s" % (outer_rect(w), outer_rect(lobby)))
    hints = xprop(w, "WM_NORMAL_HINTS")
    sizes = re.findall(r"(?:minimum|maximum) size: (\d+) by (\d+)", hints)
    check(len(sizes) == 2 and sizes[0] == sizes[1], "the message box does not resize")
    close_only_frame(w, "the message box")
    # The buttons read 确定 and 取消: look at this crop.
    x, y, width, height = outer_rect(w)
    run("convert", shot("confirm"), "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
        os.path.join(SHOTS, "confirm-crop.png"))
    run("xdotool", "windowactivate", "--sync", str(w))
    run("xdotool", "key", "Return")
    check(p.expect(r"^confirm (\w+)$").group(1) == "false", "Return answers the confirmation with Cancel")
    p.send("confirm 是否继续?")
    w = box()
    x, y, width, height, _ = client_geometry(w)
    # OK is the left one of the two buttons at the bottom.
    run("xdotool", "mousemove", str(x + width // 4), str(y + height - 14), "click", "1")
    check(p.expect(r"^confirm (\w+)$").group(1) == "true", "a click on OK answers true")
    p.send("confirm 是否继续?")
    w = box()
    run("xdotool", "windowactivate", "--sync", str(w))
    run("xdotool", "key", "Escape")
    check(p.expect(r"^confirm (\w+)$").group(1) == "false", "Esc answers the confirmation with Cancel")
    p.send("notice 已完成")
    w = box()
    run("xdotool", "windowactivate", "--sync", str(w))
    run("xdotool", "key", "Return")
    p.expect(r"^notice done$")
    check(True, "Return closes the notice")


def test_splash(p):
    p.command("load splash")
    p.expect(r"^shown splash$")
    p.command("handle splash")
    splash = window_of(p.expect(r"^handle splash (0x[0-9a-f]+)$").group(1))
    wait_for(lambda: mapped(splash), "the splash")
    expected = ((SCREEN[0] - 380) // 2, (SCREEN[1] - 250) // 2, 380, 250)
    check(outer_rect(splash) == expected, "splash centred: %s" % (outer_rect(splash),))
    x, y = expected[:2]
    bar = (x + 63, y + 145, 260, 10)
    def bar_frame(name):
        bar_pixels = pixels(shot(name), *bar)
        # A frame shows the blue bar (with its grey block somewhere on it).
        if sum(1 for r, g, b in bar_pixels if b > r + 40) > len(bar_pixels) * 0.6:
            return bytes(sum(bar_pixels, ()))
        return None

    wait_for(lambda: bar_frame("splash-shown"), "the progress picture's first painting", 5)
    first = os.path.join(SHOTS, "splash-shown.png")
    # The user-interface thread sleeps; the progress picture goes on moving.
    p.send("sleep 2500")
    p.expect(r"^sleeping$")
    frames = set()
    n = 1
    while len(frames) < 3 and not any(l == "ok sleep 2500" for l in p.since(0)):
        frame = bar_frame("splash-sleeping-%d" % n)
        check(frame is not None, "splash-sleeping-%d shows the progress bar" % n)
        frames.add(frame)
        n += 1
    p.expect(r"^ok sleep 2500$")
    check(len(frames) >= 3, "the progress picture plays while the UI thread sleeps (%d frames seen)" % len(frames))
    panel = pixels(first, x + 60, y + 180, 260, 20)
    check(sum(1 for c in panel if sum(c) > 600) > len(panel) // 2, "the pale panel of the splash background")


def test_tray(p):
    p.command("tray lobby")
    icon = wait_for(lambda: search("--onlyvisible", "--name", "^探针游戏盒子$"), "the tray icon")
    icon = [w for w in icon if client_geometry(w)[2] <= 64][0]
    x, y, w, h, _ = client_geometry(icon)
    check(y > SCREEN[1] - 40, "the tray icon sits in trayer at the bottom: %s" % ((x, y, w, h),))
    shot("tray")
    cx, cy = x + w // 2, y + h // 2
    mark = p.mark()
    run("xdotool", "mousemove", str(cx), str(cy), "click", "1")
    p.expect(r"^tray lobby 0x202$")
    run("xdotool", "click", "--repeat", "2", "--delay", "60", "1")
    p.expect(r"^tray lobby 0x203$")
    got = [l for l in p.since(mark) if l.startswith("tray")]
    check(got[0] == "tray lobby 0x202" and got.count("tray lobby 0x203") == 1,
          "a click gives left-up, a double-click one double-click: %s" % got)
    run("xdotool", "click", "3")
    p.expect(r"^tray lobby 0x205$")
    p.expect(r"^menu-open lobby$")
    menu = wait_for(lambda: [m for m in search("--onlyvisible", "--class", "gtk_windows_probe")
                             if client_geometry(m)[2] < 400 and m != icon and client_geometry(m)[3] > 40
                             and client_geometry(m)[3] < 200], "the tray menu")
    shot("tray-menu")
    run("xdotool", "key", "Escape")
    p.expect(r"^menu-closed lobby$")
    run("xdotool", "mousemove", str(cx), str(cy), "click", "3")
    p.expect(r"^menu-open lobby$")
    wait_for(lambda: [m for m in search("--onlyvisible", "--class", "gtk_windows_probe")
                      if 40 < client_geometry(m)[3] < 200 and m != icon], "the tray menu again")
    run("xdotool", "key", "Down", "Down", "Return")
    check(p.expect(r"^menu-item lobby 托盘菜单 (\d)$").group(1) == "1", "the second item is chosen by keys")
    p.expect(r"^menu-closed lobby$")
    return icon


def test_hotkeys(p, probe_path):
    other = Probe(probe_path, "other")
    try:
        other.command("load choice")
        other.expect(r"^shown choice$")
        theirs = wait_for(lambda: search("--onlyvisible", "--name", "^关闭$"), "the other window")[0]
        p.command("hotkey lobby 0 27")
        esc_id = int(p.expect(r"^hotkey-id (\d+)$").group(1))
        check(esc_id >= 33001, "Esc registered: %d" % esc_id)
        p.command("hotkey lobby 1 122")
        ctrl_f11 = int(p.expect(r"^hotkey-id (\d+)$").group(1))
        check(ctrl_f11 > esc_id, "Ctrl+F11 registered: %d" % ctrl_f11)
        run("xdotool", "windowactivate", "--sync", str(theirs))
        run("xdotool", "key", "Escape")
        check(int(p.expect(r"^hotkey lobby (\d+)$").group(1)) == esc_id, "Esc reaches us while another window has the focus")
        run("xdotool", "key", "ctrl+F11")
        check(int(p.expect(r"^hotkey lobby (\d+)$").group(1)) == ctrl_f11, "Ctrl+F11 reaches us")
        # Caps Lock does not change the hotkey.
        run("xdotool", "key", "Caps_Lock")
        run("xdotool", "key", "Escape")
        run("xdotool", "key", "Caps_Lock")
        check(int(p.expect(r"^hotkey lobby (\d+)$").group(1)) == esc_id, "Esc with Caps Lock on is the same hotkey")
        # Released, Esc goes to the focused window again; before, it never got it.
        p.command("release lobby %d" % esc_id)
        run("xdotool", "windowactivate", "--sync", str(theirs))
        run("xdotool", "key", "Escape")
        other.expect(r"^close-requested choice$")
        check(not any(l == "close-requested choice" for l in other.lines[:other.cursor - 1]),
              "the focused window never got the grabbed Esc, and gets it once released")
        # A key that another client holds cannot be registered.
        other.command("load splash")
        other.expect(r"^shown splash$")
        other.command("hotkey splash 0 116")
        check(int(other.expect(r"^hotkey-id (\d+)$").group(1)) > 0, "the other client takes F5")
        p.command("hotkey lobby 0 116")
        check(p.expect(r"^hotkey-id (\d+)$").group(1) == "0", "F5 held by another client: registration fails")
        other.send("exit 0")
        other.expect(r"^exiting 0$")
        other.proc.wait(10)
        p.command("hotkey lobby 0 116")
        f5 = int(p.expect(r"^hotkey-id (\d+)$").group(1))
        check(f5 > 0, "once the other client is gone F5 can be registered")
        run("xdotool", "key", "F5")
        check(int(p.expect(r"^hotkey lobby (\d+)$").group(1)) == f5, "F5 arrives")
    finally:
        other.close()


def test_game_window(p):
    p.command("load game")
    p.expect(r"^shown game$")
    p.command("handle game")
    game = window_of(p.expect(r"^handle game (0x[0-9a-f]+)$").group(1))
    expected = ((SCREEN[0] - 1180) // 2, (SCREEN[1] - 820) // 2, 1180, 820)
    try:
        wait_for(lambda: outer_rect(game) == expected, "the game window at its place", 5)
        check(True, "game window centred at 1180 x 820 with its frame")
    except TimeoutError:
        check(False, "game window centred at 1180 x 820 with its frame: %s" % (outer_rect(game),))
    check(frame_extents(game)[2] > 0, "the game window has a caption bar")
    p.command("hotkey game 0 122")
    f11 = int(p.expect(r"^hotkey-id (\d+)$").group(1))
    check(f11 > 0, "the game window takes F11")
    # Held down, the key repeats.
    mark = p.mark()
    run("xdotool", "keydown", "F11")
    try:
        wait_for(lambda: sum(1 for l in p.since(mark) if l == "hotkey game %d" % f11) >= 3,
                 "repeats", 5)
        check(True, "a held hotkey repeats")
    finally:
        run("xdotool", "keyup", "F11")
    shot("game")
    # Full screen as the game window does it: no border, the whole screen; and back.
    p.command("border game 0")
    p.command("move game 0 0 1280 1024")
    wait_for(lambda: outer_rect(game) == (0, 0, 1280, 1024) and frame_extents(game) == (0, 0, 0, 0),
             "borderless full screen", 5)
    check(True, "border 0 and a move give a borderless screen-sized window")
    p.command("border game 1")
    p.command("move game %d %d %d %d" % expected)
    try:
        wait_for(lambda: outer_rect(game) == expected, "back to the frame", 5)
        check(True, "border 1 and a move bring back the frame and the place")
    except TimeoutError:
        check(False, "border 1 and a move bring back the frame and the place: %s" % (outer_rect(game),))
    mark = p.mark()
    p.command("state game 2")
    wait_for(lambda: "HIDDEN" in xprop(game, "_NET_WM_STATE"), "minimised", 5)
    check(any(l.startswith("size game") for l in p.since(mark)), "minimising raises size changed")
    p.command("show game")
    check("HIDDEN" in xprop(game, "_NET_WM_STATE"), "making a minimised window visible keeps it minimised")
    p.command("state game 0")
    wait_for(lambda: "HIDDEN" not in xprop(game, "_NET_WM_STATE") and outer_rect(game) == expected, "restored", 5)
    check(True, "position state normal restores it to its place")
    # Esc that the browser does not use closes the window.
    # The centred splash may lie over the game's middle: give the game the focus and
    # press inside it away from the splash.
    x, y, w, h, _ = client_geometry(game)
    run("xdotool", "windowactivate", "--sync", str(game))
    run("xdotool", "mousemove", str(x + 40), str(y + 40), "click", "1")
    run("xdotool", "key", "Escape")
    p.expect(r"^close-requested game$")
    p.expect(r"^destroying game$")
    wait_for(lambda: subprocess.run(["xwininfo", "-id", str(game)], capture_output=True, env=ENV).returncode != 0,
             "the game window gone")
    check(True, "a closed window is destroyed")
    p.command("hotkey lobby 0 122")
    check(int(p.expect(r"^hotkey-id (\d+)$").group(1)) > 0, "the destroyed window's F11 was released with it")


def main():
    global WORK, SHOTS, ENV
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    probe_path = os.path.abspath(sys.argv[1])
    keep = "--keep" in sys.argv
    WORK = tempfile.mkdtemp(prefix="gtk-windows-e2e-")
    SHOTS = os.path.join(WORK, "shots")
    os.makedirs(SHOTS)
    ENV = dict(os.environ)
    if os.path.exists("/tmp/.X57-lock"):
        print("display %s is in use (/tmp/.X57-lock)" % DISPLAY)
        return 1
    procs = []
    p = None
    try:
        start_session(procs)
        p = Probe(probe_path, "probe")
        lobby = test_lobby(p)
        test_picture_button(p)
        test_hyperlink(p)
        test_drag(p, lobby)
        test_find_and_hide(p, lobby)
        test_close_choice(p)
        test_message_boxes(p, lobby)
        test_splash(p)
        icon = test_tray(p)
        test_hotkeys(p, probe_path)
        test_game_window(p)
        p.send("exit 3")
        p.expect(r"^exiting 3$")
        check(p.proc.wait(10) == 3, "ExitProcess ends the process with its code")
        wait_for(lambda: not search("--onlyvisible", "--name", "^探针游戏盒子$"), "the tray icon gone", 5)
        check(True, "the tray icon goes with the process")
    except Exception as e:  # a timeout is a failure with its context
        check(False, "%s: %s" % (type(e).__name__, e))
    finally:
        if p:
            p.close()
        for proc in reversed(procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
    print("screenshots: " + SHOTS)
    if failures:
        print("%d check(s) failed" % len(failures))
    elif not keep:
        shutil.rmtree(WORK, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
