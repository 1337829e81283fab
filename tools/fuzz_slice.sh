#!/bin/bash
# Random input on the overworld slice: for each frame rate (30, 60, 144 fps) and each seed, a
# 10,000-event replay (keys, actions, mouse, touches, pads, focus changes, resizes; see
# tools/replayfuzz) played
# headless at that fixed frame time, then one shorter one rendered offscreen. A run must end
# with exit code 0 on the replay's quit line and without a sanitizer report or an error line.
#   tools/fuzz_slice.sh BUILD_DIR [SEEDS] [EVENTS]      e.g. tools/fuzz_slice.sh build-asan 3
set -u
build=${1:-build}
seeds=${2:-2}
events=${3:-10000}
exe=$build/kelvarine
gen=$build/tools/replayfuzz/replayfuzz
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

play() {  # name, fps, seed, events, seconds, stay, extra args...
  local name=$1 fps=$2 seed=$3 n=$4 secs=$5 stay=$6
  shift 6
  "$gen" --seed="$seed" --events="$n" --fps="$fps" --seconds="$secs" --stay="$stay" >"$work/$name.jsonl"
  mkdir -p "$work/home-$name"
  local t0=$(date +%s)
  XDG_DATA_HOME=$work/home-$name "$exe" --overworld --replay="$work/$name.jsonl" "$@" >"$work/$name.out" 2>&1
  local rc=$? t1=$(date +%s)
  local bad=$(grep -cE 'ERROR|Sanitizer|runtime error' "$work/$name.out")
  if ((rc != 0 || bad != 0)); then
    failures=$((failures + 1))
    echo "FAIL $name: exit code $rc, $bad error lines"
    grep -E 'ERROR|Sanitizer|runtime error' "$work/$name.out" | head -5
    cp "$work/$name.jsonl" "./fuzz-$name.jsonl" && echo "  replay kept as fuzz-$name.jsonl"
  else
    echo "ok   $name: $n events at $fps fps over $secs s of game time, $((t1 - t0)) s wall"
  fi
}

for fps in 30 60 144; do
  for ((seed = 1; seed <= seeds; seed++)); do
    # Odd seeds stay in the slice all along; even ones may wander off to the menus and back.
    play "headless-${fps}fps-seed$seed" "$fps" "$seed" "$events" 60 $((seed % 2)) --headless \
      --fixed-dt="$(awk "BEGIN{printf \"%.9f\", 1/$fps}")"
  done
done
# Drawn for real (offscreen GL), so the resizes reach the renderer. The GL driver unloads
# itself at exit and leaves a few hundred bytes the leak checker cannot name (any offscreen
# run of a sanitizer build does, input or not): leaks are checked by the headless runs.
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} LSAN_OPTIONS="${LSAN_OPTIONS:-}:detect_leaks=0" \
  play "offscreen-60fps" 60 99 1500 15 1 --fixed-dt=0.016666667
echo "$failures failing runs"
((failures == 0))
