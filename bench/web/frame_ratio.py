#!/usr/bin/env python3
"""Browser frame time over desktop frame time, for the same autopilot stretch.

Both sides run level 1 stage 0 with the autopilot and seed 1 for the same number of frames, at
the same window size (1280 x 720), graphics quality (--quality, 2 unless told) and controls (the
keyboard's: the page would take the touch controls on its emulated phone), on software rendering
(the desktop under Xvfb on Mesa's llvmpipe, Chromium on SwiftShader). One run each. The figure is wall-clock time per frame, drawing included: on the desktop the frame loop
times each frame without its pacing sleep (TRUCK_FRAME_STATS; the buffer swap waits for llvmpipe),
in the browser the time from the first frame to the last over their count (Chromium holds the
animation frames back while SwiftShader is behind, and never runs them faster than the display's
60 Hz). The game's own work per frame in the page (without the drawing, which runs in the
browser's GPU process) is printed beside it.
Prints both and FIGURE web_vs_native_frame <browser / desktop>.

Usage: frame_ratio.py --web build/web --native build/bin/truckgame [--frames 600] [--quality 2]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import webtest  # noqa: E402  (the server, the browser and the DevTools client)

# The stretch both sides play; the page's query says the same (browser_ms).
ARGS = ["--level", "1", "--stage", "0", "--autopilot", "--seed", "1", "--controls", "keys"]


def native_ms(binary, frames, data, quality):
    tmp = tempfile.mkdtemp(prefix="truck-bench-")
    try:
        env = dict(os.environ, TRUCK_FRAME_STATS="1", ALSOFT_DRIVERS="null", LIBGL_ALWAYS_SOFTWARE="1")
        # A windowed run of N frames draws every frame (a screenshot run would draw only its last
        # ones); the 60 Hz pacing sleep is outside what the frame loop times.
        cmd = ["xvfb-run", "-a", "-s", f"-screen 0 {webtest.W}x{webtest.H}x24", binary, *ARGS, "--quality", str(quality),
               "--data", data, "--prefs", os.path.join(tmp, "prefs.db"),
               "--width", str(webtest.W), "--height", str(webtest.H), "--frames", str(frames + 1)]
        out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=900)
        m = re.search(r"frame loop: (\d+) frames, ([0-9.]+) ms per frame", out.stderr)
        if out.returncode != 0 or not m:
            raise RuntimeError(f"desktop run failed ({out.returncode}): {out.stderr[-2000:]}")
        return float(m.group(2))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def browser_ms(web, frames, chromium, quality):
    server = webtest.serve(web)
    profile = tempfile.mkdtemp(prefix="truck-chromium-")
    proc = None
    try:
        proc, dt = webtest.start_chromium(chromium, profile)
        dt.call("Page.enable")
        dt.call("Runtime.enable")
        url = f"http://127.0.0.1:{server.server_address[1]}/truckgame.html?level=1&stage=0&autopilot=1&seed=1&controls=keys&quality={quality}"
        # Page time of the first frame and of the latest, seen from an animation-frame callback.
        dt.call("Page.addScriptToEvaluateOnNewDocument", source="""(function watch() {
            const M = window.Module;
            if (M && M.frames) {
              if (!window.firstSeen) window.firstSeen = {f: M.frames, t: performance.now()};
              window.lastSeen = {f: M.frames, t: performance.now()};
            }
            requestAnimationFrame(watch);
          })();""")
        webtest.open_page(dt, url, mobile=False)
        if not dt.wait_js(f"window.lastSeen && lastSeen.f >= {frames}", 900):
            raise RuntimeError("the browser did not run the frames")
        wall = dt.eval("(lastSeen.t - firstSeen.t) / (lastSeen.f - firstSeen.f)")
        work = dt.eval("Module.frameMsSum / Module.frames")
        return wall, work
    finally:
        if proc:
            webtest.stop(proc)
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web", required=True)
    ap.add_argument("--native", required=True)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "..", "data"))
    ap.add_argument("--frames", type=int, default=600)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--quality", type=int, default=2, choices=range(4))
    o = ap.parse_args()
    n = native_ms(o.native, o.frames, o.data, o.quality)
    w, work = browser_ms(o.web, o.frames, o.chromium, o.quality)
    print(f"web_frame: quality {o.quality}, desktop {n:.3f} ms, browser {w:.3f} ms per frame over {o.frames} frames "
          f"(the browser's game work alone {work:.3f} ms, {work / n:.2f} of the desktop's frame)")
    print(f"FIGURE web_vs_native_frame {w / n:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
