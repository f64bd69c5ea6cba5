#!/usr/bin/env bash
# Measures the game's CPU use while it only waits for the player: 10 s in a real window under Xvfb.
# Usage: bench/idle_cpu.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-10}
display=:$((200 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
sleep 1
(cd data && DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$build/wildblaze") >/dev/null 2>&1 &
game=$!
sleep 2
# A key ends the title; then the set-up screen waits for the player.
window=$(DISPLAY=$display xdotool search --name '^WILDBLAZE 2.0$' | head -n 1)
DISPLAY=$display xdotool windowfocus --sync "$window" key space
sleep 4

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v used="$((after - before))" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.2f %% of one core over %d s\n", 100 * used / hz / s, s }'
