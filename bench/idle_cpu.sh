#!/usr/bin/env bash
# Measures the game's CPU use while it only waits for the player: 10 s in a real window under Xvfb.
# Usage: bench/idle_cpu.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-10}
source bench/real_window.sh
echo "idle CPU: $(cpu "$seconds") % of one core over $seconds s"
