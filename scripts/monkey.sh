#!/usr/bin/env bash
# The monkey under AddressSanitizer and UndefinedBehaviorSanitizer: random input over whole
# headless games, seeds shared out over every core. A failure names its seed and how to replay it.
# Usage: scripts/monkey.sh [seeds, default 200] [events per seed, default 5000] [first seed, 1]
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-200}
events=${2:-5000}
first=${3:-1}
build=${WILDBLAZE_MONKEY_BUILD:-build-asan}
cmake -S . -B "$build" -DWILDBLAZE_SANITIZE=ON -DWILDBLAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target wildblaze_monkey
monkey=$(realpath "$build/tests/monkey/wildblaze_monkey")
jobs=$(nproc)
(( jobs > seeds )) && jobs=$seeds
logs=$(mktemp -d)
pids=()
for ((j = 0; j < jobs; j++)); do
  # Seeds first+j, first+j+jobs, ...: one process per seed keeps a failure's replay exact.
  # The picture of a failure lands beside its log.
  (
    cd "$logs"
    for ((s = first + j; s < first + seeds; s += jobs)); do
      "$monkey" --seeds 1 --first-seed "$s" --events "$events" || exit 1
    done
  ) >"$logs/$j.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if ((status != 0)); then
  grep -h -A3 "^FAIL\|ERROR\|runtime error" "$logs"/*.log | head -40
  echo "monkey: FAILED (logs in $logs)"
  exit 1
fi
# The tally lines read the same in every log but for their numbers: add those up, word by word.
cat "$logs"/*.log | awk '
  /^monkey:/ { seeds += $2; games += $4; events += $6; passes += $9; virtual += $11; sim += $14; next }
  {
    if (!($1 in words)) { order[++lines] = $1; words[$1] = NF }
    for (i = 1; i <= NF; i++) {
      if (match($i, /^[0-9]+/)) { sum[$1, i] += substr($i, 1, RLENGTH); word[$1, i] = substr($i, RLENGTH + 1) }
      else word[$1, i] = $i
    }
  }
  END {
    printf "monkey: %d seeds, %d games, %d input events, %d passes, %.1f virtual hours, %.1f simulated hours; every rule held\n", seeds, games, events, passes, virtual, sim
    for (l = 1; l <= lines; l++) {
      k = order[l]
      for (i = 1; i <= words[k]; i++) {
        if ((k, i) in sum) printf "%.0f", sum[k, i]
        printf "%s%s", word[k, i], i < words[k] ? " " : "\n"
      }
    }
  }'
rm -rf "$logs"
