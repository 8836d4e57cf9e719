// The answer script (see README "Answer script"): its parser, the rules by
// which its lines and the default answers and clicks reach the dialogs
// (ScriptDriver, shared by every front end a script drives), and the
// front end that runs without windows.
#pragma once
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/journal.h"
#include "ui/frontend.h"

namespace platform {

struct ScriptAction {
  enum class Kind { Set, Click, Key, Focus, Answer, File } kind;
  int line = 0;      // 1-based line in the script; 0 for a default click
  int id = 0;        // Set, Click, Focus
  std::string text;  // Set: CP932 text; File: CP932 path; Answer: ok/yes/no; Key: name
  Key key = Key::Enter;
  unsigned mods = 0;
  bool cancel = false;  // File: "file cancel"
  std::string source;   // the line as written (UTF-8), for warnings
};

// Parses a script; nullopt with a message naming the line on a malformed one.
// Lines end in LF, CR LF or a lone CR.
std::optional<std::vector<ScriptAction>> ParseScript(const std::string& utf8, std::string* error);

// Hands out the script's lines as the dialogs and message boxes ask for
// them, with the defaults where the script says nothing. Lines it has to
// ignore are reported to `warn` (stderr in the programs) when not null.
class ScriptDriver {
 public:
  ScriptDriver(std::vector<ScriptAction> actions, std::FILE* warn);

  // The answer to a message box of `type` (IDOK, IDYES or IDNO).
  int Answer(unsigned type);
  // The outcome of a save-as dialog: the chosen path, nullopt for cancel.
  std::optional<std::string> File();
  // A modal dialog begins to wait for the user.
  void BeginDialog();
  // The waiting dialog's next action: the script's next line when it is a
  // dialog action, else a default click (execute, then cancel). nullopt when
  // neither default ended the dialog: the script is stuck.
  std::optional<ScriptAction> NextDialogAction(const Dialog& dialog);

  bool Stuck() const { return stuck_; }
  std::size_t PendingActions() const { return actions_.size(); }
  // Reports the lines never used (called at the end of the run).
  void WarnUnused();

 private:
  void WarnIgnored(const Dialog& dialog, const ScriptAction& a);
  std::deque<ScriptAction> actions_;
  std::FILE* warn_;
  int defaultClicks_ = 0;   // since the last dialog action taken from the script
  bool lastWasNo_ = false;  // the last line taken was "answer no"
  bool stuck_ = false;
};

// Applies one dialog action to the dialog model, as the user's input.
void ApplyToDialog(Dialog& dialog, const ScriptAction& a);

class ScriptFrontEnd : public FrontEnd {
 public:
  // Message boxes are also printed to `echo` (stderr in the programs) in UTF-8
  // when it is not null; ignored lines are reported there too.
  ScriptFrontEnd(std::vector<ScriptAction> actions, Journal& journal, std::FILE* echo);
  // Driven by a driver the caller keeps.
  ScriptFrontEnd(ScriptDriver& driver, Journal& journal, std::FILE* echo);

  int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                 unsigned type) override;
  std::optional<std::string> SaveFileDialog(const FileDialogArgs& args) override;
  void OpenModal(Dialog& dialog) override;
  bool NextUserAction(Dialog& dialog) override;
  void CloseModal(Dialog& dialog) override;
  void CreateModeless(Dialog& dialog) override;
  void Repaint(Dialog& dialog) override;
  void Destroy(Dialog& dialog) override;

  // True when a dialog could not be ended by the script's default clicks
  // (the run is then stopped as a host-layer error).
  bool Stuck() const { return driver_.Stuck(); }
  // Actions not taken (yet): left over at the end of a run, they were never used.
  std::size_t PendingActions() const { return driver_.PendingActions(); }
  ScriptDriver& Driver() { return driver_; }

 private:
  std::unique_ptr<ScriptDriver> own_;
  ScriptDriver& driver_;
  Journal& journal_;
  std::FILE* echo_;
};

// The echo of a message box on stderr: "[caption] text" and "  -> answer".
void EchoMessageBox(std::FILE* out, const std::string& caption, const std::string& text,
                    int answer);

// The control a waiting dialog is clicked on when the script has no dialog
// action for it, and the one it falls back to.
inline constexpr int kScriptExecuteId = 1002;
inline constexpr int kScriptCancelId = 1003;

}  // namespace platform
