#!/usr/bin/env bash
# Measures the game's CPU use while our map burns from three fires: 10 s in a real window under
# Xvfb, after START, three fires at RANDOM and GO. Keys given (a speed-up, say) are pressed
# after GO.
# Usage: bench/fire_cpu.sh [build-dir] [seconds] [key ...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))
# WILDBLAZE_WINDOW=WxH gives the window's size (else the game's own choice).
[ -n "${WILDBLAZE_WINDOW:-}" ] && game_args=(--window "$WILDBLAZE_WINDOW")
source bench/real_window.sh
click 40 199                           # START
for _ in 1 2 3; do click 40 315; done  # # FIRES= three times
click 40 291                           # RANDOM: the fires appear about a second apart
sleep 4
click 40 279                           # GO
for key in "$@"; do xdotool key "$key"; done
sleep 1
echo "CPU while the map burns: $(cpu "$seconds") % of one core over $seconds s"
shot=$(mktemp --suffix .png)
import -window "$window" "$shot"
echo "the window at the end: $shot"
