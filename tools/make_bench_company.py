#!/usr/bin/env python3
"""Makes an engine database of a large company for the benchmarks.

    make_bench_company.py SAMPLE.db OUTPUT.db ACCOUNTS [--note-lines N | --notes-bytes B]

SAMPLE.db is the bundled sample company as the build makes it
(build/bin/ledgora.db). The new company keeps its data set, user and saved
texts, with every note group and item shown and every note value made of N
long lines (default 40), or of as many lines as make the notes text about B
bytes of CP932 (--notes-bytes). Its accounts cycle through the sample's chart, so
every category, kind and side occurs, under names made distinct by a number;
each account has all 15 slots of both amount sets (the same amounts in
each). Amounts are small, so that no sum comes near a limit.
"""

import argparse
import os
import re
import sqlite3
import sys

# Amounts are in ten-thousandths of a yen.
YEN_100 = 100 * 10000

NOTE_LINE = ("当社は、取引先との継続的な関係を重視し、各事業年度において"
             "資産の評価、引当金の計上及び収益の認識について一貫した方針を"
             "適用しております。詳細は以下のとおりです。")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("sample")
    ap.add_argument("output")
    ap.add_argument("accounts", type=int)
    ap.add_argument("--note-lines", type=int, default=40)
    ap.add_argument("--notes-bytes", type=int)
    a = ap.parse_args()

    if os.path.exists(a.output):
        os.remove(a.output)
    src = sqlite3.connect(a.sample)
    out = sqlite3.connect(a.output)
    out.execute("PRAGMA journal_mode = OFF")
    out.execute("PRAGMA synchronous = OFF")
    schema = src.execute(
        "SELECT group_concat(sql, ';' || char(10)) FROM sqlite_master "
        "WHERE type = 'table'").fetchone()[0]
    out.executescript(schema + ";")

    for table in ("engine_settings", "users", "data_sets"):
        rows = src.execute("SELECT * FROM " + table).fetchall()
        if rows:
            marks = ", ".join("?" * len(rows[0]))
            out.executemany("INSERT INTO %s VALUES (%s)" % (table, marks), rows)
    data_id, = src.execute(
        "SELECT data_id FROM data_sets ORDER BY cursor_order LIMIT 1").fetchone()

    chart = src.execute(
        "SELECT name, name2, kind, side, category FROM accounts WHERE data_id = ? "
        "ORDER BY seq", (data_id,)).fetchall()

    def accounts():
        for i in range(a.accounts):
            name, name2, kind, side, category = chart[i % len(chart)]
            if i >= len(chart):
                name = "%s%d" % (name, i // len(chart))
            yield (data_id, i + 1, (i + 1) * 10, name, name2, kind, side, category)

    def amounts():
        for i in range(a.accounts):
            for s in (1, 2):
                for k in range(15):
                    yield (data_id, i + 1, s, k, ((i * 7 + k) % 13 + 1) * YEN_100,
                           ((i * 3 + k) % 11) * YEN_100)

    out.executemany("INSERT INTO accounts VALUES (?, ?, ?, ?, ?, ?, ?, ?)", accounts())
    out.executemany("INSERT INTO account_amounts VALUES (?, ?, ?, ?, ?, ?)", amounts())

    saved = src.execute(
        "SELECT kind, content, result FROM saved_statements WHERE data_id = ?",
        (data_id,)).fetchall()
    value = re.compile(r"<Value>\r\n.*?</Value>", flags=re.S)

    def note_lines(n):
        return "".join("<Line>%s%d</Line>\r\n" % (NOTE_LINE, i) for i in range(n))

    def notes_text(content, lines):
        content = content.replace("<Disp>0</Disp>", "<Disp>1</Disp>")
        return value.sub(lambda m: "<Value>\r\n" + lines + "</Value>", content)

    n_lines = a.note_lines
    if a.notes_bytes:
        notes = [c for k, c, _ in saved if k == 1000][0]
        frame = len(notes_text(notes, "").encode("cp932"))
        per_line = len(note_lines(100).encode("cp932")) / 100.0
        values = len(value.findall(notes))
        n_lines = max(1, round((a.notes_bytes - frame) / (values * per_line)))
    lines = note_lines(n_lines)
    for kind, content, result in saved:
        if kind == 100:
            content = content.replace("Disp=0", "Disp=1")
        elif kind == 1000:
            content = notes_text(content, lines)
        out.execute("INSERT INTO saved_statements VALUES (?, ?, ?, ?)",
                    (data_id, kind, content, result))
    out.commit()
    out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
