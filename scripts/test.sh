#!/usr/bin/env bash
# Builds everything and runs every test: a short run of each fuzz target and of the monkey under
# the sanitizers, the unit and scenario tests and the real-window tests under Xvfb, then the page
# in a real browser.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)"
scripts/fuzz.sh "${WILDBLAZE_FUZZ_SECONDS:-60}"
scripts/monkey.sh "${WILDBLAZE_MONKEY_SEEDS:-8}" 5000
# --timeout only bounds tests that set no limit of their own: a hang fails instead of stalling CI.
ctest --test-dir build --output-on-failure --timeout 300 -j"$(nproc)"
scripts/web.sh --build-only
# The browser tests serve the page as a static host would: only the files its install puts out.
rm -rf build-web/site
cmake --install build-web --prefix build-web/site >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error &&
  WILDBLAZE_WEB_DIR="$PWD/../../build-web/site" WILDBLAZE_WEB_OUTPUT="$PWD/../../build-web/test-output" npm test)
