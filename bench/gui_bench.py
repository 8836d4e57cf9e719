#!/usr/bin/env python3
"""Benchmark, not a test: the largest company (32 768 accounts, every note
shown) run by the Birch program headless and through
the windows on a virtual display, in one go. Prints the best of a few runs
of each and their ratio (goal: the windows cost at most 1.3 times the
headless run).

    bench/gui_bench.py [runs]      # starts itself under xvfb-run
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import BIN, World  # noqa: E402

COUNT = 32768
SCRIPT = "set 1015 C:\\out\\large.xml\n"


def make_company(w):
    """The benchmark company of tools/make_bench_company.py: the sample's
    chart cycled to COUNT accounts, every note shown."""
    subprocess.run([sys.executable, str(ROOT / "tools" / "make_bench_company.py"),
                    str(BIN / "ledgora.db"), str(w.db_path), str(COUNT)], check=True,
                   stdout=subprocess.DEVNULL)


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
