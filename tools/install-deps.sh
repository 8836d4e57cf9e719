#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages.
set -euo pipefail
packages=(g++ cmake ninja-build libsqlite3-dev libgtest-dev python3)
# The windows: the toolkit, the dialogs' Japanese Gothic font, and a virtual
# display for their tests.
packages+=(libwxgtk3.2-dev fonts-ipafont-gothic fontconfig xvfb xauth)
# Their keyboard tests and the README's pictures: keys sent with xdotool, a
# small window manager for title bars and focus, ImageMagick's import, and
# the Japanese locale the system dialogs are checked in.
packages+=(xdotool openbox imagemagick x11-utils locales)
# The document viewer reads with libxml2; its page is checked in chromium; its
# PDF is drawn with cairo and pango and checked with poppler's tools.
packages+=(libxml2-dev chromium pkg-config libcairo2-dev libpango1.0-dev poppler-utils)
# The Debian package: dpkg-shlibdeps finds its dependencies; CPack needs file.
packages+=(dpkg-dev file)
# bench/run_bench.py: the sqlite3 tool times the floor, time(1) the peak memory.
packages+=(sqlite3 time)
# `tools/install-deps.sh fuzz`: also clang and its libFuzzer, for tools/fuzz.sh.
if [ "${1:-}" = fuzz ]; then packages+=(clang libclang-rt-14-dev); fi
# `tools/install-deps.sh windows`: the 32-bit MinGW-w64 cross compilers and
# resource compiler, Wine (32-bit) for the tests, tcl for SQLite's
# amalgamation, dpkg-dev to unpack its source package, nsis for the installer.
windows=0
if [ "${1:-}" = windows ]; then
  windows=1
  packages+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
             mingw-w64-i686-dev wine wine32:i386 tcl nsis libgtest-dev dpkg-dev
             debian-archive-keyring xz-utils)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # wine32 is an i386 package.
  if ((windows)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The Japanese locale (also Wine's, for the ANSI code page 932), generated
# from the locales package's sources when the system has not got it yet.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
