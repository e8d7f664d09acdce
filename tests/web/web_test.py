"""The browser build in headless Chromium on loopback: the page draws, says so where WebGL 2 is
missing, plays an autoplay round as the native headless build does for the same seed, and keeps
the record across a reload, recovering it from its backup when the stored one is damaged. Run by `bash scripts/web.sh test` after a build."""

import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib
import functools

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PAGE = os.path.join(ROOT, "build-web", "page")
NATIVE = os.path.join(ROOT, "build", "app", "skarden")
# A seed whose car, spinning through the air, meets angles where the C libraries' sinf differ
# in the last bit (a round played with them parts from the desktop's by decimetres).
SEED = 11


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, header = 8, b"", None
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour = header[8], header[9]
    assert depth == 8 and colour in (2, 6), (depth, colour)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """The built page over HTTP on a free loopback port."""

    def __enter__(self):
        handler = functools.partial(QuietHandler, directory=PAGE)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


def wait_until(page, expression, timeout):
    """Until the page's own signal (a JavaScript expression) holds; false on running out."""
    deadline = time.monotonic() + timeout
    while not page.evaluate(expression):
        if time.monotonic() > deadline:
            return False
        page.pump(0.2)
    return True


def round_line(page, query, timeout=900):
    page.open(SERVER.url + query)
    line = page.wait_for_console(lambda text: text.startswith("{"), timeout)
    assert line is not None, "no round line; the console said:\n" + "\n".join(page.console[-30:])
    return json.loads(line)


def wait_saved(page, timeout=120):
    """Until the game has ended and its data folder reached IndexedDB."""
    assert page.wait_for_console(lambda text: text == "skarden: ended", timeout) is not None
    assert wait_until(page, "Module.skardenSyncs > 0 && !Module.skardenSyncing", timeout), \
        "the data folder was never written to IndexedDB"


def check_picture(test, shot):
    width, height, rows = read_png(shot)
    test.assertGreaterEqual(width, 1000)
    sky = rows[height // 20][width // 2]
    test.assertGreater(sky[2], sky[0] + 40, "the sky is not blue: %s" % (sky,))
    # The road, wherever the camera has it now: dark grey over much of the lower third.
    lower = [rows[y][x] for y in range(height * 2 // 3, height, 8) for x in range(0, width, 8)]
    road = sum(1 for p in lower if max(p) - min(p) < 30 and max(p) < 140)
    test.assertGreater(road, len(lower) // 10, "no road in the lower third")
    colours = {rows[y][x] for y in range(0, height, 8) for x in range(0, width, 8)}
    test.assertGreater(len(colours), 50, "the picture is nearly blank")


def decrypt(text):
    with open(os.path.join(ROOT, "content", "Config", "SaveKey.txt"), "rb") as f:
        key = f.read().strip().hex()
    return json.loads(subprocess.run(
        ["openssl", "enc", "-d", "-aes-128-ecb", "-K", key, "-base64", "-A"],
        input=text.encode(), check=True, capture_output=True).stdout)


RECORD = "/data/Save/UserData.json"
# A standard-mapping gamepad as the browser's Gamepad API shows one; skardenTestPad(down)
# presses or lets go of its south button (button 0), with a new timestamp as a real pad's.
GAMEPAD = """
(function () {
  var down = false, stamp = 1;
  navigator.getGamepads = function () {
    var buttons = [];
    for (var i = 0; i < 17; ++i) {
      var on = i === 0 && down;
      buttons.push({pressed: on, touched: on, value: on ? 1 : 0});
    }
    return [{id: 'Test pad', index: 0, connected: true, mapping: 'standard', timestamp: stamp,
             axes: [0, 0, 0, 0], buttons: buttons}];
  };
  window.skardenTestPad = function (pressed) { down = pressed; stamp++; };
})();
"""


class WebBuildTest(unittest.TestCase):
    def test_without_webgl2_the_page_says_so(self):
        with browser.Browser(640, 360, extra=["--disable-webgl2"]) as page:
            page.open(SERVER.url)
            self.assertTrue(wait_until(page, "window.skardenNoWebGl2 === true", 60))
            status = page.evaluate("document.getElementById('status').textContent")
            canvas = page.evaluate("getComputedStyle(document.getElementById('canvas')).display")
        self.assertIn("WebGL 2", status)
        self.assertEqual(canvas, "none")

    def test_where_storage_is_refused_the_game_plays_and_says_progress_is_not_kept(self):
        with browser.Browser(480, 270) as page:
            # As a private window may: IndexedDB refuses with a security error.
            page.before_each_page(
                "Object.defineProperty(window, 'indexedDB', {get() {"
                " throw new DOMException('The operation is insecure.', 'SecurityError'); }});")
            page.open(SERVER.url + "?quality=cheap")
            self.assertTrue(wait_until(page, "Module.skardenFrames >= 30", 300),
                            "\n".join(page.console[-30:]))
            note = page.evaluate("document.getElementById('note').textContent")
            status = page.evaluate("document.getElementById('status').style.display")
        self.assertEqual(note, "Progress is not kept in this browser.")
        self.assertEqual(status, "none")

    # The game's one button from a phone's screen or a gamepad: a tap on the canvas, or the
    # pad's south button, starts a round from the lobby as a click does.
    def test_a_tap_or_a_gamepad_button_presses_the_button(self):
        presses = {
            "touch": ("Input.dispatchTouchEvent", {"type": "touchStart",
                                                   "touchPoints": [{"x": 240, "y": 110}]},
                      {"type": "touchEnd", "touchPoints": []}),
            "gamepad": ("Runtime.evaluate", {"expression": "skardenTestPad(true)"},
                        {"expression": "skardenTestPad(false)"}),
        }
        for kind, (method, down, up) in presses.items():
            with self.subTest(kind), browser.Browser(480, 270) as page:
                page.before_each_page(GAMEPAD)
                page.call("Emulation.setTouchEmulationEnabled", {"enabled": True})
                page.open(SERVER.url + "?quality=cheap")
                self.assertTrue(wait_until(page, "Module.skardenFrames >= 30", 300),
                                "\n".join(page.console[-30:]))
                page.call(method, down)
                # Held for a few of the game's frames, then let go: the lobby's button clicks.
                frames = page.evaluate("Module.skardenFrames")
                self.assertTrue(wait_until(page, "Module.skardenFrames >= %d" % (frames + 3), 60))
                page.call(method, up)
                started = page.wait_for_console(lambda text: text.endswith("] 开始"), 60)
                self.assertIsNotNone(started, "no round started; the console said:\n" +
                                     "\n".join(page.console[-30:]))
                if kind == "gamepad":
                    self.assertTrue(any("game controller connected" in text
                                        for text in page.console), "\n".join(page.console))

    # One page draws and plays a round; a second, after the stored record was damaged, takes
    # up the backup the first one left and plays on from it.
    def test_the_page_draws_plays_as_the_native_build_and_keeps_the_record(self):
        with tempfile.TemporaryDirectory() as data:
            native = json.loads(subprocess.run(
                [NATIVE, "--headless", "--autoplay", "1", "--seed", str(SEED), "--buy", "none",
                 "--data-dir", data], check=True, capture_output=True,
                text=True).stdout.splitlines()[-1])
        query = "?autoplay=1&seed=%d&quality=cheap&steps=10&buy=none" % SEED
        shot = os.path.join(tempfile.mkdtemp(), "page.png")
        with browser.Browser(1280, 720) as page:
            page.open(SERVER.url + query)
            self.assertTrue(wait_until(page, "Module.skardenFrames >= 20", 300),
                            "\n".join(page.console[-30:]))
            page.screenshot(shot)
            line = page.wait_for_console(lambda text: text.startswith("{"), 900)
            self.assertIsNotNone(line, "\n".join(page.console[-30:]))
            first = json.loads(line)
            wait_saved(page)
            record = page.evaluate("Module.FS.readFile('%s', {encoding: 'utf8'})" % RECORD)
            backup = page.evaluate("Module.FS.readFile('%s.bak', {encoding: 'utf8'})" % RECORD)
            syncs = page.evaluate("Module.skardenSyncs")
            page.evaluate("Module.FS.writeFile('%s', 'not a record'); Module.skardenPersist()"
                          % RECORD)
            self.assertTrue(wait_until(
                page, "Module.skardenSyncs > %d && !Module.skardenSyncing" % syncs, 120))
            second = round_line(page, query)
            saved = page.evaluate("Module.FS.readdir('/data/Save')")
            console = list(page.console)
        print("\nbrowser: %s\nnative:  %s" % (json.dumps(first), json.dumps(native)))
        check_picture(self, shot)
        # The same round to the last digit: distance, spin score, coins and all.
        self.assertEqual(first, native)
        # The record the browser wrote is the desktop's format: the stock tool opens it.
        self.assertEqual(decrypt(record)["Coin"], first["coins"])
        self.assertEqual(decrypt(backup)["Coin"], first["coins"])
        # The damaged record was kept aside and the backup taken up: the coins went on.
        self.assertTrue(any(name.startswith("UserData.json.damaged-") for name in saved), saved)
        self.assertTrue(any("Restored the record %s from its backup" % RECORD in text
                            for text in console), "\n".join(console[-40:]))
        self.assertGreater(second["coins"], first["coins"])
        self.assertGreaterEqual(second["best"], first["best"])


if __name__ == "__main__":
    with Server() as SERVER:
        unittest.main(verbosity=2)
