#!/bin/sh
# The layer check against small trees of sources: one that keeps the order, and one break of it
# at a time, each of which it must name.
#
# Usage: check_layers_test.sh CHECK   (CHECK is tests/check_layers.sh)

check=${1:?the layer check to test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree in which every room includes what it may.
base=$work/base
mkdir -p "$base/machine" "$base/presentation" "$base/session" "$base/shell" "$base/crews" \
  "$base/report" "$base/hosts"
printf '#pragma once\n#include <cstdint>\n#include <sys/stat.h>\n' >"$base/machine/video.h"
printf '#include "machine/video.h"\n#include "video.h"\n' >"$base/machine/video.cpp"
printf '#include "machine/video.h"\n' >"$base/presentation/palettes.h"
printf '#include "presentation/palettes.h"\n#include "machine/video.h"\n' >"$base/session/replay.h"
printf '#include "machine/video.h"\n#include "crews/crew.h"\n' >"$base/shell/game.h"
printf '#include "shell/game.h"\n#include "machine/video.h"\n' >"$base/crews/crew.h"
printf '#include "shell/game.h"\n#include "session/replay.h"\n#include "presentation/palettes.h"\n' \
  >"$base/report/report.h"
printf '#include <SDL.h>\n#include <emscripten.h>\n#include "session/replay.h"\n#ifdef __EMSCRIPTEN__\n#endif\n' \
  >"$base/hosts/sdl.cpp"
printf '#ifndef __EMSCRIPTEN__\n#endif\n' >"$base/machine/system.cpp"
printf '#include "shell/game.h"\n#include "session/replay.h"\n' >"$base/replay_minutes.h"
printf '#include "hosts/sdl.cpp"\n#include "report/report.h"\n#include "replay_minutes.h"\n' >"$base/main.cpp"

# case: expected (pass or fail), the file given a line, the line
run_case() {
  expected=$1 file=$2 line=$3
  tree=$work/case
  rm -rf "$tree"
  cp -R "$base" "$tree"
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$tree/$file")"
    printf '%s\n' "$line" >>"$tree/$file"
  fi
  output=$(sh "$check" "$tree" 2>&1)
  status=$?
  if [ "$expected" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: ${file:-the tree as it is} + '$line' should pass, but: $output"
    failures=$((failures + 1))
  elif [ "$expected" = fail ]; then
    if [ $status -eq 0 ]; then
      echo "FAIL: $file + '$line' should fail, but passed"
      failures=$((failures + 1))
    elif ! echo "$output" | grep -q "^$file"; then
      echo "FAIL: $file + '$line' failed without naming it: $output"
      failures=$((failures + 1))
    fi
  fi
}

run_case pass "" ""
# Each room reaching a room above it.
run_case fail machine/video.cpp '#include "session/replay.h"'
run_case fail machine/video.cpp '#include "presentation/palettes.h"'
run_case fail presentation/palettes.h '#include "session/replay.h"'
run_case fail session/replay.h '#include "hosts/host.h"'
run_case fail session/replay.h '#include "shell/game.h"'
run_case fail report/report.h '#include "hosts/host.h"'
run_case fail hosts/sdl.cpp '#include "shell/game.h"'
run_case fail hosts/sdl.cpp '#include <report/report.h>'
# A rule folder includes only machine/ and the rules.
run_case fail shell/game.h '#include "session/replay.h"'
run_case fail crews/crew.h '#include "presentation/palettes.h"'
run_case fail crews/crew.h '#include "report/report.h"'
run_case fail crews/crew.h '#include "replay_minutes.h"'
# SDL and emscripten only in the hosts.
run_case fail shell/game.h '#include <SDL.h>'
run_case fail shell/game.h '#include "SDL2/SDL_events.h"'
run_case fail session/replay.h '#include <emscripten/html5.h>'
run_case pass hosts/web.cpp '#include <emscripten/html5.h>'
# Asking whether it is built for the page: the hosts, and the few places listed.
run_case fail shell/game.h '#ifdef __EMSCRIPTEN__'
run_case fail session/replay.h '#if defined(__linux__) && !defined(__EMSCRIPTEN__)'
run_case fail crews/crew.h '#  ifndef __EMSCRIPTEN__'
run_case pass hosts/pacing.cpp '#ifdef __EMSCRIPTEN__'
run_case pass report/game_report.cpp '#ifdef __EMSCRIPTEN__'
# A folder the check does not know has no place in the order yet.
run_case fail platform/files.h '#include "machine/video.h"'

if [ $failures -ne 0 ]; then
  echo "$failures case(s) of the layer check went wrong"
  exit 1
fi
echo "the layer check names every break of the order"
