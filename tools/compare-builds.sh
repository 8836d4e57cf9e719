#!/usr/bin/env bash
# Shows that two builds behave alike: runs the headless end-to-end suite with
# each build's programs, keeping every test's files (documents, settings
# files, journals), writes the benchmark companies' documents with each, and
# compares the two sets byte for byte.
#   tools/compare-builds.sh BEFORE_BUILD AFTER_BUILD [E2E_TESTS_OF_BEFORE]
# BEFORE_BUILD and AFTER_BUILD are build folders (with bin/); the suite of the
# tree this script is in runs against both, unless the third argument names
# the tests/e2e folder to use for the first build. Exit status 0 when all is
# identical.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd)
before_tests=${3:-$root/tests/e2e}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

keep() {  # build e2e-folder destination
  (cd "$2" && STMTLINK_E2E_KEEP="$3/e2e" STMTLINK_BIN="$1/bin" PYTHONDONTWRITEBYTECODE=1 \
    python3 -m unittest $(ls test_*.py | sed 's/\.py$//') >"$3/e2e.log" 2>&1) ||
    { echo "end-to-end suite failed with $1 (see below)"; tail -20 "$3/e2e.log"; exit 1; }
  # Test ids carry the module's name; compare by class and test only.
  for d in "$3"/e2e/*; do mv "$d" "$3/e2e/$(basename "$d" | cut -d. -f2-)"; done
  # The worlds' own temporary folders appear in the launcher's logs.
  grep -rlIZ -E '[/\\]tmp[/\\]tmp[a-z0-9_]{8}' "$3/e2e" | xargs -0 -r sed -i -E 's@([/\\])tmp([/\\])tmp[a-z0-9_]{8}@\1tmp\2WORLD@g'
  # The documents go to one place for both builds: the settings file names it.
  local work="$out/run"
  mkdir -p "$work" "$3/bench"
  for n in 100 10000 40000; do
    local db="$work/company-$n.db" doc="$work/doc-$n.xml" script="$work/answers.txt"
    python3 "$root/tools/make_bench_company.py" "$1/bin/ledgora.db" "$db" "$n" --note-lines 40
    echo "set 1015 C:${doc//\//\\}" >"$script"
    STMTLINK_UI=script STMTLINK_UI_SCRIPT="$script" STMTLINK_ENGINE_DB="$db" \
      STMTLINK_PROGRAM_DIR="$1/bin" XDG_DATA_HOME="$work/data" \
      "$1/bin/stmtlink-birch" >/dev/null 2>&1
    rm -f "$db" "$script"
  done
  mv "$work"/* "$3/bench/"
  rmdir "$work"
}
mkdir -p "$out/before" "$out/after"
keep "$before" "$before_tests" "$out/before"
keep "$after" "$root/tests/e2e" "$out/after"
rm -f "$out"/*/e2e.log
# Tests that only one of the two suites has are named, not compared.
for side in before after; do
  other=$([ $side = before ] && echo after || echo before)
  for d in "$out/$side"/e2e/*; do
    [ -e "$out/$other/e2e/$(basename "$d")" ] && continue
    echo "only in the $side suite: $(basename "$d")"
    rm -rf "$d"
  done
done
# A test's hand-made/ folder holds documents it broke on purpose.
if diff -r -x hand-made "$out/before" "$out/after" >"$out/diff" 2>&1; then
  echo "identical: $(find "$out/before" -type f | wc -l) files"
else
  head -50 "$out/diff"
  exit 1
fi
