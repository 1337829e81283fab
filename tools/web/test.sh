#!/usr/bin/env bash
# The browser checks: the web build (build-web/, from tools/web/build.sh) in headless Chromium,
# served from 127.0.0.1. One line per check and a closing "N passed, N failed" line.
# Usage: tools/web/test.sh [--only=download,gates,demo,menu,overworld,save,level1,touch,touch-layout,fullscreen,back,sound]
#                         [--keep=DIR]   (keeps the screenshots and the pages' reports)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
[ -f "$ROOT/build-web/game.wasm" ] || { echo "test.sh: no build-web/; run tools/web/build.sh first" >&2; exit 1; }
exec python3 "$ROOT/tools/web/browser.py" --root "$ROOT/build-web" "$@"
