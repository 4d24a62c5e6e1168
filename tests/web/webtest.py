#!/usr/bin/env python3
"""The browser build in a real browser: serves build/web on a loopback port and drives Debian's
headless Chromium through its DevTools protocol (a small client here: no browser download, no npm).

Checks, each printed as PASS or FAIL:
  menu        the menu draws (the canvas is not blank) and the page is landscape-ready
  portrait    a phone-shaped portrait window shows the "Turn your phone" notice
  touch       a synthesized touch on New Game, then on the first stage button, loads level 1
  autopilot   ?level=1&stage=0&autopilot=1 finishes stage 0 in the browser, which opens stage 1
  reload      after a reload the progress is still in the store (IndexedDB)
  flags       the remote flags through the page's fetch from a loopback server: a good document is
              activated; silence, a dripping body, oversize and malformed answers fail with the
              desktop client's reasons and time-out while the game keeps running; a 429 throttles
Figures: FIGURE web_download_mb (gzip-compressed wasm + js + data) and web_menu_ms (page load to
the first frame of the menu); web_vs_native_frame comes from bench/web/frame_ratio.py.
Screenshots go to --shots (docs/screenshots) as web_*.png when --shots is given.

Usage: webtest.py --web build/web [--chromium /usr/bin/chromium] [--shots DIR]
"""
import argparse
import base64
import functools
import gzip
import http.server
import json
import os
import shutil
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

W, H = 1280, 720
AUTOPILOT_W, AUTOPILOT_H = 640, 360  # the autopilot's page: see the check below


# ---- a minimal WebSocket client (RFC 6455), enough for the DevTools protocol -------------------
class WebSocket:
    def __init__(self, url):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, _, port = hostport.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("DevTools closed the connection during the handshake")
            head += chunk
        status, _, self.buf = head.partition(b"\r\n\r\n")
        if b" 101 " not in status.split(b"\r\n")[0]:
            raise ConnectionError("DevTools refused the WebSocket: " + status.split(b"\r\n")[0].decode())

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, text):
        data = text.encode()
        head = bytearray([0x81])
        n = len(data)
        if n < 126:
            head.append(0x80 | n)
        elif n < 65536:
            head.append(0x80 | 126)
            head += struct.pack(">H", n)
        else:
            head.append(0x80 | 127)
            head += struct.pack(">Q", n)
        mask = os.urandom(4)
        head += mask
        self.sock.sendall(bytes(head) + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            mask = self._read(4) if b1 & 0x80 else None
            payload = self._read(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            op = b0 & 0x0F
            if op == 0x8:
                raise ConnectionError("DevTools closed the WebSocket")
            if op == 0x9:  # ping: answer and go on
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()


class DevTools:
    """One page target: commands with replies, events kept for the waits below."""

    def __init__(self, ws_url):
        self.ws = WebSocket(ws_url)
        self.next_id = 0
        self.console = []  # (time, text)
        self.events = []

    def call(self, method, timeout=60, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        end = time.time() + timeout
        while time.time() < end:
            try:
                msg = json.loads(self.ws.recv())
            except (socket.timeout, TimeoutError):
                continue  # a long evaluation: nothing said yet
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._event(msg)
        raise TimeoutError(method)

    def _event(self, msg):
        m = msg.get("method")
        if m == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"])
            self.console.append((time.time(), text))
        elif m == "Runtime.exceptionThrown":
            d = msg["params"]["exceptionDetails"]
            self.console.append((time.time(), "EXCEPTION " + d.get("exception", {}).get("description", d.get("text", ""))))
        elif m:
            self.events.append(msg)

    def eval(self, expr, timeout=60):
        r = self.call("Runtime.evaluate", timeout=timeout, expression=expr, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"page: {expr}: {r['exceptionDetails'].get('text')}")
        return r["result"].get("value")

    def pump(self, seconds):
        """Reads events for a while (the game's log comes as console events)."""
        self.ws.sock.settimeout(0.2)
        end = time.time() + seconds
        try:
            while time.time() < end:
                try:
                    self._event(json.loads(self.ws.recv()))
                except (socket.timeout, TimeoutError):
                    pass
        finally:
            self.ws.sock.settimeout(30)

    def wait_js(self, expr, timeout):
        end = time.time() + timeout
        while time.time() < end:
            try:
                if self.eval(expr, timeout=10):
                    return True
            except (RuntimeError, TimeoutError):
                pass  # the page is busy (a long frame) or not there yet
            self.pump(0.3)
        return False

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def tap(self, x, y):
        # Held for a few frames: the game reads touches once a frame, and software WebGL runs
        # slowly.
        for kind, points in (("touchStart", [{"x": x, "y": y, "id": 1}]), ("touchEnd", [])):
            self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)
            frames = self.eval("Module.frames || 0")
            self.wait_js(f"(Module.frames || 0) >= {frames + 3}", 10)


# ---- PNG pixels (the screenshots), for "is the canvas drawn" ---------------------------------
def png_pixels(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), "only 8-bit RGB/RGBA screenshots"
        elif kind == b"IDAT":
            idat += body
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def colour_count(data, step=8):
    """Distinct colours on a grid of the screenshot: 1-2 for a blank canvas, many for a scene."""
    w, h, bpp, rows = png_pixels(data)
    seen = set()
    for y in range(0, h, step):
        row = rows[y]
        for x in range(0, w, step):
            seen.add(row[x * bpp:x * bpp + 3])
    return len(seen)


def pixel(data, x, y):
    w, h, bpp, rows = png_pixels(data)
    return tuple(rows[y][x * bpp:x * bpp + 3])


# ---- the server and the browser --------------------------------------------------------------
class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        answer = FLAG_ANSWERS.get(self.path)
        if answer is None:
            return super().do_GET()
        try:
            answer(self)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the page gave up on it, as it should


# The remote flags server the game reaches through ?flags=/flags/<name>: a good answer and the
# faults the client must end on its own, with the time-out (5 s) and size limit (16384 bytes) of
# data/services.json.
FLAGS_DOC = b'{"native_ad": true, "ad_win_and_next": true, "ad_win_instead_next": "false"}'


def _send(h, status, body, headers=(), length=True):
    h.send_response(status)
    h.send_header("Content-Type", "application/json")
    for k, v in headers:
        h.send_header(k, v)
    if length:
        h.send_header("Content-Length", str(len(body)))
    h.end_headers()
    h.wfile.write(body)
    h.wfile.flush()


def _drip(h):
    # Head at once, then the body a byte a second: only the deadline for the whole exchange ends it.
    h.send_response(200)
    h.send_header("Content-Length", "100")
    h.end_headers()
    for _ in range(12):
        h.wfile.write(b" ")
        h.wfile.flush()
        time.sleep(1)


def _silent(h):
    time.sleep(8)  # no head at all within the time-out
    _send(h, 200, FLAGS_DOC)


FLAG_ANSWERS = {
    "/flags/ok": lambda h: _send(h, 200, FLAGS_DOC),
    "/flags/silent": _silent,
    "/flags/drip": _drip,
    # Too big without a length to say so (the count while reading stops it) and with one.
    "/flags/big": lambda h: _send(h, 200, b'{"k": "' + b"x" * 20000 + b'"}', length=False),
    "/flags/declared": lambda h: _send(h, 200, b'{"k": "' + b"x" * 20000 + b'"}'),
    "/flags/broken": lambda h: _send(h, 200, b'{"native_ad": [1, 2]}'),
    "/flags/throttle": lambda h: _send(h, 429, b"{}", headers=[("Retry-After", "120")]),
}

# name, the log line the game must write, and whether the activated flags are the document's.
FLAG_CASES = [
    ("ok", "Remote data loaded and ready", True),
    ("silent", "fetch failed: time-out after 5 s waiting for the answer", False),
    ("drip", "fetch failed: time-out after 5 s reading the body", False),
    ("big", "fetch failed: answer over 16384 bytes", False),
    ("declared", "fetch failed: answer over 16384 bytes", False),
    ("broken", "fetch failed: answer has a value that is not a boolean, number or string", False),
    # Last: the throttle is kept in the store and holds for the next page loads too.
    ("throttle", "Fetch throttled until", False),
]


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(chromium, profile):
    args = [chromium, "--headless=new", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
            f"--user-data-dir={profile}", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--no-default-browser-check",
            # WebGL 2 on the CPU: SwiftShader, which Chromium now offers only when asked.
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--autoplay-policy=no-user-gesture-required", f"--window-size={W},{H}", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    port_file = os.path.join(profile, "DevToolsActivePort")
    end = time.time() + 60
    while time.time() < end and not os.path.exists(port_file):
        if proc.poll() is not None:
            raise RuntimeError("chromium exited: " + proc.stderr.read().decode()[-2000:])
        time.sleep(0.1)
    time.sleep(0.2)
    port = int(open(port_file).read().split()[0])
    targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10))
    page = next(t for t in targets if t["type"] == "page")
    return proc, DevTools(page["webSocketDebuggerUrl"])


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# ---- the checks ------------------------------------------------------------------------------
class Run:
    def __init__(self, opts):
        self.opts = opts
        self.results = []
        self.figures = []

    def check(self, name, ok, detail=""):
        self.results.append((name, ok))
        print(f"{'PASS' if ok else 'FAIL'}: {name}{' - ' + detail if detail else ''}", flush=True)
        return ok

    def figure(self, name, value):
        self.figures.append((name, value))
        print(f"FIGURE {name} {value}", flush=True)

    def shot(self, dt, name):
        png = dt.screenshot()
        if self.opts.shots:
            os.makedirs(self.opts.shots, exist_ok=True)
            with open(os.path.join(self.opts.shots, name), "wb") as f:
                f.write(png)
        return png


def open_page(dt, url, width=W, height=H, mobile=True):
    # A phone-like page: touch events, the window size and a pixel ratio of 1 (coordinates below).
    dt.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=mobile)
    dt.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    since = len(dt.console)
    dt.call("Page.navigate", url=url)
    return since


def page_fps(dt):
    """Frames a second the game ran since its first frame (0 when it never ran)."""
    try:
        return dt.eval("Module.frames ? Module.frames / ((performance.now() - Module.firstFrameAt) / 1000) : 0") or 0
    except (RuntimeError, TimeoutError):
        return 0


def game_started(dt, timeout):
    return dt.wait_js("typeof Module !== 'undefined' && (Module.frames || 0) > 3", timeout)


def wait_game_log(dt, needle, timeout):
    """Waits for a line of the game's own log. Not the console: that shows warnings and errors
    only, as the boot scene's log switch keeps info lines ("Remote data loaded and ready", "Fetch
    throttled until ...") off it; the game still keeps every line, and the page asks it."""
    return dt.wait_js(f"Module.ccall('truck_log_contains', 'number', ['string'], [{json.dumps(needle)}]) === 1",
                      timeout)


def game_log_tail(dt, n=60):
    """The game's last lines, info lines included (for a failed check's report)."""
    try:
        return dt.eval(f"Module.ccall('truck_log_tail', 'string', ['number'], [{n}])", timeout=10) or ""
    except (RuntimeError, TimeoutError):
        return ""


def console_text(dt, since):
    return "\n".join(t for _, t in dt.console[since:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web", required=True)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--shots", default="")
    ap.add_argument("--timeout", type=float, default=420, help="seconds for the autopilot to finish")
    opts = ap.parse_args()
    run = Run(opts)

    files = [os.path.join(opts.web, "truckgame." + e) for e in ("wasm", "js", "data")]
    total = sum(len(gzip.compress(open(f, "rb").read(), 6)) for f in files)
    run.figure("web_download_mb", f"{total / 1e6:.2f}")

    server = serve(opts.web)
    base = f"http://127.0.0.1:{server.server_address[1]}/truckgame.html"
    profile = tempfile.mkdtemp(prefix="truck-chromium-")
    proc = None
    try:
        proc, dt = start_chromium(opts.chromium, profile)
        dt.call("Page.enable")
        dt.call("Runtime.enable")

        # Menu: the first frame of the menu scene, timed from the start of the page load.
        since = open_page(dt, base)
        started = game_started(dt, 120)
        menu_ms = dt.eval("performance.now()") if started else 0
        if started:
            # The first frame the game ran, in page time (the navigation is time 0).
            menu_ms = dt.eval("new Promise(r => { const n = Module.frames; (function w() {"
                              " if (Module.frames > n) r(performance.now()); else requestAnimationFrame(w); })(); })")
            dt.pump(1.0)
        png = run.shot(dt, "web_menu.png")
        colours = colour_count(png)
        run.check("menu", started and colours > 20, f"{colours} colours on the canvas")
        if started:
            first = dt.eval("Module.firstFrameAt || 0")
            run.figure("web_menu_ms", f"{(first or menu_ms):.0f}")
        else:
            print(console_text(dt, since)[-3000:])

        # Portrait: a phone held upright gets the notice over the game.
        open_page(dt, base, width=390, height=844)
        shown = dt.wait_js("getComputedStyle(document.getElementById('turn')).display === 'flex'", 30)
        run.check("portrait", shown, "the \"Turn your phone\" notice")
        open_page(dt, base)
        landscape_clear = dt.wait_js("getComputedStyle(document.getElementById('turn')).display === 'none'", 30)
        run.check("landscape", landscape_clear, "no notice when the phone lies")

        # Touch: New Game, then the first stage button; level 1 loads.
        since = len(dt.console)
        ok = game_started(dt, 120)
        dt.pump(1.5)
        dt.tap(240, 250)  # New Game (the menu's layout at 1280 x 720)
        dt.pump(2.0)
        run.shot(dt, "web_stages.png")
        tapped = stage_button(dt)
        loaded = ok and tapped and dt.wait_js("Module.scene === 'Level1'", 90)
        if loaded:
            dt.pump(3.0)
            run.shot(dt, "web_level.png")
        run.check("touch", bool(loaded), f"New Game and a stage button by touch: scene {dt.eval('Module.scene')}")
        if not loaded:
            print(console_text(dt, since)[-3000:])

        # Autopilot: level 1 stage 0 to its finish, and stage 1 opens.
        # A fresh store first: the test plays from the start. At the lowest quality on a small
        # canvas: SwiftShader draws on the CPU, and at full size it manages a frame or two a
        # second, where a long frame's game time is cut short and the autopilot steers in coarse
        # steps (it would need many minutes, if it got there).
        clear_store(dt, base)
        since = open_page(dt, base + "?level=1&stage=0&autopilot=1&seed=1&quality=0",
                          width=AUTOPILOT_W, height=AUTOPILOT_H, mobile=False)
        t_start = time.time()
        ok = game_started(dt, 120)
        before = read_store(dt, "Level1") if ok else None
        ok = ok and not before  # a fresh store: stage 1 is not open yet
        # The finish opens stage 1 in the store ("Level1" >= 1), which the page then copies to
        # IndexedDB.
        level1, end = None, time.time() + opts.timeout
        while ok and time.time() < end:
            level1 = read_store(dt, "Level1")
            if level1 is not None and level1 >= 1:
                break
            dt.pump(3.0)
        finished = level1 is not None and level1 >= 1
        took = time.time() - t_start
        fps = page_fps(dt)
        # The picture at the full size: the page grows to it, and the game follows the resize.
        dt.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1, mobile=False)
        frames = dt.eval("Module.frames || 0")
        dt.wait_js(f"(Module.frames || 0) >= {frames + 10}", 30)
        dt.pump(1.0)
        run.shot(dt, "web_finish.png")
        run.check("autopilot", finished, f"stage 0 finished, Level1 = {level1}, after {took:.0f} s "
                  f"at {fps:.1f} frames a second")
        if not finished:
            print(console_text(dt, since)[-2000:])
            print("the game's last lines:\n" + game_log_tail(dt))

        # Reload: the progress is read back from IndexedDB.
        since = open_page(dt, base)
        ok = game_started(dt, 120)
        kept = read_store(dt, "Level1") if ok else None
        run.check("reload", kept is not None and kept >= 1, f"Level1 = {kept} after a reload")

        check_flags(run, dt, base)
    finally:
        if proc:
            stop(proc)
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    failed = sum(1 for _, ok in run.results if not ok)
    print(f"{len(run.results) - failed} passed, {failed} failed")
    return 1 if failed else 0


def check_flags(run, dt, base):
    """The remote flags through the page's fetch: each answer of FLAG_CASES ends as the desktop
    client ends it, within its time-out, and the game keeps drawing frames while it waits."""
    for name, needle, activated in FLAG_CASES:
        since = open_page(dt, base + f"?flags=/flags/{name}")
        ok = game_started(dt, 120)
        frames = dt.eval("Module.frames || 0") if ok else 0
        t0 = time.time()
        logged = ok and wait_game_log(dt, needle, 60)
        waited = time.time() - t0
        moved = (dt.eval("Module.frames || 0") - frames) if ok else 0
        values = dt.eval("(() => { try { return JSON.parse(new TextDecoder().decode("
                         "FS.readFile('/prefs/remote_config.json'))).values; } catch (e) { return null; } })()")
        got = (values or {}).get("native_ad") == "true" and (values or {}).get("ad_win_instead_next") == "false"
        good = bool(logged) and got == activated
        run.check(f"flags {name}", good, f"\"{needle}\" {'seen' if logged else 'not seen'} after "
                  f"{waited:.1f} s, {moved} frames meanwhile, flags {'set' if got else 'not set'}")
        if not good or os.environ.get("WEB_VERBOSE"):
            print("\n".join(line for line in console_text(dt, since).split("\n")
                            if "remote" in line.lower() or "fetch" in line.lower() or "EXCEPTION" in line))
        if name == "ok":
            # Later failures must not lose the flags fetched here: clear them for the cases below.
            # The page's copy in IndexedDB too, or the next load would bring them back. Twice: a
            # copy already under way when asked may have started before the file went.
            dt.eval("(() => { try { FS.unlink('/prefs/remote_config.json'); } catch (e) {} return 1; })()")
            for _ in range(2):
                flushes = dt.eval("(() => { const n = Module.storeFlushes || 0; Module.truckFlushStore(); return n; })()")
                dt.wait_js(f"(Module.storeFlushes || 0) > {flushes}", 20)


def clear_store(dt, base):
    """Empties the page's IndexedDB. From a blank page: a deleteDatabase from the game's own page
    is blocked by the game's open connection, and the next page's store then waits behind it."""
    dt.call("Page.navigate", url="about:blank")
    dt.wait_js("location.href === 'about:blank'", 30)
    origin = base.split("/truckgame.html")[0]
    dt.call("Storage.clearDataForOrigin", origin=origin, storageTypes="indexeddb")


def stage_button(dt):
    """Taps the first stage button of the stage screen (its place in the 1280 x 720 layout)."""
    dt.tap(STAGE_X, STAGE_Y)
    return True


STAGE_X, STAGE_Y = 395, 360  # stage 1 ("Old quarry road"), the first of three


def read_store(dt, key):
    """The int under `key` in the store as the page has it (the files in /prefs, read here)."""
    names = dt.eval("FS.readdir('/prefs').filter(n => n !== '.' && n !== '..')")
    folder = tempfile.mkdtemp(prefix="truck-prefs-")
    try:
        for n in names:
            data = dt.eval(f"(() => {{ const b = FS.readFile('/prefs/{n}'); let s = '';"
                           " for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));"
                           " return btoa(s); })()")
            with open(os.path.join(folder, n), "wb") as f:
                f.write(base64.b64decode(data))
        db = os.path.join(folder, "prefs.db")
        if not os.path.exists(db):
            return None
        con = sqlite3.connect(db)
        try:
            row = con.execute("SELECT ival FROM prefs WHERE key = ?", (key,)).fetchone()
        finally:
            con.close()
        return row[0] if row else None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
