#!/bin/sh
# Holds the folders of src/ to their one-way order: each includes only the rooms below it.
#
#   machine       the emulated PC                       includes machine
#   presentation  the picture as a screen shows it      includes machine
#   session       one run of the program                includes presentation, machine
#   the rules     shell display map fire crews ...      include one another and machine
#   report        beside the rules                      includes the rules, session, presentation,
#                                                       machine
#   hosts         the backends                          include session, presentation, machine
#
# The program itself (src/main.cpp and the headers beside it) may include everything. SDL and
# emscripten are spoken to only in src/hosts, and only there does code ask whether it is built for
# the page, but for the few places listed below, each with its reason.
#
# Usage: check_layers.sh [SRC]   (SRC defaults to the src/ beside this script's folder)
# Prints one line for each include or test that breaks the order and fails if there is any.

src=${1:-$(dirname "$0")/../src}
cd "$src" || exit 2

rules="shell display map fire crews tankers panels title sound"

# The places outside src/hosts that ask whether they are built for the page, and why.
#   machine/system.cpp       a page has no signals to catch or raise again
#   session/child_process.cpp a page cannot start programs (the fire runner of the what-if runs)
#   session/output_file.cpp  a page's file system has no exclusive rename
#   report/game_report.cpp   the report's what-if runs: the page says why it has none
page_allowed="machine/system.cpp session/child_process.cpp session/output_file.cpp
report/game_report.cpp"

allowed_rooms() {
  case " $rules " in
    *" $1 "*) echo "machine $rules"; return ;;
  esac
  case $1 in
    machine) echo "machine" ;;
    presentation) echo "presentation machine" ;;
    session) echo "session presentation machine" ;;
    report) echo "report $rules session presentation machine" ;;
    hosts) echo "hosts session presentation machine" ;;
    *) echo "" ;;
  esac
}

contains() {
  case " $(echo $1) " in
    *" $2 "*) return 0 ;;
  esac
  return 1
}

faults=$(mktemp)
trap 'rm -f "$faults"' EXIT

find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's#^\./##' | sort | while read -r file; do
  case $file in
    */*) room=${file%%/*} ;;
    *) continue ;;  # the program: main.cpp and the headers beside it
  esac
  allowed=$(allowed_rooms "$room")
  if [ -z "$allowed" ]; then
    echo "$file: $room is not a room this check knows; give it its place in tests/check_layers.sh" >>"$faults"
    continue
  fi
  # Every include of a header of ours, in quotes or angle brackets.
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" | while IFS= read -r line; do
    number=${line%%:*}
    header=$(echo "$line" | sed 's/^[^"<]*["<]\([^">]*\)[">].*/\1/')
    case $header in
      SDL* | emscripten*)
        if [ "$room" != hosts ]; then
          echo "$file:$number: includes $header: only src/hosts speaks to SDL and emscripten" >>"$faults"
        fi
        continue
        ;;
    esac
    case $header in
      */*) target=${header%%/*} ;;
      *)
        # A bare name is the file's own folder, or else a header of the program at the top.
        [ -f "$(dirname "$file")/$header" ] && continue
        [ -f "$header" ] || continue  # a system header
        echo "$file:$number: includes $header, which belongs to the program above every room" >>"$faults"
        continue
        ;;
    esac
    [ -d "$target" ] || continue  # a system header (sys/stat.h ...)
    if ! contains "$allowed" "$target"; then
      echo "$file:$number: includes $header: $room may include only $(echo $allowed)" >>"$faults"
    fi
  done
  if [ "$room" != hosts ] && ! contains "$page_allowed" "$file" &&
    grep -q '^[[:space:]]*#[[:space:]]*\(if\|ifdef\|ifndef\|elif\).*__EMSCRIPTEN__' "$file"; then
    echo "$file: asks whether it is built for the page, which only src/hosts does" >>"$faults"
  fi
done

if [ -s "$faults" ]; then
  cat "$faults"
  exit 1
fi
echo "every room includes only the rooms below it"
