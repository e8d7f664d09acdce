#!/usr/bin/env bash
# The browser build: WebAssembly with WebGL 2, built with Debian's emscripten.
#
#   bash scripts/web.sh          set up, build into build-web/, and serve the page on loopback
#   bash scripts/web.sh build    set up and build only (what the tests use)
#   bash scripts/web.sh serve    serve what is built
#   bash scripts/web.sh test     build, then test the page in headless Chromium (installs it)
#
# Setting up installs emscripten and dpkg-dev with apt-get (sudo when not root) and, since
# emscripten brings no port libraries, builds Bullet, zlib, Mbed TLS, pugixml and SDL2 from
# Debian's own source packages. Fetching those needs a source entry: this script ADDS ONE, the
# file /etc/apt/sources.list.d/skarden-deb-src.sources ("Types: deb-src" with the same URIs,
# suites, components and keys as the system's /etc/apt/sources.list.d/debian.sources), and
# runs apt-get update. Delete that file to take it back.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/build-web
deps=$out/deps
prefix=$deps/prefix
jobs=${SKARDEN_WEB_JOBS:-3}
port=${SKARDEN_WEB_PORT:-8088}
command=${1:-all}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# Debian's emscripten finds its JavaScript tools (acorn, terser) only through this path.
export NODE_PATH=/usr/share/nodejs

setup() {
  # The native build's packages first: its sound generator makes the content the page packs.
  bash "$here/scripts/setup.sh"
  local missing=()
  for p in emscripten dpkg-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "web: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  local entry=/etc/apt/sources.list.d/skarden-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    echo "web: adding the source-package entry $entry (a copy of debian.sources with Types: deb-src)"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$entry" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
}

# Fetch one source package into $deps/src/NAME (once), unpacked with Debian's patches.
fetch() {
  local package=$1 name=$2
  [ -d "$deps/src/$name" ] && return 0
  mkdir -p "$deps/src/fetch-$name"
  # A mirror may lack the security suite's sources: the release's own will do then.
  (cd "$deps/src/fetch-$name" && { apt-get source -qq "$package" >/dev/null 2>&1 ||
    apt-get source -qq "$package/bookworm" >/dev/null; })
  local unpacked
  unpacked=$(find "$deps/src/fetch-$name" -mindepth 1 -maxdepth 1 -type d | head -1)
  mv "$unpacked" "$deps/src/$name"
  rm -rf "$deps/src/fetch-$name"
}

# Compile the listed C or C++ files into one static library in $prefix/lib.
archive() {
  local library=$1 compiler=$2 flags=$3
  shift 3
  local objects=$deps/obj/$library
  rm -rf "$objects" && mkdir -p "$objects"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'f={}; o='"$objects"'/$(echo "$f" | md5sum | cut -c1-12).o; '"$compiler"' '"$flags"' -c "$f" -o "$o"'
  emar rcs "$prefix/lib/lib$library.a" "$objects"/*.o
}

build_deps() {
  mkdir -p "$deps/src" "$prefix/lib" "$prefix/include"
  local stamp=$prefix/.built-1
  [ -f "$stamp" ] && return 0
  fetch zlib zlib
  fetch bullet bullet
  fetch mbedtls mbedtls
  fetch pugixml pugixml
  fetch libsdl2 sdl2

  local z=$deps/src/zlib
  archive z emcc "-O2 -DHAVE_UNISTD_H" $(ls "$z"/*.c | grep -v -e example -e minigzip)
  cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

  local b=$deps/src/bullet/src
  archive bullet em++ "-O2 -fexceptions -I$b" "$b/btLinearMathAll.cpp" \
    "$b/btBulletCollisionAll.cpp" "$b/btBulletDynamicsAll.cpp"
  ln -sfn "$b" "$prefix/include/bullet"

  local m=$deps/src/mbedtls
  archive mbedcrypto emcc "-O2 -I$m/include" $(ls "$m"/library/*.c)
  cp -r "$m/include/mbedtls" "$prefix/include/"

  local p=$deps/src/pugixml/src
  archive pugixml em++ "-O2 -fexceptions" "$p/pugixml.cpp"
  cp "$p/pugixml.hpp" "$p/pugiconfig.hpp" "$prefix/include/"

  emcmake cmake -S "$deps/src/sdl2" -B "$deps/obj/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF >/dev/null
  cmake --build "$deps/obj/sdl2" --parallel "$jobs" >/dev/null
  cmake --install "$deps/obj/sdl2" >/dev/null

  # The header-only libraries: their own folders, never the whole of /usr/include.
  for folder in nlohmann glm stb; do
    ln -sfn "/usr/include/$folder" "$prefix/include/$folder"
  done
  touch "$stamp"
}

build_game() {
  # The sounds are synthesised by a program of the native build; the page packages them.
  [ -f "$here/build/CMakeCache.txt" ] || cmake -S "$here" -B "$here/build" -G Ninja >/dev/null
  cmake --build "$here/build" --parallel "$jobs" --target skarden_generated_content
  emcmake cmake -S "$here" -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSKARDEN_WEB_PREFIX="$prefix" -DSKARDEN_WEB_GENERATED_CONTENT="$here/build/content-generated" \
    -DSKARDEN_WERROR="${SKARDEN_WEB_WERROR:-OFF}" >/dev/null
  cmake --build "$out/game" --parallel "$jobs" --target skarden
  mkdir -p "$out/page"
  cp "$out/game/app/skarden.js" "$out/game/app/skarden.wasm" "$out/game/app/skarden.data" "$out/page/"
  cp "$here/app/web/index.html" "$out/page/index.html"
  echo "web: built $out/page ($(du -sh "$out/page" | cut -f1))"
}

serve() {
  echo "web: serving the game at http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out/page"
}

test_page() {
  if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q '^install ok installed'; then
    echo "web: installing chromium"
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends chromium
  fi
  # The native game plays the same rounds for the comparison.
  cmake --build "$here/build" --parallel "$jobs" --target skarden
  python3 "$here/tests/web/web_test.py"
}

# One step a statement: bash does not stop a function at a failed command when the function
# itself is called on the left of an &&, so a failed build would go on to test an old page.
case "$command" in
  all) setup; build_deps; build_game; serve ;;
  build) setup; build_deps; build_game ;;
  serve) serve ;;
  test) setup; build_deps; build_game; test_page ;;
  *) echo "usage: bash scripts/web.sh [build|serve|test]" >&2; exit 2 ;;
esac
