#!/usr/bin/env bash
# Makes the store screenshots in packaging/screenshots/ with the game's own --screenshot,
# each at a fixed moment of a fixed-step run on a fresh save, so they come out the same
# every time. Needs a dev build in build/ (or BUILD=folder) and offscreen GL (Mesa).
#   tools/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${BUILD:-build}/kelvarine"
out=packaging/screenshots
mkdir -p "$out"
shoot() {  # file, seconds, switches...
  local file=$1 at=$2
  shift 2
  local home
  home=$(mktemp -d)
  XDG_DATA_HOME="$home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$exe" --window=1280x720 \
    --fixed-dt=0.0166667 --quit-after="$at" --screenshot="$out/$file" "$@" >/dev/null
  rm -rf "$home"
  echo "$out/$file"
}
shoot campaign.png 3 --screen=scenes/sector/SectorGame --sector=3
shoot level-select.png 2 --screen=scenes/ui/LevelSelect
shoot overworld.png 6 --overworld
shoot settings-controls.png 1 --screen=scenes/ui/SettingsControls
