// One dialog's window: the controls of its template as widgets, mirroring
// the Dialog model from the changes the model reports and feeding the user's
// input back through the model's User* operations.
#pragma once
#include <wx/dialog.h>
#include <wx/font.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_units.h"

namespace platform::gui {

class WxFrontEnd;

class DialogWindow : public wxDialog {
 public:
  DialogWindow(WxFrontEnd& fe, Dialog& model, bool modeless);

  Dialog& Model() { return model_; }
  // Marks a control (index in the template) or the window itself (-1) to be
  // brought up to date with the model.
  void MarkControl(int id, DialogChange what);
  // Brings every marked part up to date.
  void Sync();
  // Shows the window the first time, up to date and with the focus where
  // the model has it.
  void ShowFirst();
  bool HasPending() const { return anyDirty_ || captionDirty_ || focusDirty_; }
  bool VisibleDirty() const { return visibleDirty_; }
  wxWindow* Widget(int id) const;
  void DumpLayout(const std::string& hostPath);
  // Appends each edit's room for its text and the width the text takes.
  void DumpEdits(const std::string& hostPath);

  // Input, as the widgets' handlers see it (also the script's way in).
  void TextEdited(int id, const std::string* intendedCp932);
  void Clicked(int id);
  void FocusGained(int id);
  void KeyDown(int keyCode, bool shift, bool ctrl, bool alt, wxKeyEvent* event);

  long long lastPaintMs = -1000;

 private:
  void Build();
  void ApplyControl(std::size_t index);
  void PlaceFocus();
  int IndexOf(int id) const;
  bool Accepting() const;
  void Acted();

  WxFrontEnd& fe_;
  Dialog& model_;
  bool modeless_;
  wxFont font_;
  BaseUnits base_;
  std::vector<wxWindow*> widgets_;  // parallel to the model's controls
  std::vector<char> dirty_;         // per control: the widget lags its model
  bool anyDirty_ = false;
  bool captionDirty_ = true;
  bool focusDirty_ = false;
  bool visibleDirty_ = false;
  bool syncing_ = false;
};

}  // namespace platform::gui
