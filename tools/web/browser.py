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

HERE = os.path.dirname(os.path.abspath(__file__))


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

    def open(self, name, query, timeout, profile=None):
        """Runs one page until it reports its end (or the timeout). Returns (log, exit report or None)."""
        profile = profile or os.path.join(self.work, "profile-" + name)
        url = f"http://127.0.0.1:{self.port}/index.html?report={name}" + (("&" + query) if query else "")
        args = [self.chromium, "--headless=new", "--use-gl=angle", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist", "--no-first-run", "--disable-sync",
                "--disable-background-networking", "--disable-component-update", "--disable-quic",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--autoplay-policy=no-user-gesture-required",
                "--window-size=1280,720", f"--user-data-dir={profile}", url]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root otherwise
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
