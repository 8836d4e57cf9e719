/*
 * Builds a modal message box from a Windows-style type code: the low four bits choose OK or Yes/No
 * buttons and the next four choose an icon. Each button ends the modal loop with its own ID. A
 * Yes/No box has no close box or system menu, ignores Escape and vetoes closing, so it answers
 * only through its buttons or the Y and N keys. An OK box returns IDOK on Escape or close.
 */
#include "ui/wx/message_box_window.h"

#include <wx/artprov.h>
#include <wx/wx.h>

#include "ui/styles.h"
#include "ui/wx/text.h"
#include "ui/wx/toolkit.h"

namespace platform::gui {

MessageBoxWindow::MessageBoxWindow(wxWindow* parent, const std::string& caption,
                                   const std::string& text, unsigned type, const wxFont& font)
    : wxDialog(parent, wxID_ANY, Wx(caption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | ((type & 0x0Fu) == MB_YESNO ? 0 : (wxSYSTEM_MENU | wxCLOSE_BOX))),
      yesNo_((type & 0x0Fu) == MB_YESNO) {
  SetFont(font);
  SetIcons(ProgramIcons());
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  // An empty ID means no icon: icon bits matching none of the three cases, or no icon bits at all,
  // leave the row holding only the text.
  wxArtID icon;
  switch (type & 0xF0u) {
    case MB_ICONEXCLAMATION:
      icon = wxART_WARNING;
      break;
    case MB_ICONQUESTION:
      icon = wxART_QUESTION;
      break;
    case MB_ICONINFORMATION:
      icon = wxART_INFORMATION;
      break;
    default:
      break;
  }
  if (!icon.empty()) {
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)),
             0, wxALL, 10);
  }
  auto* label = new wxStaticText(this, wxID_ANY, wxEmptyString);
  label->SetFont(font);
  // WxLines first turns CR LF and lone CR into the newlines the label breaks on.
  label->SetLabelText(WxLines(text));  // '&' is shown, never a mnemonic
  top->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto add = [&](int id, const char* label) {
    auto* b = new wxButton(this, id, Wx(label));
    b->SetFont(font);
    // ShowModal returns the ID the button was created with, so the caller reads the answer as
    // IDYES, IDNO or IDOK.
    b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
    buttons->Add(b, 0, wxALL, 5);
  };
  if (yesNo_) {
    add(IDYES, "はい(&Y)");
    add(IDNO, "いいえ(&N)");
  } else {
    add(IDOK, "OK");
  }
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(top, 1, wxEXPAND);
  all->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 5);
  SetSizerAndFit(all);
  CentreOnParent();
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    if (e.IsShown()) KeepMnemonicsVisible(this);
    e.Skip();
  });
  SetEscapeId(yesNo_ ? wxID_NONE : IDOK);
  // As in the system's dialogs, a button's underlined letter alone presses
  // it where no control takes typed text: Y and N answer a Yes/No box.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // Y or N with Ctrl or Alt held goes on to normal handling. In an OK box every key does.
    if (yesNo_ && !e.ControlDown() && !e.AltDown() && (key == 'Y' || key == 'N')) {
      EndModal(key == 'Y' ? IDYES : IDNO);
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // A Yes/No box has no way out but its two buttons.
    if (yesNo_) {
      if (e.CanVeto()) e.Veto();
      return;
    }
    EndModal(IDOK);
  });
}

}  // namespace platform::gui
