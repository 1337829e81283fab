#!/usr/bin/env bash
# Installs the Debian packages Kelvarine needs to build, test and run.
# Idempotent: when everything is present it only checks and exits.
# Usage: tools/bootstrap.sh [web]
#   (no group)  the native build, its tests and tools
#   web         adds the browser build: Emscripten, Chromium for the browser checks,
#               and the keyring apt needs to fetch the libraries' source packages
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # window, GL, input, audio device
  libsdl2-dev libepoxy-dev
  # maths, data
  libglm-dev nlohmann-json3-dev
  # text
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # images, sound files
  libstb-dev libsndfile1-dev
  # 3D collision
  libbullet-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # speech synthesis and the radio filter for the overworld voices (tools/radiovoices)
  espeak-ng sox
  # offscreen GL for rendering smoke tests (Mesa llvmpipe through EGL)
  libegl-mesa0 libgl1-mesa-dri
  # validators for the installed desktop entry and AppStream metainfo
  desktop-file-utils appstream
  # the reference GLSL compiler: every shipped shader must pass it (desktop and ES)
  glslang-tools
)

for group in "$@"; do
  case "$group" in
    web)
      PACKAGES+=(
        # the WebAssembly compiler (WebGL 2 and OpenAL built in; its ports are not used)
        emscripten
        # headless browser for tools/web/test.sh
        chromium
        # signature check of Debian's source packages fetched by tools/web/build.sh
        debian-archive-keyring dpkg-dev
        # gzip and brotli for the download-size report
        gzip brotli
        # the game's web objects are cached between builds (CI rebuilds only what changed)
        ccache
      ) ;;
    *) echo "bootstrap: unknown group '$group' (known: web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all ${#PACKAGES[@]} packages present"
  exit 0
fi

cmd="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages: ${missing[*]}" >&2
  # Debian installs sudo only on request; without it, su asks for the root password.
  if command -v sudo >/dev/null 2>&1; then
    echo "bootstrap: run:  sudo apt-get update && sudo $cmd" >&2
  else
    echo "bootstrap: run as root:  su -c 'apt-get update && $cmd'" >&2
  fi
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$cmd
