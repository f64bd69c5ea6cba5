#!/bin/sh
# Plays one golden replay windowless in the current folder and compares its digest line with
# the one digests.txt expects. Usage: check_replay.sh WILDBLAZE REPLAY DIGESTS
set -u
name=$(basename "$2")
want=$(grep "^$name " "$3" | cut -d' ' -f2-)
[ -n "$want" ] || { echo "digests.txt has no line for $name"; exit 1; }
out=$("$1" --replay "$2" --headless)
status=$?
printf '%s\n' "$out"
got=$(printf '%s\n' "$out" | grep '^digest:')
echo "expected $want"
[ "$status" -eq 0 ] || { echo "exit code $status"; exit 1; }
[ "$got" = "$want" ] || { echo "the replay ended with another digest: the game plays differently"; exit 1; }
