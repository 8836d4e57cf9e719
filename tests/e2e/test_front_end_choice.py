"""Which front end a run gets: the windows only when chosen and loadable,
the answer script otherwise; a chosen window front end that cannot come up
is refused before the run."""

import unittest

import company_a
from harness import WorldTest, linux_only


class FrontEndChoice(WorldTest):
    def setUp(self):
        super().setUp()
        self.w.make_db(company_a.sql())

    @linux_only("the window module")
    def test_windows_that_cannot_come_up(self):
        missing = str(self.w.root / "no-such-module.so")
        cases = [
            # Chosen: refused with the cause, before anything else happens.
            ({"STMTLINK_UI": "gui", "STMTLINK_GUI_MODULE": missing}, 2),
            # Left to auto with a display named: the answer script runs instead.
            ({"STMTLINK_UI": "auto", "STMTLINK_GUI_MODULE": missing, "DISPLAY": ":9999"}, 0),
            # No display: never the windows.
            ({"STMTLINK_UI": "auto", "STMTLINK_GUI_MODULE": missing}, 0),
        ]
        for env, status in cases:
            with self.subTest(env=env):
                r = self.w.run(script="set 1015 C:\\out\\c.xml\n", env=env)
                self.assertEqual(r.status, status, r.stderr)
                if status == 2:
                    self.assertIn("STMTLINK_UI=gui: cannot load the window module " + missing,
                                  r.stderr)
                    self.assertEqual([e["ev"] for e in r.events], ["exit"])
                else:
                    self.assertTrue((self.w.out / "c.xml").is_file())
                    self.assertIn("  -> ok\n", r.stderr)  # the script front end's echo

    def test_an_unknown_front_end_is_refused(self):
        r = self.w.run(env={"STMTLINK_UI": "windows"})
        self.assertEqual(r.status, 2)
        self.assertIn('STMTLINK_UI: unknown front end "windows" (script, gui or auto)', r.stderr)


if __name__ == "__main__":
    unittest.main()
