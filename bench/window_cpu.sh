#!/usr/bin/env bash
# The window's CPU cost while our map burns, at 1x and 16x, in windows of 640 x 480, 1280 x 960
# and 1920 x 1080: the least, median and most of several runs of fire_cpu.sh, each in an Xvfb
# of its own, with the load average at the end (the machine may be shared).
# Usage: bench/window_cpu.sh [build-dir] [runs] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
seconds=${3:-8}
for size in 640x480 1280x960 1920x1080; do
  for speed in 1x 16x; do
    keys=()
    [ "$speed" = 16x ] && keys=(F9)
    figures=()
    for _ in $(seq "$runs"); do
      line=$(WILDBLAZE_SCREEN=2560x1600 WILDBLAZE_WINDOW=$size \
        bench/fire_cpu.sh "$build" "$seconds" ${keys[@]+"${keys[@]}"} | grep '^CPU while')
      figures+=("$(awk '{ print $(NF - 7) }' <<<"$line")")
    done
    sorted=$(printf '%s\n' "${figures[@]}" | sort -g)
    echo "$size $speed: min $(head -1 <<<"$sorted") median $(sed -n "$(((runs + 1) / 2))p" \
      <<<"$sorted") max $(tail -1 <<<"$sorted") % of one core ($runs runs of $seconds s;" \
      "load average $(cut -d' ' -f1 /proc/loadavg))"
  done
done
