#!/usr/bin/env bash
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) for the Windows build
# from Debian's own source package of SQLite: `apt-get source` through a
# private apt configuration under DIR (its own source list with a deb-src
# entry for this machine's Debian release, its own lists, cache and state),
# never the machine's own. Debian's tcl makes the amalgamation. Usage:
#   tools/sqlite-amalgamation.sh DIR      -> DIR/amalgamation/sqlite3.{c,h}
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
out=$dir/amalgamation
if [ -s "$out/sqlite3.c" ] && [ -s "$out/sqlite3.h" ]; then exit 0; fi

apt_dir=$dir/apt
mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,state,sources.list.d,preferences.d}
. /etc/os-release
codename=${VERSION_CODENAME:?the Debian release has no code name}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
LIST
apt_options=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
  -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::Etc::preferencesparts=$apt_dir/preferences.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
  # The download lands in a folder of the build's owner, which apt's own
  # unprivileged user may not write.
  -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update
# The version of the machine's own SQLite, when there is one, so that both
# builds carry the same engine.
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null || true)
src=$dir/source
rm -rf "$src" && mkdir -p "$src"
(cd "$src" && apt-get "${apt_options[@]}" -qq source "sqlite3${version:+=$version}" >/dev/null)
tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
[ -n "$tree" ] || { echo "apt-get source sqlite3 left no source tree in $src" >&2; exit 1; }

if [ -s "$tree/sqlite3.c" ]; then
  mkdir -p "$out" && cp "$tree/sqlite3.c" "$tree/sqlite3.h" "$out/"
else
  command -v tclsh >/dev/null || { echo "tclsh (Debian's tcl) makes the amalgamation" >&2; exit 1; }
  work=$dir/amalgamation-build
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && "$tree/configure" --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1) ||
    { echo "making the amalgamation failed; see $work/*.log" >&2; exit 1; }
  mkdir -p "$out.tmp" && cp "$work/sqlite3.c" "$work/sqlite3.h" "$out.tmp/" && mv "$out.tmp" "$out"
  rm -rf "$work"
fi
echo "SQLite $(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$out/sqlite3.h") from Debian's source package: $out"
