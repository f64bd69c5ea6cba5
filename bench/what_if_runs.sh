#!/usr/bin/env bash
# Measures a report's what-if runs as the game starts them: 32 runs of other draws of our map from
# five fires at 30 knots from the west, for a game left at 30, 60 and 120 simulated minutes and
# for one whose fire burned out, on every core and on two (goal: well under a minute on two,
# the time a player waits for a report), and the same fire burned again by the game itself from
# a one-hour recording. Usage: bench/what_if_runs.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
replay=$(realpath bench/one_hour.wbreplay)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd data
# The five starts the game's RANDOM places with seed 1, as a player's five random fires.
starts=$("$build/fire_runner" fmap.dat --fires 5 --minutes 0 | sed -n 's/^fire [0-9] at /--fire /p')
printf 'WILDBLAZE WIND 1\nthen fixed\n0 30 W\n' >"$work/game.wind"
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out"
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.2f\", $end - $start }"
}
for jobs in "$(nproc)" 2; do
  for minutes in 30 60 120 out; do
    limit=(--minutes "$minutes")
    label="$minutes simulated minutes"
    if [ "$minutes" = out ]; then
      limit=()
      label="the fire out"
    fi
    # shellcheck disable=SC2086
    took=$(seconds "$build/fire_runner" fmap.dat $starts --wind-schedule "$work/game.wind" \
      --reads-per-second 20000 "${limit[@]}" --ensemble 32 --jobs "$jobs")
    echo "32 runs to $label on $jobs cores: $took s"
  done
done
for minutes in 30 60; do
  took=$(seconds "$build/fire_runner" fmap.dat --same-fire "$replay" --minutes "$minutes")
  echo "the same fire from a one-hour recording, to $minutes minutes: $took s" \
    "($(sed -n 's/^same fire acres burned: //p' "$work/out") acres)"
done
