#!/usr/bin/env bash
# Cross-builds the Windows programs (tools/build-windows.sh) and runs their
# tests under Wine: the libraries' test programs through CTest, then the
# end-to-end suite in its Wine mode (tests/e2e, STMTLINK_E2E_WINE=1), which
# needs the Linux build's tools (build/, or $STMTLINK_LINUX_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${JOBS:-2}
tools/build-windows.sh "$build"
export STMTLINK_WINEPREFIX
STMTLINK_WINEPREFIX=$(cd "$build" && pwd)/wine
ctest --test-dir "$build" --output-on-failure -j "$jobs"
linux=${STMTLINK_LINUX_BUILD:-build}
# Every end-to-end module but the launcher's (a Linux program; the Windows
# launcher is yet to come).
e2e_modules() {
  for f in tests/e2e/test_*.py; do
    f=$(basename "$f" .py)
    [ "$f" = test_launch ] || echo "$f"
  done
}
if [ -x "$linux/tools/make_engine_db" ]; then
  modules=${STMTLINK_E2E_TESTS:-$(e2e_modules)}
  bin=$(cd "$build/bin" && pwd)
  tools=$(cd "$linux/tools" && pwd)
  # shellcheck disable=SC2086
  view=$(cd "$linux/bin" && pwd)/stmtlink-view
  (cd tests/e2e && STMTLINK_E2E_WINE=1 STMTLINK_BIN="$bin" STMTLINK_TOOLS="$tools" STMTLINK_VIEW="$view" \
     PYTHONDONTWRITEBYTECODE=1 python3 -m unittest $modules)
else
  echo "test-windows: no Linux build in $linux; the end-to-end suite under Wine is skipped" >&2
  exit 1
fi
