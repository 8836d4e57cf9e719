#!/usr/bin/env bash
# Runs the Birch program headless on the bundled sample company, once for its
# year (data number 1) and once for its previous year (data number 2), and
# prints where the documents went.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build/sample"
mkdir -p "$out"
run() {  # DATA-NO DOCUMENT-NAME JOURNAL-NAME
  # The selection lives in the engine database: each run has its own copy,
  # with the sample user's selection set to the year.
  cp build/bin/ledgora.db "$out/ledgora-$1.db"
  python3 -c 'import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.execute("UPDATE users SET selected_second = ? WHERE user_id = ?", (int(sys.argv[2]), "user01"))
con.commit()' "$out/ledgora-$1.db" "$1"
  rm -f "$out/$3"
  # The default drive map puts C:\ at the host's /, so a host path p is the
  # Windows path C: followed by p with backslashes.
  printf 'set 1015 %s\n' "C:${out//\//\\}\\$2" > "$out/answers.txt"
  XDG_DATA_HOME="$out/data" \
  STMTLINK_ENGINE_DB="$out/ledgora-$1.db" \
  STMTLINK_UI=script \
  STMTLINK_UI_SCRIPT="$out/answers.txt" \
  STMTLINK_JOURNAL="$out/$3" \
    build/bin/stmtlink-birch
}
run 1 sample-report.xml journal.jsonl
run 2 sample-report-previous.xml journal-previous.jsonl
echo "document:          $out/sample-report.xml"
echo "previous year:     $out/sample-report-previous.xml"
echo "journals:          $out/journal.jsonl, $out/journal-previous.jsonl"
