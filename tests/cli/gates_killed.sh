#!/bin/bash
# kill -9 at random moments of `--gates --headless` over a save with campaign progress: the
# player's save must be byte-identical after every kill, nothing may appear beside it but
# the results file, and the next whole run sweeps the killed runs' scratch folders.
#   gates_killed.sh EXE [KILLS]
set -u
exe=$1
kills=${2:-30}
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
data=$home/kelvarine
mkdir -p "$data"
# Written by hand, not by the game: a rewrite of the same progress would not be byte-identical.
cat > "$data/kelvarine_save.json" <<'SAVE'
{"version": 3, "sector_stars": {"0": 3, "1": 2, "2": 1}, "last_level": 2, "pilot": "KEL", "avatar": 2,
 "tutorial_done": true, "seen_intro": true,
 "upgrades": {"hook_range": 1, "thermal_suit": 0, "pulse_recharge": 0, "thruster_output": 0},
 "total_rewinds": 4, "high_scores": [{"tag": "KEL", "points": 4600, "level": 1, "avatar": 2}],
 "rewards": {"dust": 250}}
SAVE
cp "$data/kelvarine_save.json" "$home/expected"

fail() {
  echo "FAIL: $*"
  ls -la "$data"
  exit 1
}
run_whole() {
  XDG_DATA_HOME=$home "$exe" --gates --headless >"$home/out" 2>&1 || fail "a whole run exited with $?: $(cat "$home/out")"
}

# Whole runs first: how long the quickest takes is where the kills may fall.
span_us=0
for _ in 1 2 3; do
  t0=$(date +%s%N)
  run_whole
  t1=$(date +%s%N)
  us=$(((t1 - t0) / 1000))
  ((span_us == 0 || us < span_us)) && span_us=$us
done
cmp -s "$data/kelvarine_save.json" "$home/expected" || fail "a whole run changed the save"

killed=0
for ((i = 0; i < kills; i++)); do
  # Half the kills anywhere in the run, half in its second half, where the gates save.
  r=$(((RANDOM << 15 | RANDOM) % 1000000))
  if ((i % 2)); then delay_us=$((span_us * r / 1000000)); else delay_us=$((span_us / 2 + span_us * r / 2000000)); fi
  XDG_DATA_HOME=$home "$exe" --gates --headless >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -9 "$pid" 2>/dev/null
  { wait "$pid"; } 2>/dev/null
  # A run that ended before its kill says the machine got quicker: the span shrinks.
  if (($? == 137)); then killed=$((killed + 1)); else span_us=$((span_us * 9 / 10)); fi
  cmp -s "$data/kelvarine_save.json" "$home/expected" || fail "kill $i after ${delay_us} us changed the save"
  for f in "$data"/* "$data"/.[!.]*; do
    [ -e "$f" ] || continue
    case ${f##*/} in
      kelvarine_save.json | gate_results.json | gates-scratch-* | gates-new-*) ;;
      *) fail "kill $i after ${delay_us} us left ${f##*/} in the data folder" ;;
    esac
  done
done
((killed * 2 >= kills)) || fail "only $killed of $kills kills landed before the run ended"

run_whole
cmp -s "$data/kelvarine_save.json" "$home/expected" || fail "the last run changed the save"
# A run killed in the instant between making its folder and locking it leaves an empty
# gates-new-* folder, swept a minute later; every other leftover is swept at once.
left=$(cd "$data" && ls -A | grep -v '^gates-new-' | tr '\n' ' ')
[ "$left" = "gate_results.json kelvarine_save.json " ] || fail "left in the data folder: $left"
echo "$killed of $kills runs killed, each within the first ${span_us} us of its run; the save stayed byte-identical"
