#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_mixer, freetype, SDL2_ttf, SQLite, Dear
# ImGui) with emscripten from Debian's source packages, into a cache outside the tree keyed by the
# Debian versions, so that only the first build pays for them. Prints the cache folder last.
# emscripten's own ports download from outside and Debian freezes their cache, hence this.
set -euo pipefail

cache_root=${ZOLVANE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zolvane-web}
jobs=${ZOLVANE_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs

sources=(libsdl2 libsdl2-mixer freetype libsdl2-ttf sqlite3 imgui)
key=emscripten-$(dpkg-query -W -f='${Version}' emscripten)
for s in "${sources[@]}"; do
  # The source package's version is that of its binary package of the same suite.
  v=$(apt-cache showsrc "$s" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  if [ -z "$v" ]; then
    echo "web-libs: error: no source package $s; are the deb-src lines in place?" >&2
    exit 1
  fi
  key="$key,$s-$v"
done
hash=$(printf '%s' "$key" | sha1sum | cut -c1-12)
prefix=$cache_root/$hash
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work-$hash
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
log=$work/build.log
say() { echo "web-libs: $*" >&2; }
run() {
  if ! "$@" >>"$log" 2>&1; then
    tail -40 "$log" >&2
    say "error: '$*' failed; the whole log is $log"
    exit 1
  fi
}

cd "$work"
say "fetching the source packages (${sources[*]})"
run apt-get source --download-only "${sources[@]}"
for f in libsdl2_*.orig.tar.* libsdl2-mixer_*.orig.tar.* freetype_*.orig.tar.* libsdl2-ttf_*.orig.tar.* \
         sqlite3_*.orig.tar.* imgui_*.orig.tar.*; do
  case $f in *-www.tar.* | *-ft2demos.* | *-ft2docs.* | *.asc) continue ;; esac
  run tar xf "$f"
done
src() { find "$work" -maxdepth 1 -type d -name "$1" | head -1; }

cm() { # cmake configure + build + install of one source tree
  local dir=$1
  shift
  run emcmake cmake -S "$dir" -B "$dir/build-web" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
  run cmake --build "$dir/build-web" -j "$jobs"
  run cmake --install "$dir/build-web"
}

say "building SDL2 (about 2 minutes)"
cm "$(src 'SDL2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
say "building SDL2_mixer"
cm "$(src 'SDL2_mixer-*')" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"
say "building freetype"
cm "$(src 'freetype-2*')" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
say "building SDL2_ttf"
cm "$(src 'SDL2_ttf-*')" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

say "building SQLite"
sq=$(src 'sqlite3-3*')
(cd "$sq" && run ./configure --disable-tcl && run make sqlite3.c)
run emcc -O2 -c "$sq/sqlite3.c" -o "$work/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
  -DSQLITE_DEFAULT_MEMSTATUS=0
run emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$sq/sqlite3.h" "$sq/sqlite3ext.h" "$prefix/include/"

say "building Dear ImGui"
im=$(src 'imgui-1*')
mkdir -p "$prefix/include/imgui" "$work/imgui-o"
for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo; do
  run em++ -O2 -std=c++17 -c "$im/$f.cpp" -o "$work/imgui-o/$f.o"
done
run emar rcs "$prefix/lib/libimgui.a" "$work/imgui-o"/*.o
cp "$im"/imgui.h "$im"/imconfig.h "$im"/imgui_internal.h "$im"/imstb_*.h "$prefix/include/imgui/"

printf '%s\n' "$key" >"$prefix/.done"
rm -rf "$work"
say "libraries ready in $prefix"
echo "$prefix"
