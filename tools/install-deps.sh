#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages.
set -euo pipefail
packages=(g++ cmake ninja-build libsqlite3-dev libgtest-dev python3)
# The windows: the toolkit, the dialogs' Japanese Gothic font, and a virtual
# display for their tests.
packages+=(libwxgtk3.2-dev fonts-ipafont-gothic fontconfig xvfb xauth)
# The document viewer reads with libxml2; its page is checked in chromium; its
# PDF is drawn with cairo and pango and checked with poppler's tools.
packages+=(libxml2-dev chromium pkg-config libcairo2-dev libpango1.0-dev poppler-utils)
# The Debian package: dpkg-shlibdeps finds its dependencies; CPack needs file.
packages+=(dpkg-dev file)
# bench/run_bench.py: the sqlite3 tool times the floor, time(1) the peak memory.
packages+=(sqlite3 time)
# `tools/install-deps.sh fuzz`: also clang and its libFuzzer, for tools/fuzz.sh.
if [ "${1:-}" = fuzz ]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
