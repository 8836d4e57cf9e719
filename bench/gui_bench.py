#!/usr/bin/env python3
"""Benchmark, not a test: the largest company (32 768 accounts, each with an
amount, and the notes shown) run by the Birch program headless and through
the windows on a virtual display, in one go. Prints the best of a few runs
of each and their ratio (goal: the windows cost at most 1.3 times the
headless run).

    bench/gui_bench.py [runs]      # starts itself under xvfb-run
"""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import company_a  # noqa: E402
import test_notes  # noqa: E402
from harness import World  # noqa: E402

COUNT = 32768
SCRIPT = "set 1015 C:\\out\\large.xml\n"


def make_company(w):
    w.make_db(company_a.sql() + test_notes.notes_sql())
    con = sqlite3.connect(w.db_path)
    con.execute("DELETE FROM accounts WHERE data_id = 'A0001'")
    con.execute("DELETE FROM account_amounts WHERE data_id = 'A0001'")
    accounts, amounts = [], []
    for seq in range(1, COUNT + 1):
        # Current assets with a debit each; the last two close the income
        # statement and the statement of changes.
        name, side, category, kind = "資産%d" % seq, 1, 0x80880010, 0
        if seq == COUNT - 1:
            name, side, category, kind = "当期純利益", 2, 0x40200040, 2
        elif seq == COUNT:
            name, side, category, kind = "繰越利益剰余金", 2, 0x80281048, 0
        accounts.append(("A0001", seq, seq * 10, name, "", kind, side, category))
        amounts.append(("A0001", seq, 1, 0, seq * 10000, 0))
    con.executemany("INSERT INTO accounts VALUES (?, ?, ?, ?, ?, ?, ?, ?)", accounts)
    con.executemany("INSERT INTO account_amounts VALUES (?, ?, ?, ?, ?, ?)", amounts)
    con.commit()
    con.close()


def timed(w, env):
    start = time.perf_counter()
    r = w.run(script=SCRIPT, env=env)
    elapsed = time.perf_counter() - start
    if r.status != 0:
        sys.exit("run failed (%d): %s" % (r.status, r.stderr))
    return elapsed, r


def main():
    if "DISPLAY" not in os.environ:
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                               sys.executable, *sys.argv])
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    with tempfile.TemporaryDirectory() as tmp:
        w = World(tmp)
        make_company(w)
        gui = {"STMTLINK_UI": "gui", "DISPLAY": os.environ["DISPLAY"]}
        if "XAUTHORITY" in os.environ:
            gui["XAUTHORITY"] = os.environ["XAUTHORITY"]
        headless, windows = [], []
        for _ in range(runs):
            t, r = timed(w, {"STMTLINK_UI": "script"})
            headless.append(t)
            t, rg = timed(w, gui)
            windows.append(t)
        close = r.of("progress-close")
        same = close == rg.of("progress-close")
        print("accounts:           %d" % COUNT)
        print("progress steps:     %s" % close)
        print("headless (best):    %.3f s" % min(headless))
        print("windows (best):     %.3f s" % min(windows))
        print("ratio:              %.2f (goal <= 1.30)" % (min(windows) / min(headless)))
        print("same journal count: %s" % same)


if __name__ == "__main__":
    main()
