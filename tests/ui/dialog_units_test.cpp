/*
 * Tests the conversion from dialog units to pixels: base units come from a font's letter width and
 * height, and each coordinate is rounded, with halves going away from zero. It also checks Alt
 * mnemonics on a dialog built from its own template, where a label's mnemonic sends the focus to
 * the next enabled control, a button's clicks the button and a radio's checks it, and that the
 * close button gives IDCANCEL.
 */
#include "ui/dialog_units.h"

#include <gtest/gtest.h>

#include <functional>

#include "ui_fixture.h"

namespace uitest {
namespace {

TEST(DialogUnits, BaseUnitsFromTheFontAsTheDialogManagerRoundsThem) {
  struct Case {
    // Each case's per-letter width is alphabet / 26 in whole numbers (338 / 26 = 13), then cx =
    // (that + 1) / 2; cy is the height unchanged.
    int alphabet, height, cx;
  } cases[] = {
      {338, 13, 7},  // 13 per letter: (13 + 1) / 2
      {312, 12, 6},  // 12 per letter
      {325, 12, 6},  // 12.5 per letter is cut to 12 first
      {364, 16, 7},  // 14 per letter: (14 + 1) / 2 = 7
  };
  for (const Case& c : cases) {
    const BaseUnits b = BaseUnitsOf(c.alphabet, c.height);
    EXPECT_EQ(b.cx, c.cx) << c.alphabet;
    EXPECT_EQ(b.cy, c.height) << c.alphabet;
  }
}

TEST(DialogUnits, PixelsRoundToTheNearestHalvesAwayFromZero) {
  const BaseUnits b{7, 13};
  // 7*7/4 = 12.25, 7*13/8 = 11.375, 35*7/4 = 61.25, 12*13/8 = 19.5
  EXPECT_EQ(DialogUnitsToPixels(7, 7, 35, 12, b), (PixelRect{12, 11, 61, 20}));
  // The whole of dialog 130: 281*7/4 = 491.75, 167*13/8 = 271.375
  EXPECT_EQ(HorizontalPixels(281, b), 492);
  EXPECT_EQ(VerticalPixels(167, b), 271);
  const BaseUnits even{6, 12};
  EXPECT_EQ(HorizontalPixels(1, even), 2);  // 1.5
  // -1.5 rounds to -2, away from zero, not up to -1.
  EXPECT_EQ(HorizontalPixels(-1, even), -2);
  // 4 * 12 / 8 = 6 exactly, so no rounding takes place.
  EXPECT_EQ(VerticalPixels(4, even), 6);
  EXPECT_EQ(HorizontalPixels(0, even), 0);
}

// Alt with an underlined letter, as a window front end feeds it.
TEST(DialogMnemonics, ButtonsAreClickedLabelsSendTheFocusOn) {
  // Label 10 stands before edit 100. Label 11 holds a literal "&&", a double-byte character and
  // then &x, and is followed by the disabled 101 and then 102. Push button 1001 is disabled.
  static const DialogTemplate t{
      130,
      "M",
      100,
      100,
      WS_POPUP,
      "",
      9,
      {
          {10, ControlKind::Static, "&Name", 0, 0, 1, 1, kChild | WS_GROUP, 0},
          {100, ControlKind::Edit, "", 0, 0, 1, 1, kChild | WS_TABSTOP, 0},
          {11, ControlKind::Static, "A&&B \x8C\x88&x", 0, 0, 1, 1, kChild | WS_GROUP, 0},
          {101, ControlKind::Edit, "", 0, 0, 1, 1, kChild | WS_TABSTOP | WS_DISABLED, 0},
          {102, ControlKind::Edit, "", 0, 0, 1, 1, kChild | WS_TABSTOP, 0},
          {200, ControlKind::RadioButton, "(&K)", 0, 0, 1, 1, kChild | BS_AUTORADIOBUTTON, 0},
          {201, ControlKind::RadioButton, "(&M)", 0, 0, 1, 1, kChild | BS_AUTORADIOBUTTON, 0},
          {1001, ControlKind::PushButton, "&Go", 0, 0, 1, 1, kChild | WS_TABSTOP | WS_DISABLED, 0},
          {1002, ControlKind::PushButton, "&Run", 0, 0, 1, 1, kChild | WS_TABSTOP, 0},
      },
  };
  // A Dialog that records the commands reaching OnCommand instead of acting on them.
  struct Recorder : Dialog {
    explicit Recorder(UiHost& host) : Dialog(t, 0, *host.ui, host.journal) {}
    void OnCommand(int id) override { commands.push_back(id); }
    std::vector<int> commands;
  };
  struct Case {
    char letter;
    bool taken;
    int focus;  // afterwards
    std::vector<int> commands;
    int checked;  // the radio button checked afterwards, 0 for none
  } cases[] = {
      {'n', true, 100, {}, 0},
      {'X', true, 102, {}, 0},  // the next enabled control; after a
                                // double-byte character
      {'b', false, 0, {}, 0},   // "&&" is a literal ampersand
      {'m', true, 201, {}, 201},
      {'r', true, 1002, {1002}, 0},
      {'g', false, 0, {}, 0},  // disabled
      {'q', false, 0, {}, 0},
  };
  UiHost host;
  for (const Case& c : cases) {
    // A new dialog for each case, never initialised, so the focus starts at 0 and a refused letter
    // leaves it there; letters match regardless of case, so 'X' finds &x.
    Recorder d(host);
    EXPECT_EQ(d.UserMnemonic(c.letter), c.taken) << c.letter;
    EXPECT_EQ(d.GetFocus(), c.focus) << c.letter;
    EXPECT_EQ(d.commands, c.commands) << c.letter;
    EXPECT_EQ(d.IsDlgButtonChecked(201), c.checked == 201) << c.letter;
  }
}

TEST(DialogMnemonics, TheCloseButtonIsACancel) {
  UiHost host;
  TestDlg d(host);
  // Closing the window gives the same IDCANCEL command as Esc.
  d.UserClose();
  EXPECT_EQ(d.commands, std::vector<int>{IDCANCEL});
}

}  // namespace
}  // namespace uitest
