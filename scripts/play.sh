#!/usr/bin/env bash
# Builds the game and starts it in the data folder, where it finds its map, picture and sounds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DBUILD_TESTING=OFF -DWILDBLAZE_BENCH=OFF >/dev/null
# The fire runner beside the game makes the what-if runs of each game's report.
cmake --build build --target wildblaze fire_runner -j"$(nproc)"
cd data
exec ../build/wildblaze "$@"
