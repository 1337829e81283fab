#!/usr/bin/env bash
# Serves the browser build (build-web/, made by tools/web/build.sh) for a person to play, on
# this machine only: http://127.0.0.1:PORT/ (default 8080). URL parameters are the command
# line: ?sector=3, ?quality=low, ?gates, ?demo.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PORT="${1:-8080}"
[ -f "$ROOT/build-web/game.wasm" ] || { echo "serve.sh: no build-web/; run tools/web/build.sh first" >&2; exit 1; }
exec python3 "$ROOT/tools/web/server.py" --root "$ROOT/build-web" --port "$PORT"
