#!/usr/bin/env bash
# Measures how fast a recorded hour of play replays windowless: wall time of
# `wildblaze --replay bench/one_hour.wbreplay --headless` from data/ (goal: under 20 s).
# When the game or its data files have changed so that the replay no longer plays the same,
# the hour is recorded afresh into a temporary file first (make_golden_replays --one-hour);
# commit that file as bench/one_hour.wbreplay to keep the figures comparable.
# Usage: bench/replay_speed.sh [build-dir] [runs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-3}
replay=$(realpath bench/one_hour.wbreplay)
cd data
if ! "$build/wildblaze" --replay "$replay" --headless >/dev/null 2>&1; then
  replay=$(mktemp --suffix .wbreplay)
  trap 'rm -f "$replay"' EXIT
  echo "bench/one_hour.wbreplay no longer plays the same: recording the hour again in $replay"
  "$build/make_golden_replays" --one-hour "$replay"
fi
best=
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s.%N)
  # The whole output is read before its first line is taken: a reader that left after one
  # line would end the game by SIGPIPE, and pipefail the script, before any figure.
  output=$("$build/wildblaze" --replay "$replay" --headless)
  summary=${output%%$'\n'*}
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN { printf \"%.2f\", $end - $start }")
  echo "run $i: $seconds s wall ($summary)"
  if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
done
echo "replay of an hour of play: best $best s of wall time over $runs runs (goal: under 20 s)"
