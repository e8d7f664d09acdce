"""Headless Chromium driven over its DevTools pipe (stdlib only): open a page, collect its
console lines, wait for one, take screenshots. Used by the browser build's tests."""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class Browser:
    def __init__(self, width=1280, height=720, profile=None, extra=()):
        self._own_profile = profile is None
        self._profile = profile or tempfile.mkdtemp(prefix="skarden-chromium-")
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()
        # Chromium reads commands on fd 3 and writes answers on fd 4.
        self._process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--remote-debugging-pipe",
             "--user-data-dir=" + self._profile, "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--window-size=%d,%d" % (width, height),
             "--no-first-run", "--disable-gpu-watchdog"] + list(extra) + ["about:blank"],
            pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: (os.dup2(to_child_r, 3), os.dup2(from_child_w, 4)))
        os.close(to_child_r)
        os.close(from_child_w)
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self.console = []
        target = self._call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self._session = self._call("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]
        self.call("Runtime.enable")
        self.call("Page.enable")

    def close(self):
        try:
            self._call("Browser.close")
        except Exception:
            pass
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        os.close(self._to_child)
        os.close(self._from_child)
        if self._own_profile:
            shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _send(self, message):
        os.write(self._to_child, json.dumps(message).encode() + b"\0")

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("the browser did not answer")
            ready, _, _ = select.select([self._from_child], [], [], 0.5)
            if ready:
                chunk = os.read(self._from_child, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser went away")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def _handle_event(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                         for a in args))
        self._events.append(message)

    def _call(self, method, params=None, session=None, timeout=60):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self._handle_event(answer)

    def call(self, method, params=None, timeout=60):
        return self._call(method, params, self._session, timeout)

    def pump(self, seconds):
        """Take events for a while."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self._handle_event(self._receive(deadline))
        except TimeoutError:
            pass

    def before_each_page(self, source):
        """Run this script in every page opened from now on, ahead of the page's own."""
        self.call("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def open(self, url):
        self.console.clear()
        self.call("Page.navigate", {"url": url})

    def wait_for_console(self, predicate, timeout):
        """The first console line (from the start of the page) for which predicate holds."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            for line in self.console[seen:]:
                if predicate(line):
                    return line
            seen = len(self.console)
            if time.monotonic() > deadline:
                return None
            try:
                self._handle_event(self._receive(min(deadline, time.monotonic() + 1)))
            except TimeoutError:
                pass

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
