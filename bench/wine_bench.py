#!/usr/bin/env python3
"""Times the largest company headless with the Linux build and with the
Windows build under Wine, in one run, and prints both and their ratio.

    bench/wine_bench.py [--repeat R] [--accounts N] [--note-lines L]

Needs both builds (build/ and build-win/, see README); the company of N
accounts (default 32768, every note shown) is made with
tools/make_bench_company.py from the Linux build's sample database. The
Windows program runs through tools/wine-run.sh in the prefix of build-win,
with a wine server that is already up (its start is not the program's
cost). Each figure is the best of R runs (default 3). Goal: Windows / Linux
at most 1.5. Asserts nothing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def best_wall(argv, env, repeat, before):
    times = []
    for _ in range(repeat):
        before()
        start = time.monotonic()
        proc = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append(time.monotonic() - start)
        if proc.returncode != 0:
            sys.exit("%s: exit status %d\n%s" % (argv[-1], proc.returncode,
                                                 proc.stderr.decode("utf-8", "replace")))
    return min(times)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--accounts", type=int, default=32768)
    ap.add_argument("--note-lines", type=int, default=40)
    a = ap.parse_args()
    linux_bin = os.path.join(ROOT, "build", "bin")
    win_bin = os.path.join(ROOT, "build-win", "bin")
    prefix = os.path.join(ROOT, "build-win", "wine")

    work = tempfile.mkdtemp(prefix="stmtlink-wine-bench-")
    try:
        db = os.path.join(work, "company.db")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_bench_company.py"),
                        os.path.join(linux_bin, "ledgora.db"), db, str(a.accounts),
                        "--note-lines", str(a.note_lines)], check=True)
        doc = os.path.join(work, "out.xml")

        def fresh():
            if os.path.exists(doc):
                os.remove(doc)

        # Linux: the default drive map puts C:\ at the host's /.
        script = os.path.join(work, "linux.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("set 1015 C:%s\n" % doc.replace("/", "\\"))
        env = dict(os.environ, STMTLINK_UI="script", STMTLINK_UI_SCRIPT=script,
                   STMTLINK_ENGINE_DB=db, STMTLINK_PROGRAM_DIR=linux_bin,
                   XDG_DATA_HOME=os.path.join(work, "data"))
        env.pop("STMTLINK_JOURNAL", None)
        linux = best_wall([os.path.join(linux_bin, "stmtlink-birch")], env, a.repeat, fresh)
        linux_size = os.path.getsize(doc)

        # Windows under Wine: the host's / is drive Z:.
        def z(path):
            return "Z:" + path.replace("/", "\\")

        script = os.path.join(work, "windows.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("set 1015 %s\n" % z(doc))
        env = dict(os.environ, STMTLINK_UI="script", STMTLINK_UI_SCRIPT=z(script),
                   STMTLINK_ENGINE_DB=z(db), STMTLINK_PROGRAM_DIR=z(win_bin),
                   STMTLINK_WINEPREFIX=prefix)
        env.pop("STMTLINK_JOURNAL", None)
        # The prefix, the wine server and Wine's own services are made ready
        # by tools/wine-run.sh once; the timed runs start the program with
        # wine itself, in the same environment.
        subprocess.run([os.path.join(ROOT, "tools", "wine-run.sh"), "cmd.exe", "/c", "exit"],
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                   LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        windows = best_wall(["wine", os.path.join(win_bin, "stmtlink-birch.exe")], env,
                            a.repeat, fresh)
        # What Wine's start of a program costs by itself.
        start = best_wall(["wine", os.path.join(win_bin, "stmtlink-birch.exe"), "--version"], env,
                          a.repeat, lambda: None)
        windows_size = os.path.getsize(doc)
        print("| accounts | Linux (s) | Windows under Wine (s) | Windows / Linux "
              "| Wine's program start (s) | same size |")
        print("|---:|---:|---:|---:|---:|---|")
        print("| %d | %.3f | %.3f | %.2f | %.3f | %s |" % (
            a.accounts, linux, windows, windows / linux, start,
            "yes" if linux_size == windows_size else "no (%d, %d)" % (linux_size, windows_size)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
