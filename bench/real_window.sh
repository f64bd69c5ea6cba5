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
# A key ends the title; then the set-up screen waits for the player.
xdotool windowfocus --sync "$window" key space
sleep 4

# A click at a screen pixel's centre: the window shows 640 x 350 over its whole 4:3 size.
eval "$(xdotool getwindowgeometry --shell "$window")"
click() {
  xdotool mousemove --window "$window" $(((2 * $1 + 1) * WIDTH / 1280)) \
    $(((2 * $2 + 1) * HEIGHT / 700)) click 1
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
