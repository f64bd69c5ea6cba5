#!/usr/bin/env bash
# Plays a short real game in the window under Xvfb (two fires by hand, two crews cutting lines,
# both tankers dropping, then 16x), ends it with EXIT, waits for its report's what-if runs and
# shoots the report in Debian's chromium: docs/pictures/report_real_game.png.
# Usage: scripts/report_picture.sh [build-dir] [seconds at 16x, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-15}
game_home=$(mktemp -d)
game_out=$game_home/out.txt
game_args=(--window 1280x960)
# shellcheck source=../bench/real_window.sh
source bench/real_window.sh
click() {  # a little slower than the benchmarks' clicks: the panels play their sounds
  xdotool mousemove --window "$window" $(((2 * $1 + 1) * WIDTH / 1280)) \
    $(((2 * $2 + 1) * HEIGHT / 700)) click 1
  sleep 0.4
}
click 40 199; click 40 315; click 40 315; click 40 303   # START, two fires, MANUAL
click 520 195; click 300 262; sleep 1; click 40 279      # the fires, GO
sleep 3
click 40 24; click 40 294; click 490 175; sleep 25       # CREW 1 off its road
click 40 24; click 40 306; click 575 240                 # and a fire line
click 40 46; click 40 294; click 275 240; sleep 20       # CREW 2 likewise
click 40 46; click 40 306; click 240 300
click 40 112; click 40 230; click 325 240; click 345 290 # AIR 1's drop
click 40 134; click 40 230; click 545 170; click 560 215 # AIR 2's drop
xdotool key F9
sleep "$seconds"
xdotool key F5
click 40 199; click 40 241; click 20 317                 # STOP, EXIT, YES
wait $game || true
cat "$game_out"
report=$(sed -n 's/^  report: //p' "$game_out")
[ -n "$report" ] || { echo "no report was written"; exit 1; }
# The what-if runs take a second or two after the game.
for _ in $(seq 60); do grep -q 'id="what-if" class="done"' "$report" && break; sleep 1; done
(cd tests/web && node page_picture.mjs "$report" "$PWD/../../docs/pictures/report_real_game.png")
rm -rf "$game_home"
