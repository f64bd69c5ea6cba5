#!/usr/bin/env bash
# Measures how fast a replay of an hour of play goes to a simulated minute: the wall time of
# `wildblaze --replay FILE --headless --at H:MM` from data/ for minutes across the recording
# (full speed from the start), then the seek benchmark, which also seeks back and forth once
# the replay has its checkpoints (goal: any minute within 1 s).
# bench/one_hour.wbreplay keeps no minutes (an old format), so the hour is recorded afresh into
# a temporary file (make_golden_replays --one-hour).
# Usage: bench/seek_speed.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
replay=$(mktemp --suffix .wbreplay)
trap 'rm -f "$replay"' EXIT
(cd data && "$build/make_golden_replays" --one-hour "$replay")
cd data
for at in 0:30 1:00 5:00 10:00 20:00 30:00; do
  start=$(date +%s.%N)
  if ! said=$("$build/wildblaze" --replay "$replay" --headless --at "$at" 2>&1); then
    echo "--at $at: ${said##*$'\n'}"
    continue
  fi
  end=$(date +%s.%N)
  echo "--at $at: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s wall (${said%%$'\n'*})"
done
WILDBLAZE_SEEK_REPLAY=$replay "$build/bench/wildblaze_bench" \
  --benchmark_filter='AtMinuteFromTheStart|SeekWithCheckpoints|CheckpointState'
