// The window front end: the dialogs of the templates as real windows, the
// message boxes and the save-as dialog, on wxWidgets (GTK). The Dialog model
// keeps every rule; each window mirrors its model. When an answer script
// drives, its actions are applied to the widgets and reach the model through
// the same event handlers a person's input goes through.
#pragma once
#include <wx/evtloop.h>

#include <map>
#include <optional>
#include <string>

#include "ui/dialog.h"
#include "ui/frontend.h"
#include "ui/gui_module.h"
#include "ui/script_frontend.h"

class wxWindow;
class wxFileDialog;

namespace platform::gui {

class DialogWindow;

class WxFrontEnd : public FrontEnd, public DialogListener {
 public:
  explicit WxFrontEnd(const GuiArgs& args);
  // The windows go with the toolkit, which is shut down with the front end.
  ~WxFrontEnd() override;

  int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                 unsigned type) override;
  std::optional<std::string> SaveFileDialog(const FileDialogArgs& args) override;
  void OpenModal(Dialog& dialog) override;
  bool NextUserAction(Dialog& dialog) override;
  void CloseModal(Dialog& dialog) override;
  void CreateModeless(Dialog& dialog) override;
  void Repaint(Dialog& dialog) override;
  void Destroy(Dialog& dialog) override;
  void DialogChanged(Dialog& dialog, int id, DialogChange what) override;

  // True while input may reach the models: always when a person drives;
  // only while the script's action is being applied when a script drives, so
  // that stray window-system events never become input.
  bool Accepting() const { return !args_.script || applying_; }
  // A handler fed one user action into a model.
  void Acted();
  void SyncAll();

 private:
  class NotApplying;
  DialogWindow* WindowOf(HWND hwnd) const;
  DialogWindow* WindowOf(const Dialog& dialog) const { return WindowOf(dialog.GetSafeHwnd()); }
  DialogWindow* Make(Dialog& dialog, bool modeless);
  void Drop(Dialog& dialog);
  void ApplyScripted(DialogWindow& window, const ScriptAction& a);
  void Pump();
  // The program's icon on a system dialog, and its texts in the layout dump.
  void Prepare(wxFileDialog& dlg);
  void Message(wxWindow* parent, const std::string& caption, const std::string& text);

  GuiArgs args_;
  std::map<HWND, DialogWindow*> windows_;
  std::string dumpPath_;
  wxGUIEventLoop* loop_ = nullptr;
  bool acted_ = false;
  bool applying_ = false;
};

}  // namespace platform::gui
