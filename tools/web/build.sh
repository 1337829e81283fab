#!/usr/bin/env bash
# Builds Kelvarine for the browser into build-web/ (index.html, game.js, game.wasm,
# game.data). The libraries the game links are built for WebAssembly from Debian's own
# source packages, once, into a cache outside the checkout keyed by the compiler's and each
# package's version:
#   ${KELVARINE_WEB_CACHE:-${XDG_CACHE_HOME:-~/.cache}/kelvarine-web}/emcc-<v>/<package>-<v>/
# Usage: tools/web/build.sh [--jobs=N]   (default 4, at most 5)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
JOBS=4
for a in "$@"; do
  case "$a" in
    --jobs=*) JOBS="${a#--jobs=}" ;;
    *) echo "build.sh: unknown argument $a" >&2; exit 2 ;;
  esac
done
[ "$JOBS" -gt 5 ] && JOBS=5

"$ROOT/tools/bootstrap.sh" web

# Emscripten's tools run under node; a node that is not Debian's cannot find the
# JavaScript modules Debian ships for emcc (acorn) without this.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# Debian's emscripten ships its system libraries (libc, libc++, GL, OpenAL) prebuilt in a
# frozen cache: nothing is downloaded or rebuilt there.
EMCC_VERSION="$(emcc -dumpversion 2>/dev/null | head -1)"
CACHE="${KELVARINE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvarine-web}/emcc-$EMCC_VERSION"
mkdir -p "$CACHE"

PREFIX="$CACHE/prefix"   # headers and static libraries of every dependency
SRC="$CACHE/src"
mkdir -p "$PREFIX" "$SRC"

log() { echo "build.sh: $*"; }

# ---- Debian source packages ---------------------------------------------------------
# A private apt configuration with one deb-src line: the system's own sources stay as they
# are, and the packages' signatures are checked against Debian's keyring.
APT="$CACHE/apt"
apt_opts() {
  echo -o Dir::Etc::SourceList="$APT/sources.list" -o Dir::Etc::SourceParts=/dev/null \
       -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o Debug::NoLocking=1
}
apt_private() {
  apt-get -o Dir::Etc::SourceList="$APT/sources.list" -o Dir::Etc::SourceParts=/dev/null \
          -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" \
          -o Debug::NoLocking=1 "$@"
}
apt_ready=0
apt_index() {
  [ "$apt_ready" = 1 ] && return 0
  mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial"
  local suite; suite="$(. /etc/os-release; echo "${VERSION_CODENAME:-bookworm}")"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    > "$APT/sources.list"
  # The index is fetched again once a day; without the network the last one serves, so a
  # built cache needs no network at all (CI builds from it).
  local stamp="$APT/lists/.updated"
  if [ -z "$(find "$stamp" -mmin -1440 2>/dev/null)" ]; then
    if apt_private -o Acquire::Retries=1 -o Acquire::http::Timeout=30 update -qq; then
      touch "$stamp"
    elif [ -f "$stamp" ]; then
      echo "build.sh: cannot refresh Debian's source index; using the one from $(date -r "$stamp" '+%F %R')" >&2
    else
      echo "build.sh: cannot fetch Debian's source index (network?)" >&2
      return 1
    fi
  fi
  apt_ready=1
}
# Prints the source version apt would fetch for a package.
src_version() {
  apt_index >&2
  # shellcheck disable=SC2046
  apt-cache $(apt_opts) showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2; exit}'
}
# Unpacks the Debian source of $1 into $SRC/$1-<version>/ and prints that folder.
fetch_source() {
  local pkg="$1" ver dir
  ver="$(src_version "$pkg")"
  [ -n "$ver" ] || { echo "build.sh: no source package $pkg" >&2; return 1; }
  dir="$SRC/$pkg-$ver"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$SRC/dl-$pkg"; mkdir -p "$SRC/dl-$pkg"
    (cd "$SRC/dl-$pkg" && apt_private source -qq --download-only "$pkg=$ver" >&2)
    local dsc; dsc="$(ls "$SRC/dl-$pkg"/*.dsc | head -1)"
    # apt checked the files against the archive's signed index; the uploader's own key is
    # not on the machine, so dpkg-source only warns about the .dsc signature.
    dpkg-source -q -x "$dsc" "$dir" >&2 2>/dev/null || dpkg-source -x "$dsc" "$dir" >&2
    rm -rf "$SRC/dl-$pkg"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}


# ---- dependencies ---------------------------------------------------------------------
# Each one is built once into $CACHE/build/<package>-<version>/ and installed into $PREFIX;
# its stamp names the version, so a new Debian upload or a new emcc rebuilds it.
EMFLAGS="-O2"
built() { [ -f "$PREFIX/.stamp-$1" ]; }
mark() { touch "$PREFIX/.stamp-$1"; }
emcmake_build() {  # <name> <source dir> [cmake args...]
  local name="$1" src="$2"; shift 2
  local b="$CACHE/build/$name"
  rm -rf "$b"; mkdir -p "$b"
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DCMAKE_C_FLAGS="$EMFLAGS" -DCMAKE_CXX_FLAGS="$EMFLAGS" -DBUILD_SHARED_LIBS=OFF "$@" >"$b.log" 2>&1 \
    || { tail -30 "$b.log"; return 1; }
  cmake --build "$b" -j"$JOBS" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 \
    || { tail -30 "$b.log"; return 1; }
}

# CMake's type-size probe misreads this emcc's objects (it finds 9 bytes in an int16_t), so
# the sizes of wasm32 are given up front for the libraries that ask.
wasm32_sizes() {
  local v
  for v in "$@"; do echo "-D${v%=*}=${v#*=}" "-DHAVE_${v%=*}=TRUE"; done
}

dep_sdl2() {
  local src; src="$(fetch_source libsdl2)"; local key="sdl2-${src##*/libsdl2-}"
  built "$key" && return 0
  log "building SDL2 for WebAssembly (its configure checks take a few minutes)"
  emcmake_build sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
  mark "$key"
}
dep_freetype() {
  local src; src="$(fetch_source freetype)"; local key="freetype-${src##*/freetype-}"
  built "$key" && return 0
  log "building FreeType"
  emcmake_build freetype "$src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  mark "$key"
}
dep_ogg_vorbis_sndfile() {
  local ogg vorbis sndfile; ogg="$(fetch_source libogg)"; vorbis="$(fetch_source libvorbis)"
  local flac opus; flac="$(fetch_source flac)"; opus="$(fetch_source opus)"
  sndfile="$(fetch_source libsndfile)"
  local key="sndfile-${sndfile##*/libsndfile-}-${ogg##*/libogg-}-${vorbis##*/libvorbis-}-${flac##*/flac-}-${opus##*/opus-}"
  built "$key" && return 0
  # libsndfile takes Vorbis only together with FLAC and Opus; the game reads WAV and Vorbis.
  log "building libogg, libvorbis, FLAC, Opus and libsndfile"
  # shellcheck disable=SC2046
  emcmake_build ogg "$ogg" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF $(wasm32_sizes INT16_SIZE=2 UINT16_SIZE=2 \
    U_INT16_SIZE=2 INT32_SIZE=4 UINT32_SIZE=4 U_INT32_SIZE=4 INT64_SIZE=8 SHORT_SIZE=2 INT_SIZE=4 LONG_SIZE=4 \
    LONG_LONG_SIZE=8)
  emcmake_build vorbis "$vorbis" -DBUILD_TESTING=OFF
  emcmake_build flac "$flac" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_TESTING=OFF \
    -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
  # Debian's opus tarball lacks one file its CMake build includes (it only picks the default
  # build type, which we give anyway).
  [ -f "$opus/opus_buildtype.cmake" ] || : > "$opus/opus_buildtype.cmake"
  emcmake_build opus "$opus" -DOPUS_BUILD_PROGRAMS=OFF -DOPUS_BUILD_TESTING=OFF -DOPUS_STACK_PROTECTOR=OFF \
    -DOPUS_FORTIFY_SOURCE=OFF
  # shellcheck disable=SC2046
  emcmake_build sndfile "$sndfile" -DENABLE_EXPERIMENTAL=OFF $(wasm32_sizes SIZEOF_INT64_T=8 SIZEOF_LONG=4 SIZEOF_LONG_LONG=8 \
    SIZEOF_SSIZE_T=4 SIZEOF_WCHAR_T=4) -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DINSTALL_MANPAGES=OFF -DENABLE_CPACK=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_Speex=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_mp3lame=ON -DCMAKE_DISABLE_FIND_PACKAGE_mpg123=ON -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Sqlite3=ON
  mark "$key"
}
# Bullet: only the collision world and its maths, compiled straight from the sources (its
# own build would configure the whole physics SDK and its demos).
dep_bullet() {
  local src; src="$(fetch_source bullet)"; local key="bullet-${src##*/bullet-}"
  built "$key" && return 0
  log "building Bullet (BulletCollision, LinearMath)"
  local b="$CACHE/build/bullet"; rm -rf "$b"; mkdir -p "$b"
  local lib
  for lib in LinearMath BulletCollision; do
    (cd "$src/src" && find "$lib" -name '*.cpp' -print) | \
      xargs -P "$JOBS" -I{} sh -c 'mkdir -p "$(dirname "$2/$1")" && em++ $3 -I"$0" -c "$0/$1" -o "$2/$1.o"' \
        "$src/src" {} "$b" "$EMFLAGS"
    rm -f "$PREFIX/lib/lib$lib.a"; mkdir -p "$PREFIX/lib"
    find "$b/$lib" -name '*.o' -print0 | xargs -0 emar rcs "$PREFIX/lib/lib$lib.a"
  done
  (cd "$src/src" && find LinearMath BulletCollision btBulletCollisionCommon.h -name '*.h' -print) | \
    while read -r h; do mkdir -p "$PREFIX/include/bullet/$(dirname "$h")"; cp "$src/src/$h" "$PREFIX/include/bullet/$h"; done
  mark "$key"
}
# stb: Debian ships the headers; the web build compiles their implementations once.
dep_stb() {
  local ver; ver="$(dpkg-query -W -f='${Version}' libstb-dev)"; local key="stb-$ver"
  built "$key" && return 0
  log "building stb_image / stb_image_write"
  local b="$CACHE/build/stb"; rm -rf "$b"; mkdir -p "$b" "$PREFIX/lib"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' > "$b/stb.c"
  emcc $EMFLAGS -I/usr/include/stb -c "$b/stb.c" -o "$b/stb.o"
  emar rcs "$PREFIX/lib/libstb.a" "$b/stb.o"
  mark "$key"
}

# Header-only libraries: Debian's own headers, copied so the build sees nothing else of /usr.
dep_headers() {
  local ver; ver="$(dpkg-query -W -f='${Version}' libglm-dev nlohmann-json3-dev libstb-dev | tr -d '\n')"
  local key="headers-$ver"
  built "$key" && return 0
  mkdir -p "$PREFIX/include"
  rm -rf "$PREFIX/include/glm" "$PREFIX/include/nlohmann" "$PREFIX/include/stb"
  cp -r /usr/include/glm /usr/include/nlohmann /usr/include/stb "$PREFIX/include/"
  mark "$key"
}

# Sources first (one apt index), then SDL2, whose configure is long and mostly serial, beside
# the others.
for p in libsdl2 freetype libogg libvorbis flac opus libsndfile bullet; do fetch_source "$p" >/dev/null; done
apt_ready=1
dep_sdl2 & sdl_pid=$!
dep_freetype
dep_ogg_vorbis_sndfile
dep_bullet
dep_stb
dep_headers
wait "$sdl_pid" || { echo "build.sh: SDL2 failed" >&2; exit 1; }
log "dependencies ready in $PREFIX"

# ---- the page's package ----------------------------------------------------------------
# The resources as the desktop has them, except the music and the radio's voices: WAV on the
# desktop, Ogg Vorbis here (a tenth of the download). The files keep the names the game asks for, since
# libsndfile reads the format from the data, and the loop moves into the Ogg comment that
# AudioStream reads (Ogg has no sampler chunk).
cd "$ROOT"
PKG="$ROOT/build-web/package"
log "staging the resources into build-web/package/"
rm -rf "$PKG.tmp"; mkdir -p "$PKG.tmp"
for d in data shaders audio art scenes; do cp -r "$ROOT/$d" "$PKG.tmp/"; done
wav_loops() {  # true when a WAV's sampler chunk holds a forward loop
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
i = 12
while i + 8 <= len(d):
    kind, n = d[i:i + 4], struct.unpack("<I", d[i + 4:i + 8])[0]
    if kind == b"smpl" and n >= 36 and struct.unpack("<I", d[i + 36:i + 40])[0] > 0:
        sys.exit(0 if struct.unpack("<I", d[i + 8 + 36 + 4:i + 8 + 36 + 8])[0] == 0 else 1)
    i += 8 + n + (n & 1)
sys.exit(1)
PY
}
for f in "$PKG.tmp"/audio/music/*.wav; do
  [ -f "$f" ] || continue
  comment=()
  if wav_loops "$f"; then comment=(--comment "Comment=kelvarine:loop"); fi
  sox "$f" "${comment[@]}" -C 4 "$f.ogg" && mv "$f.ogg" "$f"
done
# The radio's voices too (speech, never looped): more than half the download as WAV.
for f in "$PKG.tmp"/audio/radio/*.wav; do
  [ -f "$f" ] || continue
  sox "$f" -C 4 "$f.ogg" && mv "$f.ogg" "$f"
done
rm -rf "$PKG"; mv "$PKG.tmp" "$PKG"

# ---- the game --------------------------------------------------------------------------
export KEL_WEB_PREFIX="$PREFIX" KEL_WEB_PACKAGE="$PKG"
# The game's objects go through ccache (unless a launcher is already chosen), in a cache kept
# beside the libraries so other builds on the machine do not push it out; paths are taken
# relative to the checkout, so a fresh clone elsewhere (CI's) finds the same objects.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR="${KEL_WEB_CCACHE_DIR:-$CACHE/ccache}" CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  ccache -M 2G >/dev/null 2>&1 || true
fi
log "building the game into build-web/"
emcmake cmake --preset web >/dev/null
cmake --build --preset web -j"$JOBS"
for f in index.html game.js game.wasm game.data; do
  [ -f "build-web/$f" ] || { echo "build.sh: build-web/$f is missing" >&2; exit 1; }
done
log "done: $(du -ch build-web/index.html build-web/game.* | tail -1 | cut -f1) in build-web/ (tools/web/serve.sh to play)"
