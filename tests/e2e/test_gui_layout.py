"""The windows' layout: dialogs 130 and 131 placed as their templates say,
through the base units of the font actually used, which is the Japanese
Gothic font standing for the templates' face. Runs only through the
windows (STMTLINK_E2E_UI=gui, on a display)."""

import json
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
        laid = {d["dialog"]: d for d in map(json.loads, dump.read_text("utf-8").splitlines())}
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


if __name__ == "__main__":
    unittest.main()
