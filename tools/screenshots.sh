#!/usr/bin/env bash
# Takes the README's pictures of the windows on a virtual display, driving
# the Birch program on the sample company as a person would (keys sent with
# xdotool, pictures taken with ImageMagick's import):
#   docs/window-conditions.png      the conditions dialog
#   docs/window-notes-warning.png   the unsupported-notes warning
#   docs/window-progress.png        the progress dialog mid-run
#   docs/window-overwrite.png       the overwrite question
# Needs a built tree (build/bin with stmtlink-gui.so), xvfb, openbox,
# xdotool, imagemagick and the Japanese locale (tools/install-deps.sh). A
# small window manager gives the windows their title bars with the edition's
# icon; the program runs in Japanese, as its users meet it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${STMTLINK_SHOTS_ON_DISPLAY:-}" ]; then
  STMTLINK_SHOTS_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
work=$(mktemp -d)
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm; rm -rf "$work"' EXIT
until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do sleep 0.1; done
export XDG_DATA_HOME="$work/data" STMTLINK_UI=gui LANG=ja_JP.UTF-8
winpath="C:${work//\//\\}\\sample-report.xml"

# The id of the shown window of the program whose name matches the extended
# regular expression (other than the window $2, which may still be going),
# once there is one.
window() {
  local id
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --classname stmtlink 2>/dev/null); do
      [ "$id" != "${2:-}" ] || continue
      if xdotool getwindowname "$id" | grep -qxE "$1"; then
        echo "$id"
        return
      fi
    done
    sleep 0.1
  done
  echo "no window \"$1\"" >&2
  return 1
}
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers --delay 50 "$@"
}
# The window with its frame (title bar, icon and caption).
shot() {
  sleep 0.5 # let the window paint
  import -frame -window "$1" "docs/$2"
  echo "docs/$2"
}

# First run: conditions, then the notes warning over the progress dialog.
build/bin/stmtlink-birch 2>/dev/null &
run=$!
dlg=$(window '決算書 - 集計条件')
keys "$dlg" alt+o ctrl+a
xdotool type --delay 10 "$winpath"
shot "$dlg" window-conditions.png
keys "$dlg" F12
box=$(window '決算書')
shot "$box" window-notes-warning.png
xdotool windowmove "$box" 0 0 # the progress dialog, uncovered
shot "$(window '集計中.*')" window-progress.png
keys "$box" Return
keys "$(window '決算書' "$box")" Return # the end of the run
wait "$run"

# Second run onto the same file: the overwrite question.
build/bin/stmtlink-birch 2>/dev/null &
run=$!
dlg=$(window '決算書 - 集計条件')
keys "$dlg" F12
box=$(window '決算書')
shot "$box" window-overwrite.png
keys "$box" alt+n
sleep 0.5
keys "$dlg" Escape
keys "$(window '決算書' "$box")" Return # the cancel notice
wait "$run" || true
