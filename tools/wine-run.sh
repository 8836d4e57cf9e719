#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, headless, in the build's
# own Wine prefix (STMTLINK_WINEPREFIX, or wine/ beside the program's build
# folder) with the Japanese locale, so the ANSI code page is 932. The prefix
# is made on first use. Usage: tools/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
program=$1
shift
if [ -z "${STMTLINK_WINEPREFIX:-}" ]; then
  # build-win/tests/test_host.exe or build-win/bin/x.exe -> build-win/wine
  STMTLINK_WINEPREFIX=$(cd "$(dirname "$program")/.." && pwd)/wine
fi
export WINEPREFIX=$STMTLINK_WINEPREFIX
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer, no first-run dialogs; console programs need
# no display.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # One prefix per build folder; two first runs at once would race.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      # Windows without a display: Wine's null graphics driver.
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Drive C: is the prefix's own unless a test made it its folder (tests/e2e,
# which puts it back); a C: whose folder is gone is put back here.
if [ ! -e "$WINEPREFIX/dosdevices/c:/windows" ]; then
  ln -sfn ../drive_c "$WINEPREFIX/dosdevices/c:"
fi
# The wine server and Wine's own services outlive a run by half a minute,
# so a suite of runs does not start them once per run. They are started
# here with no standard streams: a service that inherited the program's
# stderr would keep the caller's pipe open after the program ended. (A
# server that is up already stays as it is.)
wineserver -p30 </dev/null >/dev/null 2>&1 || true
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$program" "$@"
