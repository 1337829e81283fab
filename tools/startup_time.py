#!/usr/bin/env python3
"""Start to first shown frame of the game, several runs: min and median.

    tools/startup_time.py [--runs=N] [--game=build/kelvarine] [-- game switches...]
    taskset -c 2,3 tools/startup_time.py            (as on a two-core machine)

Each run starts the game with --quit-after=0 --profile-startup (offscreen unless
SDL_VIDEODRIVER says otherwise) in a data folder of its own, kept across the runs
(one run first, not counted, makes its save). The time is taken from just before the
program is started to the moment its first frame was presented, which the game prints
on the clock this script reads; the game's own breakdown of the fastest run follows.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def main(argv):
    runs, game, extra = 7, os.path.join(os.path.dirname(__file__), "..", "build", "kelvarine"), []
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--":
            extra = args
            break
        if a.startswith("--runs="):
            runs = max(1, int(a.split("=", 1)[1]))
        elif a.startswith("--game="):
            game = a.split("=", 1)[1]
        else:
            print(__doc__)
            return 2
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    with tempfile.TemporaryDirectory(prefix="kel-startup-") as data:
        env["XDG_DATA_HOME"] = data
        cmd = [game, "--quit-after=0", "--profile-startup"] + extra
        spans, lines = [], []
        for i in range(runs + 1):
            t0 = time.monotonic()
            out = subprocess.run(cmd, env=env, capture_output=True, text=True).stdout
            m = re.search(r"^Start-up:.*\(frame at monotonic ([0-9.]+) s\)$", out, re.M)
            if not m:
                print("no start-up line from", " ".join(cmd), file=sys.stderr)
                return 1
            if i == 0:
                continue  # makes the save; the first screen of a new player differs
            spans.append((float(m.group(1)) - t0) * 1000.0)
            lines.append(m.group(0))
    load = os.getloadavg()
    print("start to first frame over %d runs: min %.0f ms, median %.0f ms, max %.0f ms (goal <= 200 ms); "
          "load average %.1f %.1f %.1f on %d cores" % (runs, min(spans), statistics.median(spans), max(spans),
                                                      load[0], load[1], load[2], os.cpu_count() or 0))
    print("fastest run:", lines[spans.index(min(spans))])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
