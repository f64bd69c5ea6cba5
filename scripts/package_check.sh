#!/usr/bin/env bash
# Builds the Debian package, installs it with apt as a user would, plays a golden replay with
# the installed game from a folder that holds none of its files, purges it and checks that
# the machine is as it was. For a fresh Debian 12 machine, as root (CI runs it after the
# tests); it installs and removes a system package, so scripts/test.sh never calls it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=$(realpath -m "${WILDBLAZE_PACKAGE_BUILD:-build-package}")

if [ "$(id -u)" -ne 0 ]; then
  echo "package_check.sh installs and purges a system package: run it as root, on a machine for testing" >&2
  exit 2
fi
if dpkg-query -W -f='${Status}' wildblaze 2>/dev/null | grep -q "install ok installed"; then
  echo "wildblaze is installed already; purge it first, so that its removal can be checked" >&2
  exit 2
fi

scripts/setup.sh package
echo "== building the package in $build"
# Built as the tested game is (the debug information is stripped from the package).
cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DWILDBLAZE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/wildblaze_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/wildblaze_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "$(basename "$deb"):"
dpkg-deb -f "$deb" Package Version Architecture Section Depends | sed 's/^/  /'

# What there is before: every package's state and every path under the prefix.
work=$(mktemp -d)
# A check that stops halfway still leaves the machine without the package.
cleanup() {
  if dpkg-query -W -f='${Status}' wildblaze 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq wildblaze >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
snapshot() {
  dpkg-query -W -f='${Package} ${Version} ${Status}\n'
  find /usr -xdev | sort
}
snapshot >"$work/before"

echo "== apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
failed=0
fail() { echo "FAIL: $*"; failed=1; }

where=$(command -v wildblaze || true)
[ "$where" = /usr/bin/wildblaze ] || fail "the installed program is at '$where', not /usr/bin/wildblaze"
# A folder of its own, empty: the game must find its files where they were installed, and
# whatever it keeps for the user stays in a home that is removed afterwards.
play="$work/play"
mkdir -p "$play/home"
export HOME="$play/home" XDG_DATA_HOME="$play/home/.local/share"
(
  cd "$play"
  echo "== wildblaze --version"
  said=$(wildblaze --version) || fail "wildblaze --version failed"
  echo "$said"
  case "$said" in "wildblaze $version"*) ;; *) fail "--version does not say $version" ;; esac
  echo "== a golden replay, windowless, in an empty folder"
  sh "$repo/tests/replays/check_replay.sh" wildblaze "$repo/tests/replays/wind.wbreplay" \
    "$repo/tests/replays/digests.txt" || fail "the installed game does not play the replay as the build does"
  exit "$failed"
) || failed=1
if find "$play" -mindepth 1 -maxdepth 1 ! -name home | grep -q .; then
  fail "the game wrote into the folder it was started in"
fi

echo "== apt-get purge wildblaze"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq wildblaze >/dev/null
snapshot >"$work/after"
if ! cmp -s "$work/before" "$work/after"; then
  fail "the machine is not as it was:"
  diff "$work/before" "$work/after" | head -20
fi
[ -z "$(dpkg -l | awk '$2 == "wildblaze"')" ] || fail "dpkg -l still lists wildblaze"

[ "$failed" -eq 0 ] || exit 1
echo "package check passed: installed, played, purged, nothing left"
