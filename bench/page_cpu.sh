#!/usr/bin/env bash
# The page's CPU cost while our map burns, at 1x and 16x, at pages of 640 x 480, 1280 x 960 and
# 1920 x 1080 (and waiting on the main screen): bench/page_cpu.mjs on the page built in a web
# build folder, installed as a static host serves it.
# Usage: bench/page_cpu.sh [web-build-dir] [runs] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-web}")
site="$build/bench-site"
rm -rf "$site"
cmake --install "$build" --prefix "$site" >/dev/null
[ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
WILDBLAZE_WEB_DIR="$site" WILDBLAZE_WEB_OUTPUT="$build/bench-output" \
  node bench/page_cpu.mjs "${2:-3}" "${3:-8}"
