#!/usr/bin/env bash
# Plays a short real game in the window under Xvfb (two fires by hand, two crews cutting lines,
# both tankers dropping, then 16x), ends it with EXIT, waits for its report's what-if runs and
# shoots the report in Debian's chromium: docs/pictures/report_real_game.png.
# Usage: scripts/report_picture.sh [build-dir] [seconds at 16x, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-15}
home=$(mktemp -d)
display=:$((200 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
sleep 1
(cd data && DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$home \
  exec "$build/wildblaze" --window 1280x960) >"$home/out.txt" &
game=$!
sleep 2
export DISPLAY=$display
window=$(xdotool search --name '^WILDBLAZE' | head -n 1)
xdotool windowfocus --sync "$window" key space
sleep 4
eval "$(xdotool getwindowgeometry --shell "$window")"
# A click at a screen pixel's centre: the window shows 640 x 350 over its whole 4:3 size.
click() {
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
cat "$home/out.txt"
report=$(sed -n 's/^  report: //p' "$home/out.txt")
[ -n "$report" ] || { echo "no report was written"; exit 1; }
# The what-if runs take a second or two after the game.
for _ in $(seq 60); do grep -q 'id="acres-saved"' "$report" && break; sleep 1; done
(cd tests/web && node page_picture.mjs "$report" "$PWD/../../docs/pictures/report_real_game.png")
