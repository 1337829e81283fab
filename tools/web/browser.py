#!/usr/bin/env python3
"""The browser checks' runner: serves build-web/ on 127.0.0.1, opens one page in headless
Chromium per check, waits for the page's exit report and judges it. One line per check and a
closing "N passed, N failed" line; the exit code is 0 only when every check passed."""
import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import devtools

HERE = os.path.dirname(os.path.abspath(__file__))
DOWNLOAD_GOAL = 20_000_000  # bytes a phone downloads for the page, compressed


def find_chromium():
    for name in (os.environ.get("KEL_CHROMIUM", ""), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Session:
    def __init__(self, root, work, chromium):
        self.root, self.work, self.chromium = root, work, chromium
        self.reports = os.path.join(work, "reports")
        self.files = os.path.join(work, "files")
        os.makedirs(self.reports)
        os.makedirs(self.files)
        port_file = os.path.join(work, "port")
        self.server = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "server.py"), "--root", root, "--port", "0",
             "--reports", self.reports, "--files", self.files, "--port-file", port_file],
            stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read())

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def url(self, name, query):
        return f"http://127.0.0.1:{self.port}/index.html?report={name}" + (("&" + query) if query else "")

    def browser_args(self, profile, autoplay=True):
        args = [self.chromium, "--headless=new", "--use-gl=angle", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist", "--no-first-run", "--disable-sync",
                "--disable-background-networking", "--disable-component-update", "--disable-quic",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--window-size=1280,720", f"--user-data-dir={profile}"]
        if autoplay:
            args.append("--autoplay-policy=no-user-gesture-required")
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root otherwise
        return args

    def exit_report(self, name):
        path = os.path.join(self.reports, name + ".exit")
        try:
            with open(path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def log(self, name):
        path = os.path.join(self.reports, name + ".log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()

    def live(self, name, query, touch=False, autoplay=True, profile=None):
        """A page driven through the DevTools protocol, as a player's hands drive it: returns the
        browser once the program runs. With touch, the page is a 1280 x 720 touch screen."""
        b = devtools.Browser(self.browser_args(profile or os.path.join(self.work, "profile-" + name), autoplay) + ["about:blank"])
        try:
            b.attach_page()
            b.send("Page.enable")
            b.send("Runtime.enable")
            if touch:
                b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
                b.send("Emulation.setDeviceMetricsOverride",
                       {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": True})
            else:
                b.send("Emulation.setDeviceMetricsOverride",
                       {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False})
            b.send("Page.navigate", {"url": self.url(name, query)})
            if not b.wait_for("typeof Module !== 'undefined' && !!Module.calledRun", 120):
                raise devtools.DevtoolsError("the program did not start within 120 s")
        except Exception:
            b.close()
            raise
        return b

    def open(self, name, query, timeout, profile=None):
        """Runs one page until it reports its end (or the timeout). Returns (log, exit report or None)."""
        profile = profile or os.path.join(self.work, "profile-" + name)
        args = self.browser_args(profile) + [self.url(name, query)]
        exit_path = os.path.join(self.reports, name + ".exit")
        started = time.monotonic()
        browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        report = None
        try:
            while time.monotonic() - started < timeout:
                if os.path.exists(exit_path):
                    time.sleep(0.3)  # the last log lines are posted just before
                    try:
                        with open(exit_path) as f:
                            report = json.load(f)
                        break
                    except ValueError:
                        continue
                if browser.poll() is not None:
                    break
                time.sleep(0.2)
        finally:
            try:
                os.killpg(browser.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                browser.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(browser.pid, signal.SIGKILL)
                browser.wait()
        log = ""
        log_path = os.path.join(self.reports, name + ".log")
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                log = f.read()
        if report is not None:
            report["seconds"] = time.monotonic() - started
        return log, report

    def start_files(self, name):
        path = os.path.join(self.reports, name + ".start-files")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return json.load(f)


# ---- PNG reading (stb writes 8-bit RGB or RGBA, any filter) -------------------------------

def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError("unexpected PNG format")
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def patch_change(a_png, b_png, centre, half):
    """Mean absolute difference of two same-sized pictures over a square around a point."""
    w, h, abpp, arows = read_png(a_png)
    _, _, bbpp, brows = read_png(b_png)
    x0, x1 = max(0, centre[0] - half), min(w, centre[0] + half)
    y0, y1 = max(0, centre[1] - half), min(h, centre[1] + half)
    total, n = 0, 0
    for y in range(y0, y1, 2):
        ar, br = arows[y], brows[y]
        for x in range(x0, x1, 2):
            for c in range(3):
                total += abs(ar[x * abpp + c] - br[x * bbpp + c])
            n += 3
    return total / max(n, 1)


def picture_facts(png):
    """Distinct colours (coarsely binned) and the mean colours of the top and bottom thirds."""
    w, h, bpp, rows = read_png(png)
    colours = set()
    top, bottom = [0, 0, 0, 0], [0, 0, 0, 0]
    for y in range(0, h, 2):
        row = rows[y]
        for x in range(0, w, 2):
            r, g, b = row[x * bpp], row[x * bpp + 1], row[x * bpp + 2]
            colours.add((r >> 3, g >> 3, b >> 3))
            band = top if y < h / 3 else bottom if y >= 2 * h / 3 else None
            if band is not None:
                band[0] += r; band[1] += g; band[2] += b; band[3] += 1
    mean = lambda s: tuple(v / max(s[3], 1) for v in s[:3])
    return len(colours), mean(top), mean(bottom)


# ---- the checks ---------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--only", help="comma-separated check names")
    ap.add_argument("--keep", help="keep the reports and screenshots in this folder")
    a = ap.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("browser checks: no chromium on PATH (tools/bootstrap.sh web installs it)")
        print("0 passed, 1 failed")
        return 1
    work = tempfile.mkdtemp(prefix="kel-web-")
    s = Session(a.root, work, chromium)
    results = []
    only = set(a.only.split(",")) if a.only else None

    def check(name, ok, detail):
        results.append(ok)
        print(f"{'PASS' if ok else 'FAIL'}  {name}: {detail}", flush=True)

    def wanted(name):
        return only is None or name in only

    try:
        if wanted("download"):
            # Everything the page loads, as a server compresses it (gzip): a phone's download.
            sizes = {}
            for f in ("index.html", "game.js", "game.wasm", "game.data"):
                with open(os.path.join(a.root, f), "rb") as fh:
                    sizes[f] = len(zlib.compress(fh.read(), 6))
            total = sum(sizes.values())
            check("download", total <= DOWNLOAD_GOAL, f"{total / 1e6:.1f} MB with gzip (goal {DOWNLOAD_GOAL / 1e6:.0f} MB): "
                  + ", ".join(f"{k} {v / 1e6:.2f}" for k, v in sizes.items()))

        if wanted("gates"):
            log, rep = s.open("gates", "gates&headless", 900)
            passes = [l for l in log.splitlines() if "PASS" in l]
            ok = rep is not None and rep["code"] == 0 and "=== RESULTS: 9/9 passed ===" in log
            check("gates", ok, f"{len(passes)} PASS lines, exit {rep and rep['code']}, "
                  f"{rep['seconds']:.0f} s" if rep else "no exit report (timed out or crashed)\n" + log[-1500:])

        if wanted("demo"):
            log, rep = s.open("demo", "demo&headless", 900)
            ok = rep is not None and "[DemoDriver] result=complete" in log
            check("demo", ok, f"exit {rep['code']}, {rep['seconds']:.0f} s" if rep
                  else "no exit report\n" + log[-1500:])

        for name, query, need_sky in (("menu", "quit-after=4", False), ("overworld", "overworld&quit-after=6", True)):
            if not wanted(name):
                continue
            shot = f"/{name}.png"
            log, rep = s.open(name, f"{query}&screenshot={shot}", 300)
            if not rep or shot not in rep.get("screenshots", {}):
                check(name + " renders", False, "no screenshot\n" + log[-1500:])
                continue
            png = bytes(rep["screenshots"][shot])
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                with open(os.path.join(a.keep, name + ".png"), "wb") as f:
                    f.write(png)
            colours, top, bottom = picture_facts(png)
            differ = sum(abs(t - b) for t, b in zip(top, bottom))
            ok = colours >= 64 and (differ >= 24 or not need_sky)
            check(name + " renders", ok, f"{colours} colours, top {tuple(round(v) for v in top)} "
                  f"bottom {tuple(round(v) for v in bottom)}, page ended {rep['seconds']:.0f} s after the browser started")

        if wanted("save"):
            # One browser profile across page loads, as a player's own browser keeps it.
            profile = os.path.join(work, "profile-save")
            # The autopilot's run leaves a save (its progress), as a player's does.
            log1, rep1 = s.open("save1", "demo&headless", 600, profile)
            first = (rep1 or {}).get("files", {})
            saved = "kelvarine_save.json" in first
            log2, rep2 = s.open("save2", "quit-after=1", 300, profile)
            seen = s.start_files("save2") or {}
            kept = saved and seen.get("kelvarine_save.json") == first.get("kelvarine_save.json")
            check("save persists", kept, "the save written in one page load is read in the next"
                  if kept else f"first load wrote {sorted(first)}, the next saw {sorted(seen)}")
            log3, rep3 = s.open("save3", "damage-save&quit-after=1", 300, profile)
            log4, rep4 = s.open("save4", "quit-after=1", 300, profile)
            later = s.start_files("save4") or {}
            copied = later.get("kelvarine_save.json.bad", "").startswith('{"version": 3, "sector_st')
            warned = "is damaged and was not loaded" in log3
            check("damaged save copied aside", copied and warned,
                  "copy kept as kelvarine_save.json.bad and still there at the next load"
                  if copied and warned else f"warning {'seen' if warned else 'missing'}, files {sorted(later)}")

        if wanted("level1"):
            # The recorded input that wins 1-1 on the desktop (ctest's cli_level1_replay_wins),
            # replayed in the page: headless frames are fixed, so the same flight follows.
            shutil.copy(os.path.join(HERE, "..", "..", "tests", "data", "web", "level1_win.jsonl"),
                        os.path.join(s.files, "level1_win.jsonl"))
            log, rep = s.open("level1", "fetch=level1_win.jsonl&headless&screen=scenes/sector/SectorGame&sector=1"
                              "&replay=/test/level1_win.jsonl&quit-after=20", 300)
            stars = None
            try:
                stars = json.loads(rep["files"]["kelvarine_save.json"]).get("sector_stars", {}).get("0")
            except (TypeError, KeyError, ValueError):
                pass
            check("level 1-1 won by replay", bool(stars), f"{stars} stars for level 1-1 in the save" if stars
                  else "no stars for level 1-1 in the save\n" + log[-1500:])

        def keep(name, png):
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                with open(os.path.join(a.keep, name + ".png"), "wb") as f:
                    f.write(png)

        def shown(b, timeout=30):
            """Waits until the page shows a picture (the boot screen is one flat colour)."""
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                png = b.screenshot()
                if picture_facts(png)[0] >= 64:
                    return png
                b.pump(0.25)
            raise devtools.DevtoolsError(f"no picture within {timeout} s")

        def live_check(name, run):
            """A check that drives a page with a player's hands; a protocol failure fails it."""
            try:
                ok, detail = run()
            except Exception as e:  # the protocol's failures, and a page that broke the check's script
                ok, detail = False, f"{type(e).__name__}: {e}\n" + s.log(name)[-1500:]
            check(name, ok, detail)

        if wanted("touch"):
            def touch_flight():
                # The same pull that wins 1-1 in the recorded input, made by a finger on a touch
                # screen, in real time: Chromium's touch events through SDL to the aim.
                b = s.live("touch", "screen=scenes/sector/SectorGame&sector=1", touch=True)
                try:
                    shown(b)
                    b.pump(1)
                    start, end = (640.0, 360.0), (436.28, 370.68)
                    b.touch("touchStart", [start])
                    for i in range(1, 9):
                        b.pump(0.05)
                        b.touch("touchMove", [(start[0] + (end[0] - start[0]) * i / 8,
                                               start[1] + (end[1] - start[1]) * i / 8)])
                    b.pump(0.3)
                    keep("touch-aim", b.screenshot())
                    b.touch("touchEnd", [])
                    stars = b.wait_for("(function () { try { return JSON.parse(FS.readFile("
                                       "'/kelvarine/kelvarine_save.json', {encoding: 'utf8'})).sector_stars['0'] || 0; }"
                                       " catch (e) { return 0; } })()", 60, step=0.5)
                    keep("touch-won", b.screenshot())
                finally:
                    b.close()
                return bool(stars), (f"a finger's pull won level 1-1 ({stars} stars)" if stars
                                     else "no stars for level 1-1 after the pull")
            live_check("touch", touch_flight)

        if wanted("touch-layout"):
            # Centres of the buttons at 1280 x 720 (TouchControls' offsets from the edges), and
            # the stick's.
            places = [(1280 - 100, 720 - 180), (1280 - 60, 720 - 100), (1280 - 160, 720 - 100),
                      (1280 - 100, 720 - 260), (1280 - 60, 720 - 340), (1280 - 160, 720 - 340),
                      (1280 - 220, 720 - 180), (1280 - 46, 46), (90, 600)]

            def touch_layout():
                # The overworld's touch controls: hidden until the first touch, then the stick and
                # the buttons at their places; the stick walks the runner.
                b = s.live("touch-layout", "overworld", touch=True)
                try:
                    # Once the world is up and its opening camera has come to rest.
                    before = shown(b, 60)
                    end = time.monotonic() + 30
                    while True:
                        b.pump(1)
                        still = b.screenshot()
                        if max(patch_change(before, still, p, 14) for p in places) < 4 \
                                or time.monotonic() > end:
                            break
                        before = still
                    b.tap(900, 200)  # the look drag's half: no button there
                    b.pump(1)
                    controls = b.screenshot()
                    keep("touch-layout", controls)
                    b.touch("touchStart", [(90, 600)])
                    for i in range(1, 11):
                        b.pump(0.05)
                        b.touch("touchMove", [(90, 600 - 6 * i)])
                    b.pump(1.5)
                    walked = b.screenshot()
                    keep("touch-walk", walked)
                    b.touch("touchEnd", [])
                finally:
                    b.close()
                idle = [patch_change(before, still, p, 14) for p in places]
                after = [patch_change(still, controls, p, 14) for p in places]
                world_idle = patch_change(before, still, (640, 250), 120)
                world_walk = patch_change(controls, walked, (640, 250), 120)
                appeared = all(d > 8 and d > 3 * i for d, i in zip(after, idle))
                moved = world_walk > 6 and world_walk > 3 * world_idle
                return appeared and moved, (
                    f"controls appeared at {sum(1 for d, i in zip(after, idle) if d > 8 and d > 3 * i)}/{len(places)} "
                    f"places (change {min(after):.0f}..{max(after):.0f} against {max(idle):.0f} untouched); the stick "
                    f"{'walked' if moved else 'did not walk'} the runner (view change {world_walk:.0f} against {world_idle:.0f})")
            live_check("touch-layout", touch_layout)

        if wanted("fullscreen"):
            def fullscreen():
                # F11 asks for fullscreen. The game makes the request a frame after the key's
                # handler, as it does for the settings' switch after a tap; it must be granted
                # then, on the gesture's activation, not wait for the next handler (the key is
                # held down while the check looks). F11 again leaves it.
                b = s.live("fullscreen", "screen=scenes/ui/MainMenu")
                try:
                    b.evaluate("window.kelFs = []; document.addEventListener('fullscreenchange', function () {"
                               " kelFs.push(document.fullscreenElement ? document.fullscreenElement.id : ''); }), 1")
                    shown(b)
                    f11 = {"key": "F11", "code": "F11", "windowsVirtualKeyCode": 122, "nativeVirtualKeyCode": 122}
                    b.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", **f11})
                    on = b.wait_for("document.fullscreenElement && document.fullscreenElement.id", 5)
                    b.send("Input.dispatchKeyEvent", {"type": "keyUp", **f11})
                    b.pump(0.5)
                    b.key("F11", "F11", 122, down_for=0.2)
                    off = b.wait_for("!document.fullscreenElement", 5)
                    changes = b.evaluate("kelFs")
                finally:
                    b.close()
                ok = on == "canvas" and off and changes == ["canvas", ""]
                return ok, (f"F11 took the canvas fullscreen while still held, and F11 again left it (changes {changes})"
                            if ok else f"fullscreen element while held {on!r}, left {off}, changes {changes}")
            live_check("fullscreen", fullscreen)

        if wanted("back"):
            def back_gesture():
                # The phone's back gesture is the history's back: on the first start it skips the
                # film (into the training flight); on the next start it skips the film to the main
                # menu, and from there it ends the game. The page never leaves.
                profile = os.path.join(work, "profile-back")
                b = s.live("back1", "", touch=True, profile=profile)
                try:
                    shown(b)  # the film (a back on the boot screen before it would end the game)
                    b.pump(0.5)
                    b.evaluate("history.back(), 1")
                    b.pump(2)
                    first = s.exit_report("back1")
                finally:
                    b.close()
                b = s.live("back2", "", touch=True, profile=profile)
                try:
                    shown(b)
                    b.pump(0.5)
                    b.evaluate("history.back(), 1")
                    b.pump(2)
                    second = s.exit_report("back2")
                    keep("back-menu", b.screenshot())
                    # The menu may still be fading in on a slow machine: a back it did not take yet
                    # is given again.
                    third, tries = None, 0
                    while third is None and tries < 3:
                        tries += 1
                        b.evaluate("history.back(), 1")
                        end = time.monotonic() + 3
                        while third is None and time.monotonic() < end:
                            b.pump(0.2)
                            third = s.exit_report("back2")
                    where = b.evaluate("location.pathname")
                finally:
                    b.close()
                ok = first is None and second is None and third is not None and third["code"] == 0 \
                    and where == "/index.html"
                return ok, (f"the film was skipped twice, then back at the main menu ended the game (exit 0, "
                            f"{tries} {'try' if tries == 1 else 'tries'})"
                            if ok else f"ended after back 1: {first is not None}, after back 2: {second is not None}, "
                            f"after back 3: {third and third['code']}, page {where}")
            live_check("back", back_gesture)

        if wanted("sound"):
            def sound():
                # Without the switch that lets pages play at once: the sound must wait for the first
                # key, start with it, and what it plays must not be silence. An analyser hangs off
                # SDL's output node.
                b = s.live("sound", "screen=scenes/ui/MainMenu", autoplay=False)
                try:
                    b.wait_for("!!(Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode)", 10)
                    b.evaluate("""(function () {
                        var ctx = Module.SDL2.audioContext, an = ctx.createAnalyser();
                        an.fftSize = 2048;
                        Module.SDL2.audio.scriptProcessorNode.connect(an);
                        window.kelPeak = 0;
                        var d = new Float32Array(an.fftSize);
                        setInterval(function () {
                            an.getFloatTimeDomainData(d);
                            for (var i = 0; i < d.length; i++) kelPeak = Math.max(kelPeak, Math.abs(d[i]));
                        }, 40);
                        return 1; })()""")
                    b.pump(1.5)
                    before = b.evaluate("[Module.SDL2.audioContext.state, kelPeak]")
                    b.key("a", "KeyA", 65)
                    b.wait_for("Module.SDL2.audioContext.state === 'running'", 5)
                    b.pump(2.5)
                    after = b.evaluate("[Module.SDL2.audioContext.state, kelPeak]")
                finally:
                    b.close()
                ok = before[0] == "suspended" and after[0] == "running" and after[1] > 0.01
                return ok, (f"{before[0]} until the first key, then {after[0]}; output peak {after[1]:.3f}")
            live_check("sound", sound)
    finally:
        s.close()
        if a.keep:
            shutil.copytree(s.reports, os.path.join(a.keep, "reports"), dirs_exist_ok=True)
        shutil.rmtree(work, ignore_errors=True)

    passed = sum(1 for r in results if r)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if results and passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
