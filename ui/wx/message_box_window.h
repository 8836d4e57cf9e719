// A message box: caption, text, icon and OK or はい/いいえ, modal to its owner.
#pragma once
#include <wx/dialog.h>
#include <wx/font.h>

#include <string>

namespace platform::gui {

class MessageBoxWindow : public wxDialog {
 public:
  MessageBoxWindow(wxWindow* parent, const std::string& caption, const std::string& text,
                   unsigned type, const wxFont& font);

 private:
  bool yesNo_;
};

}  // namespace platform::gui
