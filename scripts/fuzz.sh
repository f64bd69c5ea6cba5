#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each: first its seed corpus, then new inputs for a
# while. Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=$(ls fuzz/*_fuzz.cpp 2>/dev/null | xargs -rn1 basename | sed 's/\.cpp$//')
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DWILDBLAZE_FUZZ=ON -DBUILD_TESTING=OFF \
  -DWILDBLAZE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target $targets
# The targets run side by side, one process each, so the wall time is one budget, not one a target.
pids=()
for target in $targets; do
  name=${target%_fuzz}
  seeds=fuzz/corpus/$name
  work=build-fuzz/corpus/$name
  mkdir -p "$work" "$seeds"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "== $target: $(ls "$seeds" | wc -l) seeds, ${seconds} s"
  "build-fuzz/fuzz/$target" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -close_fd_mask=3 "$work" "$seeds" >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
i=0
for target in $targets; do
  status=0
  wait "${pids[$i]}" || status=$?
  i=$((i + 1))
  echo "== $target: $(grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" | awk '{print $2}') executions"
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -E "==[0-9]+==ERROR|SUMMARY|Test unit written" "build-fuzz/$target.log" || tail -20 "build-fuzz/$target.log"
  fi
done
[ "$failed" -eq 0 ] || { echo "fuzz: a target failed"; exit 1; }
echo "fuzz: all targets ran clean"
