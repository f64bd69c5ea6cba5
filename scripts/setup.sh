#!/usr/bin/env bash
# Installs the Debian packages the build needs (with "test", those the tests need too; with
# "web", those of the browser page; with "package", those that make the Debian package), once.
set -euo pipefail

web=(emscripten node-acorn python3)
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev)
if [ "${1:-}" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick netpbm sox libx11-dev
             clang clang-format libclang-rt-14-dev "${web[@]}" chromium
             desktop-file-utils appstream groff-base)
elif [ "${1:-}" = package ]; then
  packages+=(dpkg-dev file)
elif [ "${1:-}" = web ]; then
  packages=(cmake make "${web[@]}")
fi
# Node may come from elsewhere than Debian; its own npm then conflicts with Debian's.
if [ "${1:-}" = test ] || [ "${1:-}" = web ]; then
  command -v node >/dev/null || packages+=(nodejs)
fi
if [ "${1:-}" = test ]; then
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
