"""The windows' layout: dialogs 130 and 131 placed as their templates say,
through the base units of the font actually used, which is the Japanese
Gothic font standing for the templates' face; and the windows as a person
meets them, driven with real keys under a window manager. Runs only
through the windows (STMTLINK_E2E_UI=gui, on a display)."""

import gettext
import json
import subprocess
import unittest

import company_a
import harness
from harness import WorldTest

# The templates' controls in template order: (id, x, y, cx, cy) in dialog units.
CONDITIONS = (281, 167, [
    (1005, 7, 7, 35, 12), (-1, 58, 7, 9, 12), (1006, 73, 7, 165, 12),
    (1007, 7, 28, 35, 12), (-1, 58, 28, 9, 12), (1008, 73, 28, 165, 12),
    (1009, 7, 49, 35, 12), (-1, 58, 49, 9, 12), (1011, 96, 49, 25, 12),
    (1016, 73, 49, 18, 12), (1012, 122, 50, 8, 12), (1013, 159, 49, 25, 12),
    (1000, 137, 49, 18, 12), (1010, 7, 70, 50, 12), (1017, 7, 80, 50, 12),
    (1018, 7, 90, 50, 12), (-1, 58, 70, 9, 12), (1019, 74, 71, 178, 11),
    (1020, 74, 84, 178, 11), (1014, 7, 107, 267, 35), (1015, 12, 121, 195, 12),
    (1001, 211, 120, 57, 14), (1002, 156, 147, 57, 14), (1003, 217, 147, 57, 14),
])
PROGRESS = (221, 45, [(1016, 5, 6, 211, 22), (1017, 5, 29, 211, 10)])


def pixels(units, base, per):
    """units * base / per, to the nearest pixel (halves away from zero)."""
    return (units * base + per // 2) // per


@unittest.skipUnless(harness.UI == "gui", "the layout exists only in the windows")
class GuiLayout(WorldTest):
    def test_dialogs_follow_their_templates_in_the_gothic_font(self):
        self.w.make_db(company_a.sql())
        dump = self.w.root / "layout.jsonl"
        r = self.w.run(script="set 1015 C:\\out\\l.xml\n",
                       env={"STMTLINK_GUI_DUMP": str(dump)})
        self.assertEqual(r.status, 0, r.stderr)
        laid = {d["dialog"]: d for d in map(json.loads, dump.read_text("utf-8").splitlines())
                if "controls" in d}
        self.assertEqual(sorted(laid), [130, 131])
        for dialog, (cx, cy, controls) in ((130, CONDITIONS), (131, PROGRESS)):
            with self.subTest(dialog=dialog):
                d = laid[dialog]
                self.assertEqual(d["face"], "ＭＳ Ｐゴシック")
                self.assertEqual(d["font"], "IPAPGothic")
                self.assertEqual(d["unknownGlyphs"], 0)
                bx, by = d["base"]
                # 9 points at 96 dpi is 12 pixels: letters 5 to 8 wide, lines 12 to 16.
                self.assertTrue(5 <= bx <= 8 and 12 <= by <= 16, d["base"])
                self.assertEqual(d["client"], [pixels(cx, bx, 4), pixels(cy, by, 8)])
                self.assertEqual([c["id"] for c in d["controls"]], [c[0] for c in controls])
                for got, (cid, x, y, w, h) in zip(d["controls"], controls):
                    self.assertEqual(got["rect"], [pixels(x, bx, 4), pixels(y, by, 8),
                                                   pixels(w, bx, 4), pixels(h, by, 8)], cid)
                    self.assertEqual(got["fontFace"], "ＭＳ Ｐゴシック")



CONDITIONS_CAPTION = "決算書 - 集計条件"


@unittest.skipUnless(harness.UI == "gui", "keys reach only the windows")
class ByKeyboard(WorldTest):
    """Real key events (xdotool) into the Birch program's windows, with no
    answer script: what the dialog's model took is read from the journal's
    waits, what the windows show from the layout dump."""

    @classmethod
    def setUpClass(cls):
        cls.screen = harness.Screen()

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()

    def setUp(self):
        super().setUp()
        self.w.make_db(harness.BASIC_COMPANY)  # months 1 to 12
        self.dump = self.w.root / "layout.jsonl"

    def start(self, env=None):
        """The program up, its conditions dialog shown with the focus, waiting
        for a key; returns the program and the dialog's window."""
        run = self.w.start(env={"STMTLINK_GUI_DUMP": str(self.dump), **(env or {})})
        self.addCleanup(run.stop)
        dlg = self.screen.window(CONDITIONS_CAPTION)
        self.screen.focused(dlg)
        harness.poll(lambda: self.dumped("edits"), "the dialog waiting for a key")
        return run, dlg

    def dumped(self, key):
        if not self.dump.exists():
            return []
        lines = [l for l in self.dump.read_text("utf-8").splitlines() if l.endswith("}")]
        return [d for d in map(json.loads, lines) if key in d]

    def test_a_refused_character_over_a_selected_month_keeps_text_and_selection(self):
        run, _ = self.start()
        # (keys that move the focus, the edit then focused, its text, the refused key,
        #  the digit typed next, which replaces the still selected text)
        cases = [
            (["Tab"], 1000, "12", "a", "5"),
            (["alt+s"], 1016, "1", "a", "7"),
            (["alt+e", "shift+Tab"], 1016, "7", "space", "3"),
        ]
        for moves, edit, before, refused, digit in cases:
            with self.subTest(moves=moves, refused=refused):
                self.screen.keys(*moves)
                run.await_wait("the focus on %d" % edit, lambda w: w["focus"] == edit)
                self.screen.keys(refused, digit, "Tab")
                last = run.await_wait("the focus past %d" % edit, lambda w: w["focus"] != edit)
                self.assertEqual(last["controls"][str(edit)]["text"], digit)
        # No wait ever saw a month the refused keys had emptied.
        for wait in run.waits():
            for edit in ("1016", "1000"):
                self.assertNotEqual(wait["controls"][edit]["text"], "", "%s emptied" % edit)

    def test_the_first_key_replaces_the_start_month_every_time(self):
        for attempt in range(8):
            with self.subTest(attempt=attempt):
                self.dump.unlink(missing_ok=True)
                run, _ = self.start()
                try:
                    self.screen.keys("5", "Tab")
                    last = run.await_wait("the focus on the end month",
                                          lambda w: w["focus"] == 1000)
                    self.assertEqual(last["controls"]["1016"]["text"], "5")
                finally:
                    run.stop()

    def test_the_save_as_dialog_speaks_the_locale_s_language(self):
        locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        self.assertIn("ja_JP.utf8", locales, "tools/install-deps.sh generates the Japanese locale")
        gtk = gettext.translation("gtk30", localedir="/usr/share/locale", languages=["ja"])
        shown = [gtk.pgettext("Stock label", "_Cancel").replace("_", ""),
                 gtk.pgettext("Stock label", "_Save").replace("_", ""),
                 gtk.gettext("Other Locations")]
        self.assertNotIn("Save", shown)
        run, _ = self.start(env={"LANG": "ja_JP.UTF-8"})
        self.screen.keys("alt+d")
        box = self.screen.window("保存ファイルを指定")
        seen = harness.poll(lambda: self.dumped("fileDialog"), "the save-as dialog's texts")[0]
        self.assertEqual(seen["fileDialog"], "保存ファイルを指定")
        for label in shown:
            self.assertIn(label, seen["labels"])
        for english in ("Save", "Cancel", "Other Locations", "Name:"):
            self.assertNotIn(english, seen["labels"])
        self.screen.focused(box)
        self.screen.keys("Escape")
        run.await_wait("the focus on the execute button", lambda w: w["focus"] == 1002)
        # Without a session bus the desktop settings service has nothing to say.
        self.assertEqual(run.stderr(), "")

    def test_y_and_n_answer_a_yes_no_box(self):
        run, dlg = self.start()
        self.screen.keys("alt+o")
        run.await_wait("the focus on the path", lambda w: w["focus"] == 1015)
        self.screen.type("C:\\new\\r.xml")
        self.screen.keys("F12")
        for key, answer in (("n", "no"), ("y", "yes")):
            with self.subTest(key=key):
                box = self.screen.window("決算書", other_than=(dlg,))
                self.screen.focused(box)
                self.screen.keys(key)
                asked = harness.poll(lambda: [e for e in run.events() if e["ev"] == "msgbox"
                                              and e["answer"] == answer], "the answer " + answer)
                self.assertEqual(asked[0]["text"],
                                 "指定されたフォルダは存在しません。\n\n作成してもよろしいですか？")
                if key == "n":
                    self.assertFalse((self.w.c / "new").exists())
                    self.screen.focused(dlg)
                    self.screen.keys("F12")
        harness.poll(lambda: (self.w.c / "new").is_dir(), "the folder made")

    def test_two_digit_months_are_shown_whole(self):
        run, _ = self.start()
        self.screen.keys("8", "4", "Tab", "9", "9", "Tab")
        run.await_wait("the focus on the path", lambda w: w["focus"] == 1015)

        def shown():
            last = [d for d in self.dumped("edits") if d["dialog"] == 130]
            edits = {e["id"]: e for e in last[-1]["edits"]} if last else {}
            return edits if edits.get(1000, {}).get("text") == "99" else None
        edits = harness.poll(shown, "the months typed")
        for edit, text in ((1016, "84"), (1000, "99")):
            with self.subTest(edit=edit):
                e = edits[edit]
                self.assertEqual(e["text"], text)
                self.assertGreater(e["textWidth"], 0)
                # The room inside the edit's frame takes the whole text.
                self.assertGreaterEqual(e["area"], e["textWidth"], e)


if __name__ == "__main__":
    unittest.main()
