#!/usr/bin/env bash
# Builds everything and runs every test: a short run of each fuzz target and of the monkey under
# the sanitizers, then the unit and scenario tests and the real-window tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)"
scripts/fuzz.sh "${WILDBLAZE_FUZZ_SECONDS:-60}"
scripts/monkey.sh "${WILDBLAZE_MONKEY_SEEDS:-8}" 5000
ctest --test-dir build --output-on-failure -j"$(nproc)"
