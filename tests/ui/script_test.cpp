/*
 * Tests the answer script that drives dialogs without a user. ParseScript turns lines into
 * ScriptAction values (set, click, focus, key, answer, file) or names the first malformed line. A
 * ScriptFrontEnd hands answers to message boxes and paths to file dialogs, and a modal dialog's
 * loop takes the dialog actions in order, clicking execute (1002) and then cancel (1003) by
 * default when the script has nothing for it. Lines that cannot be applied are warned about with
 * their line number, and lines never used are reported at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "ui_fixture.h"

namespace uitest {
namespace {

using Kind = ScriptAction::Kind;

// Parses a script the test expects to be valid; on failure it prints the error and returns an
// empty list, so the test's own checks fail too.
std::vector<ScriptAction> Parse(const std::string& script) {
  std::string error;
  auto actions = ParseScript(script, &error);
  EXPECT_TRUE(actions) << error;
  return actions ? *actions : std::vector<ScriptAction>{};
}

TEST(ParseScript, LinesEndInLfCrLfOrALoneCr) {
  const auto a = Parse("set 100 a\rclick 1002\r\n\rkey Esc\n\nfocus 101");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].text, "a");
  EXPECT_EQ(a[1].id, 1002);
  EXPECT_EQ(a[2].key, Key::Esc);
  EXPECT_EQ(a[2].line, 4);
  EXPECT_EQ(a[3].line, 6);
  EXPECT_EQ(a[3].source, "focus 101");
}

TEST(ParseScript, EveryActionWithCommentsAndBlankLines) {
  const auto a =
      Parse(U8(u8"# conditions\n"
               u8"\n"
               u8"set 1016 4\n"
               u8"set 1015 C:\\決算書\\a b.xml \r\n"
               u8"set 1000\n"
               u8"set 1000 \n"
               u8"   \t\n"
               u8"click 1019\n"
               u8"focus 1015\n"
               u8"key F12\n"
               u8"key Ctrl+Alt+Shift+Tab\n"
               u8"answer no\n"
               u8"file C:\\出力\\b.xml\n"
               u8"file cancel"));
  ASSERT_EQ(a.size(), 11u);
  EXPECT_EQ(a[0].kind, Kind::Set);
  EXPECT_EQ(a[0].id, 1016);
  EXPECT_EQ(a[0].text, "4");
  EXPECT_EQ(a[0].line, 3);
  // Everything after the one blank, trailing blank included, as CP932.
  EXPECT_EQ(a[1].text, "C:\\決算書\\a b.xml ");
  // set with an id alone, or with a single blank after it, sets empty text.
  EXPECT_EQ(a[2].text, "");
  EXPECT_EQ(a[3].text, "");
  EXPECT_EQ(a[3].id, 1000);
  EXPECT_EQ(a[4].kind, Kind::Click);
  EXPECT_EQ(a[4].id, 1019);
  EXPECT_EQ(a[4].line, 8);
  EXPECT_EQ(a[5].kind, Kind::Focus);
  EXPECT_EQ(a[5].id, 1015);
  EXPECT_EQ(a[6].kind, Kind::Key);
  EXPECT_EQ(a[6].key, Key::F12);
  EXPECT_EQ(a[6].mods, 0u);
  EXPECT_EQ(a[7].key, Key::Tab);
  // Ctrl+Alt+Shift+ before the key sets all three modifier bits.
  EXPECT_EQ(a[7].mods, kModShift | kModCtrl | kModAlt);
  EXPECT_EQ(a[8].kind, Kind::Answer);
  EXPECT_EQ(a[8].text, "no");
  EXPECT_EQ(a[9].kind, Kind::File);
  EXPECT_EQ(a[9].text, "C:\\出力\\b.xml");
  EXPECT_FALSE(a[9].cancel);
  // "file cancel" is a cancelled file dialog, not a file named cancel.
  EXPECT_TRUE(a[10].cancel);
  EXPECT_EQ(a[10].line, 14);
}

TEST(ParseScript, MalformedLinesAreNamedWithTheirNumberAndContent) {
  struct Case {
    std::string line;
  } cases[] = {{"clik 1002"},
               {"click"},
               {"click 10x2"},
               {"click 1002 now"},
               {"focus -1"},
               {"set"},
               {"set abc 1"},
               {"key Space"},
               {"key enter"},
               {"key Shift+"},
               {"key Shift+Shift+Tab"},
               {"answer"},
               {"answer cancel"},
               {"file"},
               {"file "}};
  // The cases cover a misspelt verb; a missing, non-numeric or negative id; text after a click's
  // id; an unknown or lower-case key name; a dangling or repeated modifier; a missing or unknown
  // answer; and file with no path.
  for (const Case& c : cases) {
    std::string error;
    // Each bad line comes fourth, after a comment, a blank line and a valid click, so the reported
    // number counts the skipped lines; the error quotes the line as written.
    EXPECT_FALSE(ParseScript("# first\n\nclick 1002\n" + c.line + "\n", &error)) << c.line;
    EXPECT_EQ(error, "line 4: not an action: " + c.line);
  }
}

TEST(ParseScript, TextWithoutACp932FormIsMalformed) {
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600 in UTF-8
  std::string error;
  EXPECT_FALSE(ParseScript("set 1016 1\nset 1015 C:\\" + face + ".xml\n", &error));
  EXPECT_NE(error.find("line 2:"), std::string::npos) << error;
  EXPECT_NE(error.find("C:\\" + face + ".xml"), std::string::npos) << error;
  EXPECT_FALSE(ParseScript("file C:\\" + face + ".xml\n", &error));
  EXPECT_NE(error.find("line 1:"), std::string::npos) << error;
}

TEST(ScriptMessageBox, TakesOnlyAnAnswerStandingNext) {
  // A message box takes an answer only when it is the next action; here a click comes first, so
  // the box gets its default, yes, and both actions stay.
  UiHost host("click 1002\nanswer no\n");
  EXPECT_EQ(host.ui->MessageBox(0, "t", "c", MB_YESNO), IDYES);
  EXPECT_EQ(host.ui->PendingActions(), 2u);
}

TEST(ScriptMessageBox, AnswerThatDoesNotFitCountsAsTheDefault) {
  struct Case {
    const char* answer;
    unsigned type;
    int result;
  } cases[] = {
      {"ok", MB_OK, IDOK},      {"yes", MB_OK, IDOK},   {"no", MB_OK, IDOK},
      {"yes", MB_YESNO, IDYES}, {"no", MB_YESNO, IDNO}, {"ok", MB_YESNO, IDYES},
  };
  for (const Case& c : cases) {
    // An answer that the box's buttons cannot give still yields the default, IDOK or IDYES, and is
    // used up.
    UiHost host(std::string("answer ") + c.answer + "\n");
    EXPECT_EQ(host.ui->MessageBox(0, "t", "c", c.type | MB_ICONQUESTION), c.result)
        << c.answer << " " << c.type;
    EXPECT_EQ(host.ui->PendingActions(), 0u);  // taken even when it did not fit
  }
  // With no script, the boxes answer with the same defaults.
  UiHost none;
  EXPECT_EQ(none.ui->MessageBox(0, "t", "c", MB_YESNO), IDYES);
  EXPECT_EQ(none.ui->MessageBox(0, "t", "c", MB_OK), IDOK);
}

TEST(ScriptMessageBox, IsPrintedInUtf8) {
  CollectJournal journal;
  char* buf = nullptr;
  std::size_t size = 0;
  // open_memstream collects the echo in memory; buf and size are valid only after fflush or
  // fclose.
  std::FILE* echo = open_memstream(&buf, &size);
  ASSERT_NE(echo, nullptr);
  {
    // The front end is destroyed at the end of this scope, before the stream is closed.
    ScriptFrontEnd ui(Parse("answer no\n"), journal, echo);
    ui.MessageBox(0, "中止しますか?\n(はい)", "決算書", MB_YESNO | MB_ICONQUESTION);
  }
  std::fclose(echo);
  const std::string printed(buf, size);
  std::free(buf);
  // The echo shows the caption in brackets, then the text with its line break, then the answer
  // chosen, all in UTF-8.
  EXPECT_EQ(printed, U8(u8"[決算書] 中止しますか?\n(はい)\n  -> no\n"));
  ASSERT_EQ(journal.lines.size(), 1u);
  EXPECT_NE(journal.lines[0].find("\"answer\":\"no\""), std::string::npos);
}

TEST(ScriptFileDialog, TakesAFileLineOrIsCancelled) {
  // The first file dialog gets the path and the second is cancelled; the third finds an answer
  // next and leaves it there.
  UiHost host(U8(u8"file C:\\出力\\b.xml\nfile cancel\nanswer ok\n"));
  FileDialogArgs args;
  args.title = "保存ファイルを指定";
  args.folder = "C:\\out";
  args.file = "a.xml";
  args.ext = "XML";
  args.filter = "Xml Files (*.xml)|*.xml||";
  EXPECT_EQ(host.ui->SaveFileDialog(args), std::optional<std::string>("C:\\出力\\b.xml"));
  EXPECT_EQ(host.ui->SaveFileDialog(args), std::nullopt);
  EXPECT_EQ(host.ui->SaveFileDialog(args), std::nullopt);  // an answer is not a file
  // The answer stays pending, since only a message box takes it.
  EXPECT_EQ(host.ui->PendingActions(), 1u);
  // Three dialogs give three journal lines, whether or not they got a file.
  ASSERT_EQ(host.journal.lines.size(), 3u);
  EXPECT_EQ(host.journal.lines[0],
            U8(u8"{\"ev\":\"filedialog\",\"title\":\"保存ファイルを指定\",\"folder\":\"C:\\\\out\","
               u8"\"file\":\"a.xml\",\"ext\":\"XML\",\"filter\":\"Xml Files (*.xml)|*.xml||\","
               u8"\"result\":\"C:\\\\出力\\\\b.xml\"}"));
  EXPECT_NE(host.journal.lines[1].find("\"result\":null"), std::string::npos);
}

TEST(ScriptModal, WithoutActionsExecuteIsClickedThenCancel) {
  UiHost host;
  TestDlg dlg(host);
  EXPECT_EQ(dlg.DoModal(), 1003);
  EXPECT_EQ(dlg.commands, (std::vector<int>{1002, 1003}));
  // Each wait for input writes dialog-wait; the focus lines after the waits come from the default
  // clicks moving the focus to 1002 and then to 1003, and the msgbox comes from the execute
  // command.
  EXPECT_EQ(host.journal.Events(),
            (std::vector<std::string>{"dialog-open", "focus", "dialog-wait", "focus", "msgbox",
                                      "dialog-wait", "focus", "dialog-end"}));
  EXPECT_EQ(host.journal.lines.back(), "{\"ev\":\"dialog-end\",\"id\":130,\"result\":1003}");
  // The message box is owned by the dialog, journaled by name.
  EXPECT_NE(host.journal.lines[4].find("\"ownerName\":\"conditions\""), std::string::npos);
  // Not stuck, because the cancel click could end the dialog.
  EXPECT_FALSE(host.ui->Stuck());
}

TEST(ScriptModal, ExecuteThatSucceedsEndsTheLoop) {
  UiHost host("set 100 12\n");
  TestDlg dlg(host);
  // executeEnds makes TestDlg's execute command end the dialog, so cancel is never clicked.
  dlg.executeEnds = true;
  EXPECT_EQ(dlg.DoModal(), 1002);
  EXPECT_EQ(dlg.GetDlgItemText(100), "12");
  EXPECT_EQ(host.journal.Events(),
            (std::vector<std::string>{"dialog-open", "focus", "dialog-wait", "dialog-wait", "focus",
                                      "dialog-end"}));
  // rfind from position 0 checks that the line starts with this prefix: the second wait, after the
  // set, still has the focus on 100.
  EXPECT_EQ(host.journal.lines[3].rfind("{\"ev\":\"dialog-wait\",\"id\":130,\"focus\":100,", 0),
            0u);
  EXPECT_NE(host.journal.lines[3].find("\"100\":{\"text\":\"12\",\"enabled\":true}"),
            std::string::npos);
}

TEST(ScriptModal, AScriptActionEarnsExecuteAnotherDefaultClick) {
  // The answers stay for the message boxes that the clicks bring.
  UiHost host("click 1002\nanswer yes\nanswer ok\nset 101 x\n");
  TestDlg dlg(host);
  EXPECT_EQ(dlg.DoModal(), 1003);
  // Script click, then (answer next, not a dialog action) the default click,
  // whose box takes the second answer; the set comes next, then 1002 again.
  EXPECT_EQ(dlg.commands, (std::vector<int>{1002, 1002, 1002, 1003}));
  EXPECT_EQ(dlg.lastAnswer, IDYES);
  // All four script lines are used up.
  EXPECT_EQ(host.ui->PendingActions(), 0u);
}

TEST(ScriptModal, AnExplicitNoIsFinal) {
  struct Case {
    const char* script;
    std::vector<int> commands;
    std::size_t pending;
  } cases[] = {
      // No default execute after the no: it would ask again and take yes.
      {"click 1002\nanswer no\n", {1002, 1003}, 0},
      // A no that the default execute's box took: cancel comes next as usual.
      {"answer no\n", {1002, 1003}, 0},
      // A dialog action after the no earns execute its default click again.
      {"click 1002\nanswer no\nset 101 x\n", {1002, 1002, 1003}, 0},
  };
  // Each script runs on its own host and dialog; none leaves the loop stuck, because cancel still
  // follows.
  for (const Case& c : cases) {
    UiHost host(c.script);
    TestDlg dlg(host);
    EXPECT_EQ(dlg.DoModal(), 1003) << c.script;
    EXPECT_EQ(dlg.commands, c.commands) << c.script;
    EXPECT_EQ(host.ui->PendingActions(), c.pending) << c.script;
    EXPECT_FALSE(host.ui->Stuck());
  }
}

// The lines of a stream written so far.
std::string Drain(std::FILE* f) {
  // Flushing first brings buffered writes into the file, and rewind reads it from the start.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

TEST(ScriptModal, IgnoredLinesAreReportedAndTheRunGoesOn) {
  std::FILE* warn = std::tmpfile();
  ASSERT_NE(warn, nullptr);
  {
    // One warning per line: a set on a label, a set on the disabled 101, two sets on 100 cut at
    // its 3-byte limit, an unknown id and a click on the disabled 101. Focus and Esc then end the
    // dialog, leaving the answer and file lines unused.
    UiHost host(U8(u8"set 10 label\nset 101 off\nset 100 1234\nset 100 ab漢\nset 999 x\n"
                   u8"click 101\nfocus 1003\nkey Esc\nanswer ok\nfile C:\\a.xml\n"),
                warn);
    TestDlg dlg(host);
    dlg.EnableDlgItem(101, false);
    dlg.LimitText(100, 3);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetDlgItemText(100), "ab");  // the last set; a character is never split
    EXPECT_EQ(dlg.GetDlgItemText(101), "");
    // WarnUnused reports every action never taken, while the host is still alive.
    host.ui->Driver().WarnUnused();
  }
  EXPECT_EQ(Drain(warn),
            "answer script line 1: control 10 is not an edit; set ignored\n"
            "answer script line 2: control 101 is disabled; set ignored\n"
            "answer script line 3: text cut to the 3-byte limit of control 100: \"123\"\n"
            "answer script line 4: text cut to the 3-byte limit of control 100: \"ab\"\n"
            "answer script line 5: dialog 130 has no control 999; ignored\n"
            "answer script line 6: control 101 is disabled; click ignored\n"
            "answer script line 9: never used: answer ok\n"
            "answer script line 10: never used: file C:\\a.xml\n");
  std::fclose(warn);
}

TEST(ScriptModal, ADialogThatCannotBeEndedIsStuck) {
  UiHost host;
  TestDlg dlg(host);
  // With cancel disabled the default cancel click is refused, so the loop has no way out: it marks
  // itself stuck and still ends with 1003 and a dialog-end line.
  dlg.cancelEnabled = false;
  EXPECT_EQ(dlg.DoModal(), 1003);
  EXPECT_TRUE(host.ui->Stuck());
  EXPECT_EQ(dlg.commands, std::vector<int>{1002});
  EXPECT_EQ(host.journal.lines.back(), "{\"ev\":\"dialog-end\",\"id\":130,\"result\":1003}");
}

TEST(ScriptModal, InitialisationThatEndsTheDialogWaitsForNothing) {
  UiHost host("click 1002\n");
  TestDlg dlg(host);
  // refuse makes the initialisation end the dialog, so no wait is journaled and the click is never
  // taken.
  dlg.refuse = true;
  EXPECT_EQ(dlg.DoModal(), 1003);
  EXPECT_EQ(host.journal.Events(), (std::vector<std::string>{"dialog-open", "dialog-end"}));
  EXPECT_EQ(host.ui->PendingActions(), 1u);
}

TEST(ScriptModal, KeysAndFocusGoThroughTheDialogRules) {
  // focus 1001 and then Enter click that button; Shift+Tab from 1001 lands on 101, where the focus
  // stands when Esc sends IDCANCEL.
  UiHost host("focus 1001\nkey Enter\nkey Shift+Tab\nkey Esc\n");
  TestDlg dlg(host);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.commands, (std::vector<int>{1001, IDCANCEL}));
  EXPECT_EQ(dlg.focusAtCommand, (std::vector<int>{1001, 101}));
}

}  // namespace
}  // namespace uitest
