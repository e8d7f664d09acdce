"""The browser build in headless Chromium on loopback: the page draws, says so where WebGL 2 is
missing, plays an autoplay round as the native headless build does for the same seed, and keeps
the record across a reload. Run by `bash scripts/web.sh test` after a build."""

import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib
import functools

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PAGE = os.path.join(ROOT, "build-web", "page")
NATIVE = os.path.join(ROOT, "build", "app", "skarden")
SEED = 7
# Fields of a round's line that physics decides; the browser's maths library and Bullet's
# scalar (not SSE) code round differently from the desktop's, so these may differ a little.
PHYSICAL = {"distance", "rotation", "coins", "best", "collected"}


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


def round_line(page, query, timeout=600):
    page.open(SERVER.url + query)
    line = page.wait_for_console(lambda text: text.startswith("{"), timeout)
    assert line is not None, "no round line; the console said:\n" + "\n".join(page.console[-30:])
    return json.loads(line)


def wait_saved(page, timeout=60):
    """Until the game has ended and its data folder reached IndexedDB."""
    assert page.wait_for_console(lambda text: text == "skarden: ended", timeout) is not None
    for _ in range(int(timeout * 2)):
        if page.evaluate("Module.skardenSyncs > 0 && !Module.skardenSyncing"):
            return
        page.pump(0.5)
    raise AssertionError("the data folder was never written to IndexedDB")


class WebBuildTest(unittest.TestCase):
    def test_the_page_draws_the_game(self):
        with browser.Browser(1280, 720) as page:
            page.open(SERVER.url + "?quality=cheap")
            self.assertIsNotNone(page.wait_for_console(lambda t: "Picture:" in t, 120),
                                 "\n".join(page.console))
            page.pump(5)
            shot = os.path.join(tempfile.mkdtemp(), "page.png")
            page.screenshot(shot)
        width, height, rows = read_png(shot)
        self.assertGreaterEqual(width, 1000)
        sky = rows[height // 20][width // 2]
        road = rows[height * 4 // 5][width // 2]
        self.assertGreater(sky[2], sky[0] + 40, "the sky is not blue: %s" % (sky,))
        self.assertLess(max(road) - min(road), 30, "the road is not grey: %s" % (road,))
        self.assertLess(max(road), 140, "the road is not dark: %s" % (road,))
        colours = {rows[y][x] for y in range(0, height, 8) for x in range(0, width, 8)}
        self.assertGreater(len(colours), 50, "the picture is nearly blank")

    def test_without_webgl2_the_page_says_so(self):
        with browser.Browser(640, 360, extra=["--disable-webgl2"]) as page:
            page.open(SERVER.url)
            page.pump(3)
            status = page.evaluate("document.getElementById('status').textContent")
            canvas = page.evaluate("getComputedStyle(document.getElementById('canvas')).display")
        self.assertIn("WebGL 2", status)
        self.assertEqual(canvas, "none")

    def test_autoplay_matches_the_native_build_and_the_record_survives_a_reload(self):
        with tempfile.TemporaryDirectory() as data:
            native = json.loads(subprocess.run(
                [NATIVE, "--headless", "--autoplay", "1", "--seed", str(SEED), "--data-dir",
                 data], check=True, capture_output=True, text=True).stdout.splitlines()[-1])
        query = "?autoplay=1&seed=%d&quality=cheap&steps=10" % SEED
        with browser.Browser(480, 270) as page:
            first = round_line(page, query)
            wait_saved(page)
            record = page.evaluate(
                "Module.FS.readFile('/data/Save/UserData.json', {encoding: 'utf8'})")
            second = round_line(page, query)
        print("\nbrowser: %s\nnative:  %s" % (json.dumps(first), json.dumps(native)))
        for key in native:
            if key not in PHYSICAL:
                self.assertEqual(first[key], native[key], key)
        # Bound on what the two builds' rounding makes of the same taps.
        self.assertLess(abs(first["distance"] - native["distance"]),
                        0.01 * native["distance"], (first, native))
        # The record the browser wrote is the desktop's format: the stock tool opens it.
        with open(os.path.join(ROOT, "content", "Config", "SaveKey.txt"), "rb") as f:
            key = f.read().strip().hex()
        plain = subprocess.run(["openssl", "enc", "-d", "-aes-128-ecb", "-K", key, "-base64",
                                "-A"], input=record.encode(), check=True,
                               capture_output=True).stdout
        self.assertEqual(json.loads(plain)["Coin"], first["coins"])
        # The second page read the first one's record: the coins went on from there.
        self.assertGreater(second["coins"], first["coins"])
        self.assertGreaterEqual(second["best"], first["best"])


if __name__ == "__main__":
    with Server() as SERVER:
        unittest.main(verbosity=2)
