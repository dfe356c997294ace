#!/usr/bin/env bash
# The phone build: the whole game for the browser (WebAssembly + WebGL 1), built with Debian's
# emscripten into build/web/page/ and served on http://127.0.0.1:8000 (--lan: on every address, to
# open it from a phone on the same network; --developer: the developer build, with the debug
# console, into build/web-dev/page/).
#   scripts/web.sh [--build-only] [--developer] [--lan] [--port N]
# Installs what it needs first (emscripten, the source packages' lines, fonttools); the libraries
# are built once into ~/.cache/zolvane-web/ (ZOLVANE_WEB_CACHE elsewhere) by scripts/web-libs.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=""
developer=OFF
bind=127.0.0.1
port=8000
while [ $# -gt 0 ]; do
  case $1 in
    --build-only) build_only=1 ;;
    --developer) developer=ON ;;
    --lan) bind=0.0.0.0 ;;
    --port) port=$2; shift ;;
    *) echo "web: unknown argument $1 (see the top of $0)" >&2; exit 2 ;;
  esac
  shift
done

scripts/web-deps.sh
export NODE_PATH=/usr/share/nodejs
jobs=${ZOLVANE_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
libs=$(ZOLVANE_WEB_JOBS=$jobs scripts/web-libs.sh)
# The developer build (the debug console) has a folder of its own, so that it never ends up in
# the page a player gets.
build=build/web
if [ "$developer" = ON ]; then
  build=build/web-dev
fi
page=$build/page

# The three fonts the game draws with, cut down to the characters its texts use (Latin-1 and the
# common punctuation): most of the download otherwise.
fonts=$build/fonts
mkdir -p "$fonts"
for f in DejaVuSans DejaVuSans-Bold DejaVuSansMono; do
  src=/usr/share/fonts/truetype/dejavu/$f.ttf
  if [ ! -f "$fonts/$f.ttf" ] || [ "$src" -nt "$fonts/$f.ttf" ]; then
    pyftsubset "$src" --output-file="$fonts/$f.ttf" \
      --unicodes='U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201E,U+2022,U+2026,U+20AC,U+2190-2193,U+2713,U+2715' \
      --layout-features='kern,liga' --no-hinting
  fi
done

emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLVANE_WEB_LIBS="$libs" -DZOLVANE_TESTS=OFF \
  -DZOLVANE_BENCHMARKS=OFF -DZOLVANE_WERROR=ON -DZOLVANE_DEVELOPER=$developer \
  -DZOLVANE_WEB_FONTS="$PWD/$fonts" -DZOLVANE_WEB_OUT="$PWD/$page" >/dev/null
cmake --build "$build" -j "$jobs"

# The page's own files; the service worker learns the build from the files it serves, so a new
# build replaces the old one's store.
build_id=$(cat "$page/zolvane.js" "$page/zolvane.wasm" "$page/zolvane.data" backends/web/page/* | sha1sum | cut -c1-16)
cp backends/web/page/index.html backends/web/page/manifest.webmanifest backends/web/page/icon.svg "$page/"
sed "s/@BUILD_ID@/$build_id/" backends/web/page/sw.js >"$page/sw.js"
echo "web: built $page (build $build_id)"
for f in zolvane.wasm zolvane.js zolvane.data; do
  printf 'web:   %-13s %9d bytes, %9d gzip -9\n' "$f" "$(stat -c %s "$page/$f")" "$(gzip -9c "$page/$f" | wc -c)"
done

if [ -n "$build_only" ]; then
  exit 0
fi
echo "web: serving on http://$bind:$port/ (Ctrl-C stops)"
if [ "$bind" = 0.0.0.0 ]; then
  for a in $(hostname -I 2>/dev/null); do echo "web:   from a phone on this network: http://$a:$port/"; done
fi
exec python3 scripts/web-serve.py --bind "$bind" --port "$port" "$page"
