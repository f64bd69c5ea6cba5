#!/usr/bin/env bash
# Builds the game's page with Debian's emscripten and serves it on localhost.
# Usage: scripts/web.sh [port, default 8000] | scripts/web.sh --build-only
# The page lands in build-web/ (or in $WILDBLAZE_WEB_BUILD). Every game on it is recorded (the last
# 20 kept in the browser, the last one offered for download); a replay dropped on the page, or
# given as ?replay=URL, plays instead of a game, and F5..F9 set 1x to 16x.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh web
build=${WILDBLAZE_WEB_BUILD:-build-web}
# Debian's emscripten runs its JavaScript optimizer on node with Debian's acorn, found here.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
emcmake cmake -S . -B "$build" -DWILDBLAZE_HOST=web -DBUILD_TESTING=OFF -DWILDBLAZE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
[ "${1:-}" = --build-only ] && exit 0
port=${1:-8000}
echo "The game: http://localhost:$port/ (Ctrl-C here stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build"
