#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each: first its seed corpus, then new inputs for a
# while. Usage: scripts/fuzz.sh [seconds per target, default 60]
# WILDBLAZE_FUZZ_BUILD names the build folder (build-fuzz by default), WILDBLAZE_FUZZ_JOBS the
# build's parallel jobs (6 by default: the machine is shared).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${WILDBLAZE_FUZZ_BUILD:-build-fuzz}
jobs=${WILDBLAZE_FUZZ_JOBS:-6}
targets=$(ls fuzz/*_fuzz.cpp 2>/dev/null | xargs -rn1 basename | sed 's/\.cpp$//')
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S . -B "$build" -DWILDBLAZE_FUZZ=ON -DBUILD_TESTING=OFF \
  -DWILDBLAZE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target $targets
# Freed memory the address checker holds back to catch a use after free is kept to 64 MB: a reader
# that allocates a whole picture per input, run a hundred thousand times a second, otherwise
# grows the held-back memory past libFuzzer's 2 GB limit within a minute while its live heap
# stays a few MB, and the run fails as out of memory with nothing wrong.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64"
# The targets run side by side, one process each, so the wall time is one budget, not one a target.
pids=()
for target in $targets; do
  name=${target%_fuzz}
  seeds=fuzz/corpus/$name
  work=$build/corpus/$name
  mkdir -p "$work" "$seeds"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "== $target: $(ls "$seeds" | wc -l) seeds, ${seconds} s"
  "$build/fuzz/$target" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -close_fd_mask=3 -artifact_prefix="$build/" "$work" "$seeds" >"$build/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
i=0
for target in $targets; do
  status=0
  wait "${pids[$i]}" || status=$?
  i=$((i + 1))
  log=$build/$target.log
  # A target that never got going has none of these lines: say what there is, and go on.
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  speed=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)
  # The last status line says how far the run got: edges covered and inputs kept.
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  edges=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  kept=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")
  echo "== $target: ${runs:-0} executions, ${speed:-0} a second, ${edges:-?} edges, ${kept:-?} inputs kept"
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -E "==[0-9]+==ERROR|SUMMARY|Test unit written" "$log" || tail -20 "$log"
  fi
done
[ "$failed" -eq 0 ] || { echo "fuzz: a target failed"; exit 1; }
echo "fuzz: all targets ran clean"
