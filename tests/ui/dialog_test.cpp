/*
 * Tests the dialog rules kept by the fixture's dialog: which control takes the focus at
 * initialisation, on Tab, on a click and on a mnemonic; which changes reach a DialogListener; how
 * edits cut text at a byte limit and refuse characters; and how Enter, Esc and a pre-translated
 * key become commands. Most tests run on TestDlg through DialogRules, whose SetUp attaches a
 * window, runs the initialisation and then empties the journal, so each expected journal holds
 * only what the test itself caused. A few tests build a Dialog from their own DialogTemplate, and
 * the last two drive a modeless progress dialog through show, caption, end and destroy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "ui_fixture.h"

namespace uitest {
namespace {

class DialogRules : public ::testing::Test {
 protected:
  // A dialog as it stands after its initialisation, journal emptied.
  void SetUp() override {
    dlg.AttachWindow(AllocateWindowHandle());
    dlg.OnInitDialog();
    // Emptying the journal after the initialisation drops its focus line, so tests that expect an
    // empty journal, or exactly one focus line, count only their own events.
    host.journal.lines.clear();
  }
  UiHost host;
  // Declared after host, so host is constructed first and is alive when the dialog takes it by
  // reference.
  TestDlg dlg{host};
};

TEST_F(DialogRules, InitialFocusIsTheFirstEnabledTabStop) {
  // A fresh dialog rather than the fixture's, because the item must be disabled before
  // OnInitDialog runs; with 100 disabled the first enabled tab stop is 101, and moving there is
  // the only journal line.
  TestDlg d(host);
  d.EnableDlgItem(100, false);
  d.OnInitDialog();
  EXPECT_EQ(d.GetFocus(), 101);
  EXPECT_EQ(host.journal.lines, std::vector<std::string>{"{\"ev\":\"focus\",\"id\":101}"});
}

// A window mirrors the model from what the dialog tells it changed: every
// change, whether the system's code or the user made it, and nothing else.
TEST_F(DialogRules, EveryChangeIsToldToTheListener) {
  // Keeps each (id, change) pair in arrival order, so a case checks both which notices came and in
  // what order.
  struct Recorder : DialogListener {
    void DialogChanged(Dialog&, int id, DialogChange what) override { seen.push_back({id, what}); }
    std::vector<std::pair<int, DialogChange>> seen;
  } rec;
  dlg.SetListener(&rec);
  using C = DialogChange;
  // The expectation for actions that must tell the listener nothing.
  const std::vector<std::pair<int, C>> none;
  struct Case {
    std::function<void()> act;
    std::vector<std::pair<int, C>> told;
  } cases[] = {
      {[&] { dlg.SetDlgItemText(10, "x"); }, {{10, C::Text}}},
      {[&] { dlg.UserSetText(100, "12"); }, {{100, C::Text}}},
      {[&] { dlg.UserSetText(10, "static"); }, none},
      {[&] { dlg.EnableDlgItem(101, false); }, {{101, C::Enabled}}},
      {[&] { dlg.UserClick(101); }, none},  // disabled: nothing happens
      {[&] { dlg.UserClick(201); }, {{201, C::Focus}, {200, C::Checked}, {201, C::Checked}}},
      {[&] { dlg.CheckRadioButton(200, 201, 200); }, {{200, C::Checked}, {201, C::Checked}}},
      {[&] { dlg.SetSel(100, 0, -1); }, {{100, C::Selection}}},
      {[&] { dlg.SetWindowText("T"); }, {{0, C::Caption}}},
      {[&] { dlg.SetPos(999, 3); }, none},
  };
  // The cases run in order on one dialog, so each starts from what the earlier ones left: the
  // fourth disables 101 before the fifth clicks it, and the click on 201 unchecks 200, which is
  // why the CheckRadioButton after it reports both buttons.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Cleared for each case so that a notice from one case is not counted against the next.
    rec.seen.clear();
    cases[i].act();
    // The index names the failing case, since the lambdas print nothing of their own.
    EXPECT_EQ(rec.seen, cases[i].told) << "case " << i;
  }
  // rec is a local, so the listener is cleared before rec goes out of scope and the fixture's
  // dialog keeps no pointer to it.
  dlg.SetListener(nullptr);
}

TEST_F(DialogRules, SetTextIsCutAtTheLimitAtACharacterBoundary) {
  // The limit is five bytes on edit 100: "abcd" takes four, and the next character needs two, so
  // the whole character is dropped rather than split.
  dlg.LimitText(100, 5);
  struct Case {
    std::string typed, kept;
  } cases[] = {
      {"abcdefg", "abcde"},
      {"abc決", "abc決"},  // exactly five bytes
      {"abcd決", "abcd"},  // the double-byte character would not fit whole
      {"", ""},
  };
  // Each case overwrites the text left by the one before; the empty case checks that clearing
  // works under a limit.
  for (const Case& c : cases) {
    dlg.UserSetText(100, c.typed);
    EXPECT_EQ(dlg.GetDlgItemText(100), c.kept) << c.typed;
  }
  EXPECT_EQ(dlg.GetFocus(), 100);  // typing moves no focus
  // Typing writes nothing to the journal, neither the text nor a focus line.
  EXPECT_TRUE(host.journal.lines.empty());
}

TEST_F(DialogRules, EditsStartWithTheDefaultLimit) {
  // 30001 typed digits keep 30000, the limit an edit has before any LimitText.
  dlg.UserSetText(101, std::string(30001, '7'));
  EXPECT_EQ(dlg.GetDlgItemText(101), std::string(30000, '7'));
  // Text set by the program is not bound by the typing limit.
  dlg.LimitText(101, 2);
  dlg.SetDlgItemText(101, "12345");
  EXPECT_EQ(dlg.GetDlgItemText(101), "12345");
}

TEST_F(DialogRules, SetOnANonEditIsIgnored) {
  dlg.UserSetText(1002, "x");
  dlg.UserSetText(10, "x");
  // "Run" and "Label" are the texts these two controls start with in TestDlg.
  EXPECT_EQ(dlg.GetDlgItemText(1002), "Run");
  EXPECT_EQ(dlg.GetDlgItemText(10), "Label");
}

TEST_F(DialogRules, DisabledControlsIgnoreSetClickAndFocus) {
  // 101 is given "old" while still enabled, so a refused "new" can be told apart from an edit that
  // is simply empty.
  dlg.SetDlgItemText(101, "old");
  dlg.EnableDlgItem(101, false);
  dlg.EnableDlgItem(201, false);
  dlg.EnableDlgItem(1002, false);
  dlg.UserSetText(101, "new");
  // The focus stays on 100, where the initialisation left it, because a disabled control takes
  // none.
  dlg.UserFocus(101);
  dlg.UserClick(101);
  dlg.UserClick(201);
  dlg.UserClick(1002);
  EXPECT_EQ(dlg.GetDlgItemText(101), "old");
  EXPECT_FALSE(dlg.IsDlgButtonChecked(201));
  // The disabled push button 1002 sent no command.
  EXPECT_TRUE(dlg.commands.empty());
  EXPECT_EQ(dlg.GetFocus(), 100);
  EXPECT_TRUE(host.journal.lines.empty());
}

TEST_F(DialogRules, ClickPutsTheFocusOnTheButtonBeforeItActs) {
  // One click yields one command, and focusAtCommand, taken when the command arrives, shows that
  // 1001 already had the focus; that focus move is the only journal line.
  dlg.UserClick(1001);
  EXPECT_EQ(dlg.commands, std::vector<int>{1001});
  EXPECT_EQ(dlg.focusAtCommand, std::vector<int>{1001});
  EXPECT_EQ(host.journal.lines, std::vector<std::string>{"{\"ev\":\"focus\",\"id\":1001}"});
}

TEST_F(DialogRules, FocusIsJournaledAlsoOntoTheControlThatHasIt) {
  // Focus on 100, which already has it, is journaled both for the user's move and for the
  // program's SetFocus, so a focus line does not mean the focus changed.
  dlg.UserFocus(100);
  dlg.SetFocus(100);
  EXPECT_EQ(host.journal.lines.size(), 2u);
  // Neither the label nor the unknown id 999 takes the focus, and neither adds a line.
  dlg.UserFocus(10);  // a label takes no focus
  dlg.UserFocus(999);
  EXPECT_EQ(dlg.GetFocus(), 100);
  EXPECT_EQ(host.journal.lines.size(), 2u);
}

TEST_F(DialogRules, RadioClickChecksWithinItsGroupOnly) {
  // Starts from 200 checked in the group of 200 and 201.
  dlg.CheckRadioButton(200, 201, 200);
  // 400 lies in another group, so checking it leaves 200 checked.
  dlg.UserClick(400);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(200));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(400));
  // The click moves the check within 200 and 201 and puts the focus on 201.
  dlg.UserClick(201);
  EXPECT_FALSE(dlg.IsDlgButtonChecked(200));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(201));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(400));
  EXPECT_EQ(dlg.GetFocus(), 201);
  EXPECT_TRUE(dlg.commands.empty());  // a radio sends no command of its own here
  // The program's CheckRadioButton brings back 200 and unchecks 201.
  dlg.CheckRadioButton(200, 201, 200);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(200));
  EXPECT_FALSE(dlg.IsDlgButtonChecked(201));
}

TEST_F(DialogRules, TabAndShiftTabFollowTheTabStopsAndWrap) {
  // With 1001 disabled, Tab from 100 runs 101, 1002, 1003 and then wraps to 100.
  dlg.EnableDlgItem(1001, false);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    dlg.UserKey(Key::Tab, 0);
    seen.push_back(dlg.GetFocus());
  }
  EXPECT_EQ(seen, (std::vector<int>{101, 1002, 1003, 100}));
  // From 100, Shift+Tab wraps backwards to the last tab stop, 1003.
  dlg.UserKey(Key::Tab, kModShift);
  EXPECT_EQ(dlg.GetFocus(), 1003);
  // From a control without a tab stop, Tab goes on from its place.
  dlg.UserClick(200);
  dlg.UserKey(Key::Tab, 0);
  // After the radio 200 the next enabled tab stop is 1002, since 1001 is still disabled.
  EXPECT_EQ(dlg.GetFocus(), 1002);
}

// The dialog manager's own focus moves select an edit's whole text, so the
// first key typed replaces it; the program's SetFocus and a click do not.
TEST(DialogFocus, InitialFocusTabAndAcceleratorSelectTheEditsText) {
  UiHost host;
  // A label whose mnemonic is m stands before edit 100, so that mnemonic sends the focus on to
  // 100; both edits have tab stops.
  static const DialogTemplate t{
      1,
      "T",
      100,
      50,
      WS_POPUP,
      "",
      9,
      {
          {10, ControlKind::Static, "M(&M)", 0, 0, 10, 10, kChild | WS_GROUP, 0},
          {100, ControlKind::Edit, "", 0, 0, 10, 10, kChild | WS_TABSTOP | ES_NUMBER, 0},
          {101, ControlKind::Edit, "", 0, 0, 10, 10, kChild | WS_TABSTOP, 0},
      }};
  Dialog d(t, 0, *host.ui, host.journal);
  d.AttachWindow(AllocateWindowHandle());
  d.SetDlgItemText(100, "12");
  d.SetDlgItemText(101, "abc");
  // Reads an edit's selection from Controls(), where 100 and 101 sit at indices 1 and 2, after the
  // label at 0.
  auto sel = [&](int id) {
    const ControlState& c = d.Controls()[id == 100 ? 1 : 2];
    return std::pair{c.selStart, c.selEnd};
  };
  // The dialog manager's pass puts the focus on 100, the first tab stop, and selects all of "12":
  // (0, 2).
  d.SetInitialFocus();
  EXPECT_EQ(d.GetFocus(), 100);
  EXPECT_EQ(sel(100), std::pair(0, 2));
  // The initialisation loads the text after the focus was set: the dialog
  // manager's pass after it selects the text as loaded.
  d.SetDlgItemText(100, "345");
  d.SetInitialFocus();
  EXPECT_EQ(sel(100), std::pair(0, 3));
  d.SetDlgItemText(100, "12");
  // Each step first collapses the selection to a caret, so a whole selection afterwards can only
  // come from the focus move under test.
  d.SetSel(100, 2, 2);
  d.UserKey(Key::Tab, 0);
  EXPECT_EQ(sel(101), std::pair(0, 3));
  d.SetSel(101, 1, 1);
  d.UserMnemonic('m');
  EXPECT_EQ(d.GetFocus(), 100);
  EXPECT_EQ(sel(100), std::pair(0, 2));
  d.SetSel(100, 1, 1);
  d.UserKey(Key::Tab, kModShift);
  EXPECT_EQ(sel(101), std::pair(0, 3));
  d.SetSel(101, 1, 1);
  // The program's SetFocus onto 100 and a click on 101 both leave the carets where SetSel put
  // them, at (1, 1).
  d.SetFocus(100);
  d.UserClick(101);
  EXPECT_EQ(sel(100), std::pair(1, 1));
  EXPECT_EQ(sel(101), std::pair(1, 1));
}

TEST_F(DialogRules, OnlyADigitsOnlyEditRefusesCharacters) {
  static const DialogTemplate t{
      1,
      "T",
      100,
      50,
      WS_POPUP,
      "",
      9,
      {
          {100, ControlKind::Edit, "", 0, 0, 10, 10, kChild | WS_TABSTOP | ES_NUMBER, 0},
          {101, ControlKind::Edit, "", 0, 0, 10, 10, kChild | WS_TABSTOP, 0},
          {102, ControlKind::PushButton, "B", 0, 0, 10, 10, kChild | WS_TABSTOP, 0},
      }};
  Dialog d(t, 0, *host.ui, host.journal);
  struct Case {
    int id;
    char32_t ch;
    bool taken;
  } cases[] = {
      {100, U'0', true},  {100, U'9', true},  {100, U'a', false},      {100, U' ', false},
      {100, U'/', false}, {100, U':', false}, {100, U'\uFF15', false},  // a full-width 5
      {100, U'\b', true},  // a control character is no typed text
      {101, U'a', true},  {101, U' ', true},  {102, U'a', true},       {999, U'a', true},
  };
  // Only 100, the ES_NUMBER edit, refuses anything: letters, a blank, '/' and ':' on either side
  // of the ASCII digits, and a full-width digit, while a control character still passes. The plain
  // edit, the button and an unknown id take every character.
  for (const Case& c : cases) {
    // A char32_t is printed as its number, so the failure message shows the code point.
    EXPECT_EQ(d.AcceptsChar(c.id, c.ch), c.taken) << c.id << " " << static_cast<unsigned>(c.ch);
  }
}

TEST_F(DialogRules, EnterOnAButtonClicksItElsewhereItIsTheConfirmCommand) {
  dlg.UserFocus(1001);
  // Enter with the focus on a push button clicks that button: the command is 1001 and the dialog
  // stays open.
  dlg.UserKey(Key::Enter, 0);
  EXPECT_EQ(dlg.commands, std::vector<int>{1001});
  EXPECT_FALSE(dlg.IsEnded());
  dlg.UserFocus(100);
  // Enter on an edit sends IDOK, which ends the dialog with IDOK as its result.
  dlg.UserKey(Key::Enter, 0);
  EXPECT_EQ(dlg.commands, (std::vector<int>{1001, IDOK}));
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_EQ(dlg.Result(), IDOK);
}

TEST_F(DialogRules, EscIsTheCancelCommand) {
  // Shift held with Esc still cancels, whereas Alt, in the next test, stops the key.
  dlg.UserKey(Key::Esc, kModShift);
  EXPECT_EQ(dlg.commands, std::vector<int>{IDCANCEL});
  EXPECT_EQ(dlg.Result(), IDCANCEL);
}

TEST_F(DialogRules, AltCombinationsAndAnUnconsumedF12DoNothing) {
  dlg.UserKey(Key::Enter, kModAlt);
  dlg.UserKey(Key::Esc, kModAlt | kModCtrl);
  dlg.UserKey(Key::Tab, kModAlt);
  // With consumeF12 unset nothing takes F12, so it has no effect.
  dlg.UserKey(Key::F12, 0);
  EXPECT_TRUE(dlg.commands.empty());
  EXPECT_EQ(dlg.GetFocus(), 100);
  EXPECT_FALSE(dlg.IsEnded());
}

TEST_F(DialogRules, PreTranslateKeyDownConsumesBeforeThePlatform) {
  // consumeF12 lets TestDlg take a plain F12 before the dialog's own key handling and record it as
  // command -12; Shift+F12 is not taken and does nothing.
  dlg.consumeF12 = true;
  dlg.UserKey(Key::F12, 0);
  EXPECT_EQ(dlg.commands, std::vector<int>{-12});
  dlg.UserKey(Key::F12, kModShift);  // not consumed, and the platform ignores it
  EXPECT_EQ(dlg.commands, std::vector<int>{-12});
}

TEST_F(DialogRules, SnapshotLeavesOutTheUnnumberedLabels) {
  dlg.CheckRadioButton(200, 201, 201);
  dlg.EnableDlgItem(1001, false);
  // The snapshot holds only the controls that have an id, in the order checked below; 10 is a
  // label, but it has an id.
  std::vector<ControlSnapshot> snap = dlg.Snapshot();
  std::vector<int> ids;
  for (const ControlSnapshot& c : snap) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<int>{10, 100, 101, 200, 201, 300, 400, 1001, 1002, 1003}));
  // snap[4] is 201, the radio checked above, and snap[7] is 1001, disabled above.
  EXPECT_TRUE(snap[4].isRadio && snap[4].checked);
  EXPECT_FALSE(snap[0].isRadio);
  EXPECT_FALSE(snap[7].enabled);
  // snap[3] is 200, whose text keeps its mnemonic ampersand as written.
  EXPECT_EQ(snap[3].text, "A(&A)");
}

// Progress dialog: modeless, captions journaled, bars stepped.
const DialogTemplate& ProgressTemplate() {
  // Two progress bars without tab stops; the template is a function-local static, so it is built
  // once and the reference returned stays valid for both progress tests.
  static const DialogTemplate t{131,
                                "Busy",
                                100,
                                20,
                                WS_POPUP | WS_CAPTION,
                                "",
                                9,
                                {{1016, ControlKind::Progress, "", 0, 0, 10, 10, kChild, 0},
                                 {1017, ControlKind::Progress, "", 0, 0, 10, 10, kChild, 0}}};
  return t;
}

TEST(ModelessDialog, CreateCaptionAndEndDialogHideIt) {
  UiHost host;
  Dialog d(ProgressTemplate(), 0, *host.ui, host.journal);
  // Create makes a modeless window that has a handle but stays hidden until ShowWindow.
  ASSERT_TRUE(d.Create(0));
  EXPECT_NE(d.GetSafeHwnd(), 0);
  EXPECT_FALSE(d.IsVisible());
  // Naming the handle makes the message box's journal line carry "progress" as ownerName.
  host.journal.NameWindow(d.GetSafeHwnd(), "progress");
  d.ShowWindow(true);
  d.SetWindowText("a");
  // A repeated caption is journaled again; equal text is not skipped.
  d.SetWindowText("a");
  // EndDialog on a modeless dialog hides it and keeps the handle, so the message box after it
  // still has that window as owner.
  d.EndDialog(1);
  EXPECT_FALSE(d.IsVisible());
  EXPECT_NE(d.GetSafeHwnd(), 0);  // hidden, not destroyed
  host.ui->MessageBox(d.GetSafeHwnd(), "m", "c", MB_OK);
  // The handle comes from the allocator, so the expected line is built from its value rather than
  // from a fixed number.
  const std::string owner = std::to_string(d.GetSafeHwnd());
  EXPECT_EQ(host.journal.lines,
            (std::vector<std::string>{
                "{\"ev\":\"dialog-open\",\"id\":131}",
                "{\"ev\":\"caption\",\"id\":131,\"text\":\"a\"}",
                "{\"ev\":\"caption\",\"id\":131,\"text\":\"a\"}",
                "{\"ev\":\"dialog-end\",\"id\":131,\"result\":1}",
                "{\"ev\":\"msgbox\",\"owner\":" + owner +
                    ",\"ownerName\":\"progress\",\"caption\":\"c\",\"text\":\"m\","
                    "\"buttons\":\"ok\",\"icon\":\"none\",\"answer\":\"ok\"}",
            }));
  // Only DestroyWindow clears the handle.
  d.DestroyWindow();
  EXPECT_EQ(d.GetSafeHwnd(), 0);
}

TEST(ProgressBar, StepsPastTheEndStartOverAndAreCounted) {
  UiHost host;
  Dialog d(ProgressTemplate(), 0, *host.ui, host.journal);
  // Range 0 to 5, step 1, starting at 0: five steps reach 5, and the sixth goes past the end and
  // starts over at 0.
  d.SetRange(1017, 0, 5);
  d.SetStep(1017, 1);
  d.SetPos(1017, 0);
  std::vector<int> pos;
  for (int i = 0; i < 6; ++i) {
    d.StepIt(1017);
    pos.push_back(d.GetPos(1017));
  }
  EXPECT_EQ(pos, (std::vector<int>{1, 2, 3, 4, 5, 0}));
  // StepCount counts every StepIt call, including the one that wraps, and only for the bar that
  // was stepped.
  EXPECT_EQ(d.StepCount(1017), 6);
  EXPECT_EQ(d.StepCount(1016), 0);
  d.SetPos(1017, 99);
  EXPECT_EQ(d.GetPos(1017), 5);  // a position is kept within the range
}

}  // namespace
}  // namespace uitest
