"""The answer script's own rules seen from a whole run: an explicit no is
final, ignored lines are reported, a folder is no script, lone CR line ends."""

import unittest

import company_a
from harness import WorldTest, linux_only

NO_FOLDER = "指定されたフォルダは存在しません。\n\n作成してもよろしいですか？"
OVERWRITE = "同名のファイルが存在します。\n\n上書きしてもよろしいですか？"
CANCELLED = "｢決算書｣の集計を中止します。"


class ScriptAnswers(WorldTest):
    def setUp(self):
        super().setUp()
        self.w.make_db(company_a.sql())

    def texts(self, r):
        return [t for t, _ in r.msgboxes() if t != company_a.WARNING]

    def test_an_explicit_no_is_final(self):
        old = self.w.out / "a.xml"
        old.write_bytes(b"old document")
        cases = [
            ("C:\\out\\a.xml", OVERWRITE),
            ("C:\\new\\a.xml", NO_FOLDER),
        ]
        for path, question in cases:
            with self.subTest(path=path):
                r = self.w.run(script=f"set 1015 {path}\nclick 1002\nanswer no\n")
                self.assertEqual(r.status, 1, r.stderr)
                # No default execute after the no: it would ask again and take yes.
                self.assertEqual(self.texts(r), [question, CANCELLED])
                self.assertEqual([m["answer"] for m in r.of("msgbox")][-2:], ["no", "ok"])
                self.assertEqual(r.of("dialog-end")[0]["result"], 1003)
                self.assertEqual(old.read_bytes(), b"old document")
                self.assertFalse((self.w.c / "new").exists())
                self.assertNotIn("never used", r.stderr)

    def test_ignored_lines_are_reported_and_the_run_goes_on(self):
        script = ("set 1006 name\nset 1016 123\nclick 1003\nanswer ok\nfile cancel\n")
        r = self.w.run(script=script)
        self.assertEqual(r.status, 1, r.stderr)
        self.assertIn("answer script line 1: control 1006 is not an edit; set ignored\n", r.stderr)
        self.assertIn("answer script line 2: text cut to the 2-byte limit of control 1016: \"12\"\n",
                      r.stderr)
        self.assertEqual(r.of("dialog-wait")[-1]["controls"]["1016"]["text"], "12")
        # The cancel notice takes the answer; the file line is never used.
        self.assertNotIn("line 4", r.stderr)
        self.assertIn("answer script line 5: never used: file cancel\n", r.stderr)
        # A caller path disables the path edit: a set on it is reported.
        r = self.w.run(args=["0,1025,3,C:\\out\\c.xml"], script="set 1015 C:\\out\\d.xml\n")
        self.assertEqual(r.status, 0, r.stderr)
        self.assertIn("answer script line 1: control 1015 is disabled; set ignored\n", r.stderr)
        self.assertTrue((self.w.out / "c.xml").is_file())

    @linux_only("a host path on stderr")
    def test_a_folder_is_refused_like_a_missing_script(self):
        for path in (self.w.root, self.w.root / "missing.txt"):
            with self.subTest(path=path):
                r = self.w.run(env={"STMTLINK_UI_SCRIPT": str(path)})
                self.assertEqual(r.status, 2)
                self.assertIn(f"STMTLINK_UI_SCRIPT: cannot read {path}\n", r.stderr)
                self.assertEqual([e["ev"] for e in r.events], ["exit"])

    def test_lone_cr_line_ends(self):
        r = self.w.run(script="set 1015 C:\\out\\cr.xml\rclick 1002\r")
        self.assertEqual(r.status, 0, r.stderr)
        self.assertTrue((self.w.out / "cr.xml").is_file())


if __name__ == "__main__":
    unittest.main()
