#!/bin/sh
# The program itself says what its command line answers, on the stream it belongs to, and ends
# with its code: the usage and 0, the version and 0, a bad option's line then the usage and 2.
#   program_command_line.sh PROGRAM
program=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

run() { "$program" "$@" >"$out" 2>"$err"; code=$?; }

run --help
[ $code -eq 0 ] || fail "--help ended with $code"
head -n 1 "$out" | grep -q '^usage: wildblaze ' || fail "--help does not print the usage: $(head -n 1 "$out")"
[ -s "$err" ] && fail "--help wrote to standard error: $(cat "$err")"
usage=$(cat "$out")

run --version
[ $code -eq 0 ] || fail "--version ended with $code"
[ "$(wc -l <"$out")" -eq 1 ] && grep -q '^wildblaze .*(revision ' "$out" ||
  fail "--version says: $(cat "$out")"
[ -s "$err" ] && fail "--version wrote to standard error: $(cat "$err")"

for bad in --bogus "--seed x"; do
  # shellcheck disable=SC2086 # the option and its value are two words
  run $bad
  [ $code -eq 2 ] || fail "$bad ended with $code"
  [ -s "$out" ] && fail "$bad wrote to standard output: $(cat "$out")"
  first=$(head -n 1 "$err")
  case "$first" in "wildblaze: "*"${bad%% *}"*) ;; *) fail "$bad is refused with: $first" ;; esac
  [ "$(tail -n +2 "$err")" = "$usage" ] || fail "$bad: the line is not followed by the usage"
done
[ $failed -eq 0 ] && echo "the usage, the version and a refusal each said where they belong"
exit $failed
