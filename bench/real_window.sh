# The game in a real window under Xvfb, for the CPU measurements and the report's picture;
# sourced, not run. Starts Xvfb and the game from $build (in data/), passes the title, and
# offers click and cpu. Optional: game_args (an array of options), game_home (its
# XDG_DATA_HOME) and game_out (where its standard output goes).

display=:$((200 + RANDOM % 400))
Xvfb "$display" -screen 0 "${WILDBLAZE_SCREEN:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
sleep 1
(cd data && DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_DATA_HOME=${game_home:-$(mktemp -d)} \
  exec "$build/wildblaze" ${game_args[@]+"${game_args[@]}"}) >"${game_out:-/dev/null}" 2>/dev/null &
game=$!
export DISPLAY=$display
# Looked for until it shows (a loaded machine starts it late); the whole list is read, since a
# reader that left after one line could end xdotool by SIGPIPE and pipefail the script.
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^WILDBLAZE' 2>/dev/null || true)
  window=${window%%$'\n'*}
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the game's window never showed" >&2; exit 1; }
# Where the picture is: 640 x 350 over the largest 4:3 box the window holds, centred.
eval "$(xdotool getwindowgeometry --shell "$window")"
if ((WIDTH * 3 <= HEIGHT * 4)); then
  box_width=$WIDTH box_height=$((WIDTH * 3 / 4))
else
  box_width=$((HEIGHT * 4 / 3)) box_height=$HEIGHT
fi
box_x=$(((WIDTH - box_width) / 2)) box_y=$(((HEIGHT - box_height) / 2))

# The colour of a screen pixel as the display shows it, #RRGGBB: the screen under the window
# is read, not the window's own image, which can come back stale or black when SDL draws
# through OpenGL.
screen_colour() {
  import -window root -depth 8 -crop "1x1+$((X + box_x + (2 * $1 + 1) * box_width / 1280))+$((
    Y + box_y + (2 * $2 + 1) * box_height / 700))" txt:- 2>/dev/null |
    grep -o '#[0-9A-F]\{6\}' | head -1
}
# A key ends the title, once it waits for one (keys before that are flushed), and its picture
# fades out; then the set-up screen waits for the player, the map's grass green in the corner
# where the title's sky is dark blue.
# The key is a letter, which the set-up screen passes over: Space or Enter would press the
# button where the pointer is, and a key that came as the title ended would open a panel.
xdotool mousemove --window "$window" $((box_x + box_width * 5 / 8)) $((box_y + box_height / 4))
for _ in $(seq 120); do
  [[ "$(screen_colour 2 2)" == "#00"[89A-F]?"00" ]] && break
  xdotool windowfocus --sync "$window" key x
  sleep 1
done
sleep 1

# A click at a screen pixel's centre.
# The button is held a moment, as a hand holds it: a press and release in the same instant
# can both come before the game looks at the button.
click() {
  xdotool mousemove --window "$window" $((box_x + (2 * $1 + 1) * box_width / 1280)) \
    $((box_y + (2 * $2 + 1) * box_height / 700)) sleep 0.05 mousedown 1 sleep 0.08 mouseup 1
  # Off the control column, as a player's hand moves on: a pointer left on a button keeps it
  # lit, and the panel it opens waits for it to go.
  xdotool mousemove --window "$window" $((box_x + 161 * box_width / 1280)) \
    $((box_y + 201 * box_height / 700))
  sleep 0.3
}

# The game's CPU use over $1 seconds, as a share of one core.
cpu() {
  local hz before after
  hz=$(getconf CLK_TCK)
  before=$(awk '{print $14 + $15}' "/proc/$game/stat")
  sleep "$1"
  after=$(awk '{print $14 + $15}' "/proc/$game/stat")
  awk -v used="$((after - before))" -v hz="$hz" -v s="$1" 'BEGIN { printf "%.2f", 100 * used / hz / s }'
}
