#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a
# throw-away root and runs the installed programs there on the sample company.
#   tools/check-package.sh [BUILD-FOLDER]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
rm -f "$build"/stmtlink_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$build"/stmtlink_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libsqlite3* ]] || fail "the package does not depend on SQLite: $depends"
# The listing is read whole: grep -q would end the pipe early.
if dpkg-deb -c "$deb" | grep 'stmtlink-gui\.so' >/dev/null; then
  [[ $depends == *libwx* ]] || fail "the window module is packaged without the toolkit: $depends"
  [[ $depends == *fonts-ipafont-gothic* ]] || fail "the window module is packaged without its font"
fi

root="$work/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
for edition in birch cedar maple; do
  folder="$usr/lib/stmtlink/$edition"
  for f in "stmtlink-$edition" ZeimarkDef.ini SUPPORT.INF "stmtlink-$edition.ico" \
           "stmtlink-$edition.version"; do
    [ -f "$folder/$f" ] || fail "$folder/$f is missing"
  done
  [ "$(readlink -f "$usr/bin/stmtlink-$edition")" = "$(readlink -f "$folder/stmtlink-$edition")" ] ||
    fail "bin/stmtlink-$edition does not lead to its program folder"
  [ -f "$usr/share/man/man1/stmtlink-$edition.1" ] || fail "no manual page for stmtlink-$edition"
  "$usr/bin/stmtlink-$edition" --version | grep -q "^stmtlink-$edition " ||
    fail "stmtlink-$edition --version"
done
[ -f "$usr/share/man/man1/ledgora-launch.1" ] || fail "no manual page for ledgora-launch"
"$usr/bin/ledgora-launch" --help | grep -q -- --each || fail "ledgora-launch --help"

# The installed programs on the sample company, through the installed launcher
# (the programs find their folder through the bin/ links).
cp "$usr/share/stmtlink/examples/ledgora.db" "$work/ledgora.db"
export PATH="$usr/bin:$PATH" HOME="$work" XDG_DATA_HOME="$work/data" STMTLINK_UI=script
unset STMTLINK_ENGINE_DB STMTLINK_PROGRAM_DIR STMTLINK_DRIVES STMTLINK_WINDOWS STMTLINK_JOURNAL
for edition in birch cedar maple; do
  ledgora-launch -e "$edition" --db "$work/ledgora.db" -o "$work/$edition.xml" >"$work/$edition.out" 2>&1 ||
    fail "ledgora-launch -e $edition: $(cat "$work/$edition.out")"
  head -n 1 "$work/$edition.xml" | grep -q '^<?xml version="1.0" encoding="Shift_JIS"?>' ||
    fail "$edition: no document"
done
# Started through its bin/ link, a program still finds its own folder.
ledgora-launch --program "$usr/bin/stmtlink-birch" --db "$work/ledgora.db" -o "$work/linked.xml" \
  >"$work/linked.out" 2>&1 || fail "bin/stmtlink-birch: $(cat "$work/linked.out")"
ledgora-launch --db "$work/ledgora.db" --each "$work/year-end" >"$work/each.out" 2>&1 ||
  fail "ledgora-launch --each: $(cat "$work/each.out")"
[ -f "$work/year-end/SMPL2024.xml" ] || fail "--each wrote no document"
[ -f "$usr/share/man/man1/stmtlink-view.1" ] || fail "no manual page for stmtlink-view"
status=0
stmtlink-view --no-color "$work/birch.xml" >"$work/view.out" 2>&1 || status=$?
[ "$status" -le 1 ] && grep -q . "$work/view.out" || fail "stmtlink-view: $(cat "$work/view.out")"
selection() {
  python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(
      "SELECT * FROM users ORDER BY rowid").fetchall())' "$1"
}
[ "$(selection "$work/ledgora.db")" = "$(selection "$usr/share/stmtlink/examples/ledgora.db")" ] ||
  fail "--each left the user's selection changed"
# The windows, when packaged: the module beside the program's real folder
# loads, and the dialogs come up in the Japanese Gothic font.
if [ -f "$usr/lib/stmtlink/birch/stmtlink-gui.so" ] && command -v xvfb-run >/dev/null; then
  printf 'set 1015 C:%s\\gui.xml\n' "${work//\//\\}" >"$work/gui-script.txt"
  STMTLINK_UI=gui STMTLINK_UI_SCRIPT="$work/gui-script.txt" STMTLINK_ENGINE_DB="$work/ledgora.db" \
    STMTLINK_GUI_DUMP="$work/layout.jsonl" xvfb-run -a stmtlink-birch >"$work/gui.out" 2>&1 ||
    fail "stmtlink-birch through the windows: $(cat "$work/gui.out")"
  [ -f "$work/gui.xml" ] || fail "no document through the windows"
  grep -q '"font":"IPAPGothic"' "$work/layout.jsonl" || fail "the dialogs are not in IPA P Gothic"
fi
echo "check-package: $(basename "$deb") installs and runs (depends: $depends)"
