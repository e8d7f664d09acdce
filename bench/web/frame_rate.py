"""The browser build's speed against the desktop's, both on software renderers at 1280x720: the
built-in player's round in headless Chromium (SwiftShader) and in the game's window on Mesa's
software renderer under a virtual display, each for its first SKARDEN_BENCH_SECONDS (default 20); and the
page's download size. Run after `bash scripts/web.sh build`, on two cores:
    taskset -c 13,14 python3 bench/web/frame_rate.py"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import browser  # noqa: E402
import web_test  # noqa: E402

SECONDS = float(os.environ.get("SKARDEN_BENCH_SECONDS", "20"))
QUERY = "?autoplay=1&seed=7"


def browser_fps():
    with web_test.Server() as server, browser.Browser(1280, 720) as page:
        page.open(server.url + QUERY)
        assert web_test.wait_until(page, "Module.skardenFrames >= 30", 300)
        start, frames = time.monotonic(), page.evaluate("Module.skardenFrames")
        page.pump(SECONDS)
        return (page.evaluate("Module.skardenFrames") - frames) / (time.monotonic() - start)


def native_fps():
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    process = subprocess.Popen(
        ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", web_test.NATIVE, "--autoplay", "1",
         "--seed", "7", "--fps", "--data-dir", os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                            "skarden-bench-web")],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    rates, deadline = [], time.monotonic() + SECONDS + 5
    for line in process.stdout:
        match = re.search(r"Frame rate: ([0-9.]+)", line)
        if match:
            rates.append(float(match.group(1)))
        if time.monotonic() > deadline:
            break
    process.terminate()
    process.wait()
    # The first second includes the start.
    rates = rates[1:]
    return sum(rates) / len(rates) if rates else 0.0


def main():
    page = web_test.PAGE
    sizes = {name: os.path.getsize(os.path.join(page, name)) for name in os.listdir(page)}
    web, desktop = browser_fps(), native_fps()
    print("page download: %.1f MB (%s)" % (sum(sizes.values()) / 1e6, ", ".join(
        "%s %.1f MB" % (name, size / 1e6) for name, size in sorted(sizes.items()))))
    print("frames per second at 1280x720: browser (SwiftShader) %.1f, window (Mesa) %.1f, "
          "ratio %.2f" % (web, desktop, web / desktop if desktop else 0.0))


if __name__ == "__main__":
    main()
