"""Nothing lost: every host operation failing in turn, runs killed at every
step, many runs on one settings file, and failures that name their cause."""

import fcntl
import os
import signal
import sqlite3
import subprocess
import unittest

import company_a
import test_notes
from harness import BIN, WINE, WorldTest, cp, linux_only

XML_FAILED = "XMLファイルの出力に失敗しました。\n\nアプリケーションを終了します。"
FOLDER_FAILED = "フォルダの作成に失敗しました。\n\n出力先を再入力してください。"
SUCCESS = "決算書情報の出力が終了しました。\n\nアプリケーションを終了します。"

OLD_SETTINGS = cp("u9/B0001:1/2/1/C:\\x.xml\n")
OLD_DOCUMENT = b"old document\r\n"

# Without SUPPORT.INF (whose reading failure would only bring the fallback
# names) the document of a run is one and the same whatever fails.
NEW_DOCUMENT = company_a.document(kind=2, notes=test_notes.NOTES_LIST, pname="Ledgora２２",
                                  pver="22.03.0X")

# (label, output path, host path under c/, an old document there or not)
SCENARIOS = [
    ("existing document", "C:\\out\\report.xml", "out/report.xml", True),
    ("folder to create", "C:\\out\\new\\deep\\report.xml", "out/new/deep/report.xml", False),
]


def temporaries(root):
    return [os.path.join(d, f) for d, _, files in os.walk(root) for f in files
            if f.startswith("~stmtlink-")]


class Reliability(WorldTest):
    def prepare(self, doc, old_doc):
        self.w.make_db(company_a.sql() + test_notes.notes_sql())
        (self.w.program / "SUPPORT.INF").unlink(missing_ok=True)
        self.w.settings.mkdir(exist_ok=True)
        (self.w.settings / "stmtlink-birch.env").write_bytes(OLD_SETTINGS)
        for p in (self.w.c / "out/new/deep/report.xml", self.w.c / "out/report.xml"):
            if p.exists():
                p.unlink()
        for p in (self.w.c / "out/new/deep", self.w.c / "out/new"):
            if p.exists():
                p.rmdir()
        if old_doc:
            (self.w.c / doc).write_bytes(OLD_DOCUMENT)

    def run_case(self, path, faults):
        return self.w.run(script=f"click 1020\nset 1015 {path}\n", env={"STMTLINK_FAULTS": faults})

    def test_every_failing_host_operation_loses_nothing(self):
        for label, path, doc, old_doc in SCENARIOS:
            new_settings = OLD_SETTINGS + cp(f"u1/A0001:4/3/2/{path}\n")
            self.prepare(doc, old_doc)
            r = self.run_case(path, "count")
            self.assertEqual(r.status, 0, r.stderr)
            self.assertEqual((self.w.c / doc).read_bytes(), NEW_DOCUMENT)
            total = int(r.stderr.split("STMTLINK_FAULTS: ")[-1].split()[0])
            self.assertGreater(total, 10)
            for n in range(1, total + 1):
                with self.subTest(scenario=label, op=n):
                    self.prepare(doc, old_doc)
                    r = self.run_case(path, f"op={n}")
                    self.assertIn(f"host operation {n} fails", r.stderr)
                    self.assertEqual(r.events[-1]["ev"], "exit")
                    self.assertEqual(r.events[-1]["status"], r.status)
                    self.assertEqual(temporaries(self.w.c), [])
                    target = self.w.c / doc
                    now = target.read_bytes() if target.exists() else None
                    settings = (self.w.settings / "stmtlink-birch.env").read_bytes()
                    self.assertIn(settings, (OLD_SETTINGS, new_settings))
                    boxes = [t for t, _ in r.msgboxes()]
                    if r.status == 0:
                        self.assertEqual(now, NEW_DOCUMENT)
                        self.assertEqual(boxes[-1], SUCCESS)
                        if settings == OLD_SETTINGS:
                            self.assertIn("the settings file could not be", r.stderr)
                    elif now == NEW_DOCUMENT:
                        # in place, but its folder could not be flushed to disk:
                        # not promised to survive a crash, so not reported written
                        self.assertRegex(r.stderr, r"fails: (open|fsync) [^\n]*/out(/new/deep)?\n")
                        self.assertEqual(settings, OLD_SETTINGS)
                    else:
                        self.assertEqual(now, OLD_DOCUMENT if old_doc else None)
                        self.assertEqual(settings, OLD_SETTINGS)
                    if r.status == 1:  # the folder could not be made: none of it stays
                        self.assertIn(FOLDER_FAILED, boxes)
                        self.assertFalse((self.w.c / "out/new").exists())
                        self.assertIn("the folder could not be created: C:\\out\\new", r.stderr)
                    if r.status == 2 and XML_FAILED in boxes:
                        # Under Wine the place is the Windows path alone and the
                        # reason the system's own.
                        self.assertIn(f"the document could not be written: {path}"
                                      + (": " if WINE else " (host "), r.stderr)
                        self.assertIn("I/O device error" if WINE else "Input/output error",
                                      r.stderr)

    def start_paused(self, path, faults):
        """A run standing still where STMTLINK_FAULTS says, its process."""
        env = self.w.program_env()
        env["STMTLINK_FAULTS"] = faults
        script = self.w.root / "answers.txt"
        script.write_text(f"click 1020\nset 1015 {path}\n", encoding="utf-8")
        env["STMTLINK_UI_SCRIPT"] = str(script)
        proc = subprocess.Popen([str(BIN / "stmtlink-birch")], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        for line in proc.stderr:
            if b"STMTLINK_FAULTS: paused" in line:
                return proc, line.decode("utf-8", "replace")
        proc.wait()
        return None, ""

    @linux_only("runs killed at a host operation (the Linux program started directly)")
    def test_killed_at_every_step_the_next_run_finds_nothing_lost(self):
        label, path, doc, _ = SCENARIOS[0]
        self.prepare(doc, True)
        total = int(self.run_case(path, "count").stderr.split("STMTLINK_FAULTS: ")[-1].split()[0])
        for n in range(1, total + 1):
            with self.subTest(op=n):
                self.prepare(doc, True)
                proc, where = self.start_paused(path, f"pause={n}")
                self.assertIsNotNone(proc)
                proc.kill()
                proc.wait()
                proc.stderr.close()
                self.assertIn((self.w.c / doc).read_bytes(), (OLD_DOCUMENT, NEW_DOCUMENT), where)
                self.assertIn((self.w.settings / "stmtlink-birch.env").read_bytes(),
                              (OLD_SETTINGS, OLD_SETTINGS + cp(f"u1/A0001:4/3/2/{path}\n")))
                r = self.run_case(path, "")
                self.assertEqual(r.status, 0, r.stderr)
                self.assertEqual((self.w.c / doc).read_bytes(), NEW_DOCUMENT)
                self.assertEqual(temporaries(self.w.c), [], where)

    @linux_only("runs killed at a host operation (the Linux program started directly)")
    def test_killed_between_flush_and_rename(self):
        _, path, doc, _ = SCENARIOS[0]
        for sig in (signal.SIGKILL, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig):
                self.prepare(doc, True)
                proc, where = self.start_paused(path, "pause-before-rename")
                self.assertIn("rename", where)
                left = temporaries(self.w.c)
                self.assertEqual(len(left), 1)
                # the new document is complete and on disk, but not yet in place
                with open(left[0], "rb") as f:
                    self.assertEqual(f.read(), NEW_DOCUMENT)
                proc.send_signal(sig)
                proc.wait()
                proc.stderr.close()
                self.assertEqual((self.w.c / doc).read_bytes(), OLD_DOCUMENT)
                # a signal that can be caught takes the temporary with it
                self.assertEqual(temporaries(self.w.c), left if sig == signal.SIGKILL else [])
                self.assertEqual(self.run_case(path, "").status, 0)
                self.assertEqual(temporaries(self.w.c), [])


class ManyRuns(WorldTest):
    @linux_only("runs started directly as Linux programs")
    def test_twenty_runs_at_once_keep_every_remembered_line(self):
        users = 20
        base = self.w.root / "base.db"
        rows = [f"INSERT INTO users VALUES ('u{i}', {i}, {i});" for i in range(users)]
        rows += [f"INSERT INTO data_sets (cursor_order, data_id, data_no, company_name,"
                 f" period_start, period_end) VALUES ({i + 1}, 'D{i:04d}', {i}, '会社{i}',"
                 f" 20240101, 20241231);" for i in range(users)]
        self.w.make_db("\n".join(rows))
        os.replace(self.w.db_path, base)
        editions = ("birch", "cedar", "maple")
        procs, expected = [], {e: set() for e in editions}
        for i in range(users):
            db = self.w.root / f"u{i}.db"
            con = sqlite3.connect(base)
            con.execute("INSERT OR REPLACE INTO engine_settings VALUES ('current_user', ?)",
                        (f"u{i}",))
            con.commit()
            con.execute(f"VACUUM INTO '{db}'")
            con.close()
            edition = editions[i % 3]
            key = f"u{i}/{i}/D{i:04d}:" if edition == "cedar" else f"u{i}/D{i:04d}:"
            expected[edition].add(key + f"1/12/1/C:\\out\\r{i}.xml")
            env = self.w.program_env(db=db)
            script = self.w.root / f"a{i}.txt"
            script.write_text(f"set 1015 C:\\out\\r{i}.xml\n", encoding="utf-8")
            env["STMTLINK_UI_SCRIPT"] = str(script)
            procs.append(subprocess.Popen([str(BIN / f"stmtlink-{edition}")], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
        for p in procs:
            _, err = p.communicate(timeout=120)
            self.assertEqual(p.returncode, 0, err.decode("utf-8", "replace"))
        for edition in editions:
            text = (self.w.settings / f"stmtlink-{edition}.env").read_bytes().decode("cp932")
            self.assertEqual(sorted(text.splitlines()), sorted(expected[edition]), edition)
        self.assertEqual(temporaries(self.w.c), [])

    @linux_only("a host path on stderr and a lock taken from Linux")
    def test_a_settings_file_locked_too_long_fails_alone(self):
        self.w.make_db(company_a.sql())
        self.w.settings.mkdir()
        (self.w.settings / "stmtlink-birch.env").write_bytes(OLD_SETTINGS)
        with open(self.w.settings / "stmtlink-birch.env.lock", "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            r = self.w.run(script="set 1015 C:\\out\\a.xml\n")
        self.assertEqual(r.status, 0, r.stderr)
        self.assertEqual((self.w.c / "out/a.xml").read_bytes(), company_a.document(kind=1))
        self.assertEqual((self.w.settings / "stmtlink-birch.env").read_bytes(), OLD_SETTINGS)
        self.assertIn("the settings file could not be locked: C:\\settings\\stmtlink-birch.env "
                      f"(host {self.w.settings}/stmtlink-birch.env): still locked by another run",
                      r.stderr)
        self.assertEqual(r.msgboxes()[-1][0], SUCCESS)


class NamedFailures(WorldTest):
    """A caller-given path is written without a question, so each of these
    reaches the document's open."""

    @linux_only("host paths and reasons on stderr")
    def test_each_document_failure_names_its_cause(self):
        self.w.make_db(company_a.sql())
        (self.w.out / "folder.xml").mkdir()
        (self.w.out / "ro.xml").write_bytes(OLD_DOCUMENT)
        os.chmod(self.w.out / "ro.xml", 0o444)
        long_name = "表" * 90 + ".xml"  # 184 bytes in CP932, 274 on the host
        cases = [
            ("C:\\out\\folder.xml", "out/folder.xml", "Is a directory"),
            ("C:\\out\\ro.xml", "out/ro.xml", "Permission denied"),
            ("C:\\out\\" + long_name, "out/" + long_name, "File name too long"),
        ]
        self.w.caller_window(5)
        for path, host, reason in cases:
            with self.subTest(path=path):
                r = self.w.run(args=[f"5,1025,3,{path}"])
                self.assertEqual(r.status, 2, r.stderr)
                # refused at open: not a line written, so not the balance
                # sheet's classification warning either
                self.assertEqual([t for t, _ in r.msgboxes()], [XML_FAILED])
                self.assertIn(f"stmtlink-birch: the document could not be written: {path} "
                              f"(host {self.w.c}/{host}): {reason}\n", r.stderr)
                self.assertEqual(temporaries(self.w.c), [])
        self.assertEqual((self.w.out / "ro.xml").read_bytes(), OLD_DOCUMENT)

    @linux_only("a host path on stderr")
    def test_success_names_the_document(self):
        self.w.make_db(company_a.sql())
        r = self.w.run(script="set 1015 C:\\out\\a.xml\n")
        self.assertEqual(r.status, 0, r.stderr)
        self.assertIn(f"stmtlink-birch: document written: C:\\out\\a.xml (host {self.w.out}/a.xml)\n",
                      r.stderr)

    @linux_only("a host path on stderr")
    def test_missing_compatibility_file_is_named(self):
        self.w.make_db(company_a.sql())
        (self.w.program / "ZeimarkDef.ini").unlink()
        r = self.w.run()
        self.assertEqual(r.status, 2)
        self.assertIn("the compatibility file was not found: C:\\prog\\ZeimarkDef.ini "
                      f"(host {self.w.program}/ZeimarkDef.ini): No such file or directory",
                      r.stderr)


if __name__ == "__main__":
    unittest.main()
