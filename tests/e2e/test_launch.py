"""The launcher that plays the caller: single runs of each edition, broken
callers, and a year-end run over every company of a database."""

import os
import re
import signal
import sqlite3
import subprocess
import time
import unicodedata
import unittest
from pathlib import Path

import company_a
from harness import BIN, ROOT, WINE, WorldTest, linux_only

HANDLE = 4242
FAKE = Path(__file__).resolve().parent / "fake_edition.py"


def launch(w, *args, env=None):
    """Runs ledgora-launch in the world; the launcher opens its own window.
    Under Wine the window is a real one and its handle the system's."""
    e = w.program_env()
    e.update(env or {})
    if WINE:
        command, e = w.wine_command("birch", args, e)
        command[1] = str(BIN / "ledgora-launch.exe")
    else:
        command = [str(BIN / "ledgora-launch"), "--handle", str(HANDLE), *args]
    proc = subprocess.run(command, env=e, capture_output=True, timeout=300, cwd=w.root)
    proc.out = proc.stdout.decode("utf-8").replace("\r\n", "\n")
    proc.err = proc.stderr.decode("utf-8")
    if WINE:
        found = re.search(r"^caller window (\d+):$", proc.out, re.M)
        proc.handle = int(found.group(1)) if found else None
    else:
        proc.handle = HANDLE
    return proc


def seen(proc):
    """The lines between the caller window's heading and the verdict."""
    lines = proc.out.splitlines()
    start = lines.index(f"caller window {proc.handle}:") + 1
    return [line.strip() for line in lines[start:] if line.startswith("  ")]


# A real window hears of an enable only when its state changes: the program's
# last enable, of a window already enabled, reaches no window under Wine.
KEPT = ["disabled", "brought to the front", "re-enabled", None] + ([] if WINE else ["enabled"])
# The edition's program as the launcher names it on its first line.
SUFFIX = ".exe" if WINE else ""


def kept(post):
    return [post if line is None else line for line in KEPT]


class OneRun(WorldTest):
    def setUp(self):
        super().setUp()
        self.w.make_db(company_a.sql())

    def test_each_edition_writes_the_document(self):
        for edition in ("birch", "cedar", "maple"):
            with self.subTest(edition=edition):
                target = self.w.out / f"{edition}.xml"
                p = launch(self.w, "-e", edition, "-o", f"C:\\out\\{edition}.xml", "--journal",
                           str(self.w.journal_path))
                self.assertEqual(p.returncode, 0, p.out + p.err)
                self.assertIn(
                    f"stmtlink-{edition}{SUFFIX} {p.handle},1025,3,C:\\out\\{edition}.xml\n",
                    p.out)
                self.assertEqual(seen(p), kept("posted message 1025, wParam 3, RunResult 0 "
                                               "(the document was written)"))
                self.assertTrue(p.out.endswith(
                    "the program ended with exit status 0\n"
                    "protocol kept; RunResult 0: the document was written\n"))
                # No script: the caller's default statement kind.
                self.assertEqual(target.read_bytes(), company_a.document(kind=1))

    def test_host_path_message_and_wparam(self):
        # The host path reaches the program in Windows form; 65535 is -1 in 16 bits.
        p = launch(self.w, "-o", str(self.w.out / "doc.xml"), "--message", "2147483647",
                   "--wparam", "65535")
        self.assertEqual(p.returncode, 0, p.out + p.err)
        self.assertIn(f"{p.handle},2147483647,65535,C:\\out\\doc.xml\n", p.out)
        self.assertEqual(seen(p)[3], "posted message 2147483647, wParam -1, RunResult 0 "
                                     "(the document was written)")
        self.assertEqual((self.w.out / "doc.xml").read_bytes(),
                         company_a.document(kind=1, fid=-1))

    def test_runs_that_stop(self):
        cases = [
            ("cancel", "", {"STMTLINK_UI_SCRIPT": "cancel"}, 1,
             kept("posted message 1025, wParam 3, RunResult 1 (stopped without an error)")),
            ("compatibility", "", {"level": "2"}, 2,
             kept("posted message 1025, wParam 3, RunResult 2 (stopped on an error)")),
            ("engine refuses", "INSERT INTO engine_settings VALUES ('initiate_result', 9);", {},
             3, []),
        ]
        for name, extra, how, status, calls in cases:
            with self.subTest(name=name):
                self.w.make_db(company_a.sql() + extra)
                level = how.get("level", "3")
                (self.w.program / "ZeimarkDef.ini").write_bytes(
                    f"[ProgramLevel]\r\nQX71={level}\r\n".encode())
                args = ["-o", "C:\\out\\doc.xml"]
                if "STMTLINK_UI_SCRIPT" in how:
                    script = self.w.root / "cancel.txt"
                    script.write_text("click 1003\n")
                    args += ["--script", str(script)]
                p = launch(self.w, *args)
                self.assertEqual(p.returncode, status, p.out + p.err)
                self.assertEqual(seen(p), calls or ["(nothing)"])
                self.assertFalse((self.w.out / "doc.xml").exists())
        self.assertIn("protocol kept" if status < 3 else "the engine refused the connection",
                      p.out)

    def test_company_is_selected_for_the_run_and_restored(self):
        more = company_a.sql(data_id="B0002", company="XYZ商事").splitlines()[2:]
        sql = "\n".join(more).replace("VALUES (1, 'B0002', 1,", "VALUES (2, 'B0002', 2,")
        self.w.make_db(company_a.sql() + sql)
        p = launch(self.w, "-c", "B0002", "-o", "C:\\out\\b.xml")
        self.assertEqual(p.returncode, 0, p.out + p.err)
        self.assertEqual((self.w.out / "b.xml").read_bytes(),
                         company_a.document(kind=1, company="ＸＹＺ商事"))
        con = sqlite3.connect(self.w.db_path)
        self.assertEqual(con.execute("SELECT * FROM users").fetchall(), [("u1", 0, 1)])
        con.close()
        p = launch(self.w, "-c", "Z9999")
        self.assertEqual(p.returncode, 70)
        self.assertIn("has no data set Z9999", p.err)


class BrokenCaller(WorldTest):
    @linux_only("the broken callers are a Python program that calls the socket window")
    def test_each_broken_rule_has_its_status(self):
        self.w.make_db(company_a.sql())
        cases = [
            ("two-posts", 11, "2 posts instead of one"),
            ("never-enables", 12, "the result was posted while the window was still disabled"),
            ("wrong-message", 13, "posted message 1026 instead of 1025"),
            ("no-post", 10, "no post: the program ended without posting message 1025"),
            ("enabled-midway", 15, "the window was enabled during the run"),
            ("killed", 16, "the program was killed by SIGKILL"),
        ]
        for mode, status, rule in cases:
            with self.subTest(mode=mode):
                p = launch(self.w, "--program", str(FAKE), env={"FAKE_CALLER": mode})
                self.assertEqual(p.returncode, status, p.out + p.err)
                self.assertIn(f"ledgora-launch: protocol broken: {rule}", p.err)

    def test_wrong_options(self):
        cases = [
            (["--edition", "oak"], 64, 'unknown edition "oak"'),
            (["--wparam", "x"], 64, "--wparam needs a whole number"),
            # The program reads the message number as a 32-bit long.
            (["--message", "2147483648"], 64, "--message needs a whole number from 0 to 2147483647"),
            (["--each", "d", "-o", "x.xml"], 64, "leave out --output"),
            (["--program", "/nonexistent"], 70, "cannot run /nonexistent"),
        ]
        if WINE:
            # A real window's handle is the system's to give.
            cases.append((["--handle", "5"], 64, "its handle is the system's"))
        for args, status, text in cases:
            with self.subTest(args=args):
                p = launch(self.w, *args)
                self.assertEqual(p.returncode, status, p.err)
                self.assertIn(text, p.err)


class HelpAndVersion(unittest.TestCase):
    def test_every_command_answers_and_runs_nothing(self):
        for program, usage in [
            ("stmtlink-birch", "Usage: stmtlink-birch [HANDLE,MESSAGE,WPARAM[,PATH]]"),
            ("stmtlink-cedar", "Usage: stmtlink-cedar [HANDLE,MESSAGE,WPARAM[,PATH]]"),
            ("stmtlink-maple", "Usage: stmtlink-maple [HANDLE,MESSAGE,WPARAM[,PATH]]"),
            ("ledgora-launch", "Usage: ledgora-launch [OPTION]..."),
        ]:
            with self.subTest(program=program):
                # An engine database that is not there: nothing may be opened.
                env = {"PATH": "/usr/bin:/bin", "STMTLINK_ENGINE_DB": "/nonexistent/x.db"}
                command = [str(BIN / program)]
                if WINE:
                    command = [str(ROOT / "tools" / "wine-run.sh"), str(BIN / f"{program}.exe")]
                    env.update(HOME=os.environ["HOME"],
                               STMTLINK_WINEPREFIX=os.environ["STMTLINK_WINEPREFIX"])
                h = subprocess.run([*command, "--help"], env=env, capture_output=True)
                self.assertEqual((h.returncode, h.stderr), (0, b""))
                self.assertEqual(h.stdout.decode().splitlines()[0], usage)
                v = subprocess.run([*command, "--version"], env=env, capture_output=True)
                self.assertEqual((v.returncode, v.stderr), (0, b""))
                self.assertTrue(v.stdout.decode().startswith(f"{program} (stmtlink) "))


def width(text):
    return sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in text)


def second_company(data_id, cursor, company, extra_rows=(), extra_sql=""):
    """Company A's books under another data ID, cursor position and data number."""
    rows = company_a.sql(data_id=data_id, company=company, extra_rows=extra_rows).splitlines()[2:]
    return "\n".join(rows).replace(f"VALUES (1, '{data_id}', 1,",
                                   f"VALUES ({cursor}, '{data_id}', {cursor},") + extra_sql


class EveryCompany(WorldTest):
    def test_each_company_gets_its_document_and_a_row(self):
        # B0002 is not converted for the Companies Act; C0003 has more accounts
        # than the others and the engine fails at its 36th.
        self.w.make_db(
            company_a.sql() +
            second_company("B0002", 2, "B商事", extra_sql="UPDATE data_sets SET companies_act = 0 "
                                                          "WHERE data_id = 'B0002';") +
            second_company("C0003", 3, "C工業", extra_rows=company_a.COST_ACCOUNTS) +
            second_company("X:05", 4, "XYZ商事") +
            "INSERT INTO engine_settings VALUES ('movenext_error_at', 35);")
        docs = self.w.out / "year-end"
        p = launch(self.w, "--each", str(docs), "-e", "cedar")
        self.assertEqual(p.returncode, 1, p.out + p.err)
        progress = [line for line in p.out.splitlines() if line.startswith("[")]
        self.assertEqual(progress, ["[1/4] A0001 ABC株式会社", "[2/4] B0002 B商事",
                                    "[3/4] C0003 C工業", "[4/4] X:05 XYZ商事"])
        self.assertEqual(sorted(f.name for f in docs.iterdir()),
                         ["A0001.log", "A0001.xml", "B0002.log", "C0003.log", "X_05.log",
                          "X_05.xml"])
        self.assertEqual((docs / "A0001.xml").read_bytes(), company_a.document(kind=1))
        self.assertEqual((docs / "X_05.xml").read_bytes(),
                         company_a.document(kind=1, company="ＸＹＺ商事"))

        lines = p.out.splitlines()
        head = lines.index("") + 1
        table = [re.split(r"  +", line) for line in lines[head:head + 6]]
        period = "2024/04/01-2025/03/31"
        # The launcher names each document in its system's own form.
        shown = self.w.windows_path if WINE else str
        rows = [
            ["#", "data ID", "company", "fiscal period", "result", "document", "warnings shown"],
            ["1", "A0001", "ABC株式会社", period, "written", shown(docs / "A0001.xml"),
             "unclassified account 123"],
            ["2", "B0002", "B商事", period, "stopped", "-", "-"],
            # The aggregation fails before the writing that would warn.
            ["3", "C0003", "C工業", period, "failed", "-", "-"],
            ["4", "X:05", "XYZ商事", period, "written", shown(docs / "X_05.xml"),
             "unclassified account 123"],
        ]
        # Under the heading, a rule as wide as each column on a terminal.
        rule = ["-" * max(width(row[c]) for row in rows) for c in range(7)]
        self.assertEqual(table, rows[:1] + [rule] + rows[1:])
        self.assertIn("B0002: 選択された会計データは会社法(H18.5施行)に対応していないため、 (see "
                      f"{shown(docs / 'B0002.log')})", p.out)
        self.assertIn("C0003: 勘定科目の集計に失敗しました。", p.out)
        self.assertTrue(p.out.endswith("\n2 of 4 documents written\n"))
        con = sqlite3.connect(self.w.db_path)
        self.assertEqual(con.execute("SELECT * FROM users").fetchall(), [("u1", 0, 1)])
        con.close()

    @linux_only("a signal to the launcher, and a Python program as the edition")
    def test_a_stopped_launcher_puts_the_selection_back(self):
        self.w.make_db(company_a.sql() + second_company("B0002", 2, "B商事") +
                       "UPDATE users SET selected_second = 2;")
        docs = self.w.out / "docs"
        env = dict(os.environ, PATH=os.environ.get("PATH", "/usr/bin:/bin"),
                   STMTLINK_ENGINE_DB=str(self.w.db_path), TMPDIR=str(self.w.root),
                   FAKE_CALLER="hangs")
        proc = subprocess.Popen([str(BIN / "ledgora-launch"), "--program", str(FAKE), "--each",
                                 str(docs)], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        # The first company's program has started once its log is there.
        for _ in range(200):
            if (docs / "A0001.log").exists():
                break
            time.sleep(0.05)
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 1, out.decode() + err.decode())
        self.assertIn("interrupted; the remaining data sets were not run", err.decode())
        self.assertNotIn("[2/2]", out.decode())
        self.assertIn("        interrupted\n", out.decode())
        self.assertIn("the program was killed by SIGTERM", out.decode())
        con = sqlite3.connect(self.w.db_path)
        self.assertEqual(con.execute("SELECT * FROM users").fetchall(), [("u1", 0, 2)])
        con.close()

    def test_a_user_without_a_selection_is_left_without_one(self):
        self.w.make_db(company_a.sql() + "DELETE FROM users;")
        docs = self.w.out / "docs"
        p = launch(self.w, "--each", str(docs))
        self.assertEqual(p.returncode, 0, p.out + p.err)
        self.assertEqual((docs / "A0001.xml").read_bytes(), company_a.document(kind=1))
        con = sqlite3.connect(self.w.db_path)
        self.assertEqual(con.execute("SELECT * FROM users").fetchall(), [])
        con.close()


if __name__ == "__main__":
    unittest.main()
