#!/usr/bin/env python3
"""Times a whole headless run against its floor, for companies of growing size.

    bench/run_bench.py [--no-build] [--repeat R] [--note-lines L] [--notes-mb M ...] [N ...]

Builds the way README says (cmake -S . -B build -G Ninja && cmake --build
build), makes a company of N accounts with tools/make_bench_company.py for
each N (default 100 1000 10000 32768 40000), and runs the Birch program on it
headless. The floor is measured in the same way, in the same run: the sqlite3
command-line tool reads every value the run needs (the data set's accounts,
its one amount set, the saved texts) and a file of the document's size is
written. Each figure is the best of R runs (default 3), since other work on
the machine only ever adds time; peak memory is the largest seen. A second
table does the same for companies of 100 accounts whose notes text is about
M MB of CP932 (--notes-mb, default 10; 0 leaves the table out). Prints the
tables in Markdown and asserts nothing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")


def timed(argv, **kw):
    """Wall seconds, CPU seconds and peak resident KiB of one process (and the
    processes it waits for). time(1) measures it: a process started from this
    one would count this one's memory as its own."""
    report = os.path.join(tempfile.gettempdir(), "stmtlink-bench-time-%d" % os.getpid())
    start = time.monotonic()
    proc = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%U %S %M", *argv], **kw)
    wall = time.monotonic() - start  # time(1) counts only to the hundredth
    if proc.returncode != 0:
        sys.exit("%s: exit status %d" % (argv[0], proc.returncode))
    with open(report) as f:
        user, system, peak = f.read().split()[-3:]
    os.remove(report)
    return wall, float(user) + float(system), int(peak)


def best(runs):
    return (min(r[0] for r in runs), min(r[1] for r in runs), max(r[2] for r in runs))


def sql_text(value):
    return "'" + value.replace("'", "''") + "'"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--note-lines", type=int, default=40)
    ap.add_argument("--notes-mb", type=float, action="append")
    ap.add_argument("sizes", nargs="*", type=int, default=[100, 1000, 10000, 32768, 40000])
    a = ap.parse_args()
    if a.notes_mb is None:
        a.notes_mb = [10]

    if not a.no_build:
        subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", BUILD], check=True, stdout=subprocess.DEVNULL)
    bin_dir = os.path.join(BUILD, "bin")
    program = os.path.join(bin_dir, "stmtlink-birch")

    work = tempfile.mkdtemp(prefix="stmtlink-bench-")

    def measure(n, company_args):
        """The run and its floor on a company of n accounts: (run, floor, document size)."""
        db = os.path.join(work, "company.db")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_bench_company.py"),
                        os.path.join(bin_dir, "ledgora.db"), db, str(n), *company_args],
                       check=True)
        doc = os.path.join(work, "out.xml")
        script = os.path.join(work, "answers.txt")
        with open(script, "w", encoding="utf-8") as f:
            # The default drive map puts C:\\ at the host's /.
            f.write("set 1015 C:%s\n" % doc.replace("/", "\\"))
        env = dict(os.environ, STMTLINK_UI="script", STMTLINK_UI_SCRIPT=script,
                   STMTLINK_ENGINE_DB=db, STMTLINK_PROGRAM_DIR=bin_dir,
                   XDG_DATA_HOME=os.path.join(work, "data"))
        env.pop("STMTLINK_JOURNAL", None)
        runs = []
        for _ in range(a.repeat):
            if os.path.exists(doc):
                os.remove(doc)
            runs.append(timed([program], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL))
        run = best(runs)
        size = os.path.getsize(doc)

        # The values the run reads: the selected data set's accounts, the
        # amount set its tax flag selects, its saved texts.
        data_id, amount_set = subprocess.run(
            ["sqlite3", "-separator", "|", db,
             "SELECT d.data_id, CASE WHEN d.tax_flag != 0 AND d.tax_result = 0 THEN 2 "
             "ELSE 1 END FROM data_sets d, users u, engine_settings s "
             "WHERE s.name = 'current_user' AND u.user_id = s.value "
             "AND d.data_no = u.selected_second ORDER BY d.cursor_order LIMIT 1"],
            check=True, capture_output=True, text=True).stdout.strip().split("|")
        key = sql_text(data_id)
        queries = os.path.join(work, "floor.sql")
        with open(queries, "w", encoding="utf-8") as f:
            f.write("SELECT seq, account_key, name, name2, kind, side, category FROM accounts "
                    "WHERE data_id = %s ORDER BY seq;\n" % key)
            f.write("SELECT seq, amount_set, slot, debit, credit FROM account_amounts "
                    "WHERE data_id = %s AND amount_set = %s ORDER BY seq, slot;\n"
                    % (key, amount_set))
            f.write("SELECT content, result FROM saved_statements WHERE data_id = %s;\n" % key)
        floor_out = os.path.join(work, "floor.out")
        floor = best([timed(["sh", "-c", 'sqlite3 "$1" < "$2" > /dev/null && '
                             'head -c "$3" /dev/zero > "$4"', "floor", db, queries,
                             str(size), floor_out]) for _ in range(a.repeat)])
        return run, floor, size

    def row(first, run, floor, size, floor_peak=False):
        cells = [first, "%.3f" % run[0], "%.3f" % run[1], "%.1f" % (run[2] / 1024.0), str(size),
                 "%.3f" % floor[0], "%.3f" % floor[1], "%.2f" % (run[0] / floor[0])]
        if floor_peak:
            cells.append("%.1f" % (floor[2] / 1024.0))
        print("| " + " | ".join(cells) + " |")
        sys.stdout.flush()

    columns = ("| run (s) | run CPU (s) | peak memory (MiB) | document (bytes) "
               "| floor (s) | floor CPU (s) | run / floor |")
    rule = "|---:|---:|---:|---:|---:|---:|---:|---:|"
    try:
        print("| accounts " + columns)
        print(rule)
        for n in a.sizes:
            row(str(n), *measure(n, ["--note-lines", str(a.note_lines)]))
        if any(a.notes_mb):
            print()
            print("| notes text (MB), 100 accounts " + columns + " floor peak (MiB) |")
            print(rule + "---:|")
            for mb in a.notes_mb:
                if mb:
                    row("%g" % mb, *measure(100, ["--notes-bytes", str(int(mb * 1000000))]),
                        floor_peak=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
