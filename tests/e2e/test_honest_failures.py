"""A document that would be wrong is never reported written: texts that CP932
XML cannot carry, and memory that runs out before the notes are read."""

import unittest

import company_a
import test_notes
from harness import WorldTest, cp, linux_only

SCRIPT = "click 1020\nset 1015 C:\\out\\report.xml\n"
WRITE_FAILED = "XMLファイルの出力に失敗しました。\n\nアプリケーションを終了します。"
OLD = b"<old document/>\r\n"


def hex_with(data, bad):
    """The bytes as the refusal shows them: the refused one in brackets."""
    return " ".join(("[%02X]" if i == bad else "%02X") % b for i, b in enumerate(data))


class UnwritableTexts(WorldTest):
    def run_failing(self, sql, env=None):
        self.w.make_db(sql)
        (self.w.out / "report.xml").write_bytes(OLD)
        r = self.w.run(script=SCRIPT, env=env)
        self.assertEqual(r.status, 2, r.stderr)
        self.assertEqual((self.w.out / "report.xml").read_bytes(), OLD)
        self.assertEqual(sorted(p.name for p in self.w.out.iterdir()), ["report.xml"])
        self.assertEqual(r.of("exit")[-1]["status"], 2)
        return r

    @staticmethod
    def progress_boxes(r):
        # The overwrite question of the conditions dialog comes first.
        return [t for t, owner in r.msgboxes() if owner == "progress"]

    def test_refused_texts_name_field_source_and_bytes(self):
        notes = test_notes.notes_sql().replace("<Line>方針</Line>", "<Line>方針\x1b</Line>")
        # (what is changed, SQL, message boxes before the failure, stderr detail)
        cases = [
            ("control byte in an account name",
             company_a.sql() + "\nUPDATE accounts SET name = '現金' || char(1) WHERE seq = 3;",
             [],
             "Item attribute Label (account 111): byte 5 of 5 cannot be written (%s)"
             % hex_with(cp("現金") + b"\x01", 4)),
            ("lone lead byte ending the company name",
             company_a.sql() + "\nUPDATE data_sets SET company_name = X'41424382';",
             [],
             # The name is shown in full width; the lone byte stays as it is.
             "KOMONSAKINAME (company name): byte 7 of 7 cannot be written (%s)"
             % hex_with(cp("ＡＢＣ") + b"\x82", 6)),
            ("escape byte in a note line",
             company_a.sql() + "\n" + notes,
             [test_notes.UNSUPPORTED, company_a.WARNING],
             "Line (note 1010010 line 1): byte 5 of 5 cannot be written (%s)"
             % hex_with(cp("方針") + b"\x1b", 4)),
        ]
        for what, sql, before, detail in cases:
            with self.subTest(what):
                r = self.run_failing(sql)
                self.assertEqual(self.progress_boxes(r), before + [WRITE_FAILED])
                self.assertIn("stmtlink-birch: the document was not written: a text cannot be"
                              " written as CP932 XML: " + detail + "\n", r.stderr)

    def test_support_inf_value_with_a_line_feed_byte(self):
        # A lone LF does not end a value (only CR LF does): it would break the line.
        (self.w.program / "SUPPORT.INF").write_bytes(
            cp("[=製品名=]Zeimark\n法人税\r\n[=製品ﾊﾞｰｼﾞｮﾝ=]22.03.01\r\n"))
        r = self.run_failing(company_a.sql())
        self.assertEqual(self.progress_boxes(r), [WRITE_FAILED])
        self.assertIn("PROGRAMNAME (SUPPORT.INF product name): byte 8 of", r.stderr)

    def test_allocation_failures_fail_the_run(self):
        cases = [
            ("ClSaveKessansho", [WRITE_FAILED],
             "the document was not written: the saved notes cannot be read:"
             " ClSaveKessansho cannot be allocated"),
        ]
        for name, boxes, detail in cases:
            with self.subTest(name):
                r = self.run_failing(company_a.sql() + "\n" + test_notes.notes_sql(),
                                     env={"STMTLINK_FAULTS": "alloc=" + name})
                self.assertEqual([t for t, _ in r.msgboxes()][-len(boxes):], boxes)
                self.assertIn("stmtlink-birch: " + detail + "\n", r.stderr)


    def test_support_inf_without_memory_writes_the_fallback_names(self):
        # The user is told at each of the two lookups; the names stand in as
        # for a missing file, and the run goes on.
        self.w.make_db(company_a.sql())
        r = self.w.run(script=SCRIPT, env={"STMTLINK_FAULTS": "alloc=SupportInf"})
        self.assertEqual(r.status, 0, r.stderr)
        memory = "ﾒﾓﾘが不足しています。"
        self.assertEqual([t for t, _ in r.msgboxes() if t == memory], [memory, memory])
        self.assertEqual((self.w.out / "report.xml").read_bytes(),
                         company_a.document(kind=2, pname="Ledgora２２", pver="22.03.0X"))


class CausesOnStderr(WorldTest):
    @linux_only("host paths and reasons on stderr")
    def test_each_failure_names_its_cause(self):
        ini = self.w.program / "ZeimarkDef.ini"
        ini_line = "the target program's settings do not fit: C:\\prog\\ZeimarkDef.ini (host %s): " % ini
        # (case, ZeimarkDef.ini bytes or None for none, extra SQL, faults, exit status, line)
        cases = [
            ("missing ini", None, "", None, 2,
             "the target program's settings do not fit: the compatibility file was not found: "
             "C:\\prog\\ZeimarkDef.ini (host %s): No such file or directory" % ini),
            ("level 2", b"[ProgramLevel]\r\nQX71=2\r\n", "", None, 2,
             ini_line + "[ProgramLevel] QX71 is 2, not 3"),
            ("empty level", b"[ProgramLevel]\r\nQX71=\r\n", "", None, 2,
             ini_line + "[ProgramLevel] QX71 is empty"),
            ("engine refuses", None, "INSERT INTO engine_settings VALUES ('expsyslink_result', 4);",
             None, 2, "the engine refused the run: ExpSysLink returned 4"),
            ("count", None, "INSERT INTO engine_settings VALUES ('sumcount_result', 3);", None, 2,
             "the accounts cannot be aggregated: the engine cannot count the accounts"
             " (GetSumCount error 3)"),
            ("walk", None, "INSERT INTO engine_settings VALUES ('movenext_error_at', 5);", None, 2,
             "the accounts cannot be aggregated: the engine cannot read the next account"
             " (MoveNext error 7)"),
            ("memory", None, "", "alloc=AccountSum@4", 2,
             "the accounts cannot be aggregated: AccountSum cannot be allocated"),
            # The first copy is of the first current asset listed: 現金, 1110000.
            ("copy", None, "", "alloc=AccountCopy", 2,
             "the document was not written: a copy of account 111 cannot be allocated"),
        ]
        for name, ini_bytes, extra, faults, status, line in cases:
            with self.subTest(name):
                if ini_bytes is not None or name == "missing ini":
                    ini.unlink(missing_ok=True)
                if ini_bytes is not None:
                    ini.write_bytes(ini_bytes)
                self.w.make_db(company_a.sql() + "\n" + extra)
                r = self.w.run(script=SCRIPT, env={"STMTLINK_FAULTS": faults} if faults else None)
                ini.write_bytes(b"[ProgramLevel]\r\nQX71=3\r\n")
                self.assertEqual(r.status, status, r.stderr)
                self.assertIn("stmtlink-birch: " + line + "\n", r.stderr)
                # One line per cause.
                ini_lines = [ln for ln in r.stderr.splitlines() if "ZeimarkDef.ini" in ln]
                self.assertEqual(len(ini_lines), 1 if ini_bytes or name == "missing ini" else 0,
                                 r.stderr)

    def test_overflow_names_the_account(self):
        huge = (34, 1150000, "巨額", "", 0, 1, 0x80880050,
                {0: (900000000000000000, 0), 1: (200000000000000000, 0)})
        self.w.make_db(company_a.sql(extra_rows=[huge]))
        r = self.w.run(script=SCRIPT)
        self.assertEqual(r.status, 2, r.stderr)
        self.assertIn("stmtlink-birch: the accounts cannot be aggregated:"
                      " a sum of account 115 leaves the amount range\n", r.stderr)


if __name__ == "__main__":
    unittest.main()
