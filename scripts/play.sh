#!/usr/bin/env bash
# Builds the game and starts it in the data folder, where it finds its map, picture and sounds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A fresh build leaves the tests out (their packages may not be here); a build the tests were
# configured in keeps them, so that playing never turns them off under the next test run.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DBUILD_TESTING=OFF -DWILDBLAZE_BENCH=OFF >/dev/null
fi
# The fire runner beside the game makes the what-if runs of each game's report.
cmake --build build --target wildblaze fire_runner -j"$(nproc)"
cd data
exec ../build/wildblaze "$@"
