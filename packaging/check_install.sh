#!/bin/sh
# Installs a build into a folder of its own and checks what is there: the program, the fire
# runner, the game's data and nothing it is built from, the icons at their sizes, and the
# desktop entry and AppStream metadata as their validators see them.
#   check_install.sh BUILD_DIR PREFIX APP_ID DATA_SOURCE_DIR
# Exits with 77 (a skip) when a validator is missing, except under CI, where that fails.
build=$1 prefix=$2 id=$3 data=$4
failed=0
fail() { echo "$*"; failed=1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

[ -x "$prefix/bin/wildblaze" ] || fail "bin/wildblaze is missing"
[ -x "$prefix/libexec/wildblaze/fire_runner" ] || fail "libexec/wildblaze/fire_runner is missing"
expected=$(cd "$data" && ls fmap.dat wb2ksw.pcx *.wav | sort)
found=$(ls "$prefix/share/wildblaze" 2>/dev/null | sort)
[ "$found" = "$expected" ] || fail "share/wildblaze holds: $(echo $found); it should hold: $(echo $expected)"
for file in $expected; do
  cmp -s "$data/$file" "$prefix/share/wildblaze/$file" || fail "share/wildblaze/$file differs from data/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/wildblaze.png"
  # A PNG's width and height are the two big-endian words after its signature and IHDR tag.
  header=$(od -An -tx1 -j16 -N8 "$icon" 2>/dev/null | tr -d ' \n')
  [ "$header" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "no ${size} x ${size} icon: $icon"
done
gzip -t "$prefix/share/man/man6/wildblaze.6.gz" 2>/dev/null || fail "share/man/man6/wildblaze.6.gz is missing or damaged"

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
# What the entry and the metadata point at is installed.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts '$exec_name', which is not installed"
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "the desktop entry's icon '$icon_name' is not installed"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"

missing_tool=0
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
  command -v "${tool%%:*}" >/dev/null || { echo "${tool%%:*} (Debian: ${tool#*:}) is not available"; missing_tool=1; }
done
if [ $missing_tool -eq 0 ]; then
  output=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$output" ] ||
    fail "desktop-file-validate: $output"
  output=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $output"
fi
[ $failed -eq 0 ] || exit 1
if [ $missing_tool -ne 0 ]; then
  case "${CI:-}" in "" | false | 0) exit 77 ;; *) exit 1 ;; esac
fi
echo "the install tree is complete; desktop-file-validate and appstreamcli validate pass"
