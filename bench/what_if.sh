#!/usr/bin/env bash
# Measures the what-if runs of a report: eight burns of our map from five fires at 30 knots
# from the west, each to the end of its fire, as a game's report starts them (goal: 10 s), and
# an ensemble of 200 such runs for the burn probability (goal: a minute).
# Then the same eight runs stopped where a game left burning after ten minutes of machine time
# would have stopped them. Usage: bench/what_if.sh [build-dir] [jobs, default: every core]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
jobs=(${2:+--jobs "$2"})
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd data
# The five starts the game's RANDOM places with seed 1, as a player's five random fires.
starts=$("$build/fire_runner" fmap.dat --fires 5 --minutes 0 | sed -n 's/^fire [0-9] at /--fire /p')
printf 'WILDBLAZE WIND 1\nthen fixed\n0 30 W\n' >"$work/game.wind"
printf '<html><body><!-- what-if --><p>still being computed</p><!-- /what-if --></body></html>\n' \
  >"$work/report.html"
start=$(date +%s.%N)
# shellcheck disable=SC2086
"$build/fire_runner" fmap.dat $starts --wind-schedule "$work/game.wind" --reads-per-second 20000 \
  --ensemble 8 "${jobs[@]}" --what-if "$work/report.html" --played 0,0 >"$work/what_if.out"
end=$(date +%s.%N)
grep -o '<tr><th>Acres burned</th>.*</tr>' "$work/report.html" | sed 's/<[^>]*>/ /g'
echo "eight what-if runs: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s of wall time on $(nproc) cores (goal: 10 s)"
printf '<html><body><!-- what-if --><p>still being computed</p><!-- /what-if --></body></html>\n' \
  >"$work/report.html"
start=$(date +%s.%N)
# shellcheck disable=SC2086
"$build/fire_runner" fmap.dat $starts --wind-schedule "$work/game.wind" --reads-per-second 20000 \
  --ensemble 8 "${jobs[@]}" --running-micros 600000000 --what-if "$work/report.html" --played 0,0 \
  >"$work/what_if.out"
end=$(date +%s.%N)
grep -o '<tr><th>Acres burned</th>.*</tr>' "$work/report.html" | sed 's/<[^>]*>/ /g'
echo "eight runs to ten minutes of machine time: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s of wall time"
start=$(date +%s.%N)
"$build/fire_runner" fmap.dat --fires 5 --ensemble 200 "${jobs[@]}" --png "$work/burn.png" --csv "$work/runs.csv" \
  >"$work/ensemble.out"
end=$(date +%s.%N)
echo "200-run ensemble: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s of wall time on $(nproc) cores (goal: 60 s)"
