#!/usr/bin/env bash
# Builds everything and runs every test: unit and scenario tests, the real-window tests under
# Xvfb, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/fuzz.sh "${WILDBLAZE_FUZZ_SECONDS:-60}"
