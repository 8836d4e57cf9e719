/*
 * Builds one toolkit dialog from a Dialog model's template and keeps it in step with that model.
 * Geometry in dialog units becomes pixels through base units measured in the template font, and
 * widgets_ holds one widget per model control, in the same order. Widget events go into the
 * model's User* calls, followed by fe_.Acted(). Model changes come back through MarkControl, which
 * sets dirty flags, and Sync then copies only the marked parts onto the widgets. While Sync or the
 * first focus placement runs, syncing_ turns Accepting() false, so events the toolkit raises for
 * programmatic changes never reach the model as user input.
 */
#include "ui/wx/dialog_window.h"

#include <wx/wx.h>

#include <cctype>
#include <cstdio>

#include "host/journal.h"
#include "ui/wx/text.h"
#include "ui/wx/toolkit.h"
#include "ui/wx/wx_frontend.h"

namespace platform::gui {

namespace {

// The template's font: the face it names, which the shipped fontconfig rules
// serve with a metric-compatible Japanese Gothic font.
wxFont TemplateFont(const DialogTemplate& t) {
  // A point size of 0 or less becomes 9, and a null or empty face name falls back to "MS PGothic".
  const int points = t.pointSize > 0 ? t.pointSize : 9;
  wxFont font(wxFontInfo(points).FaceName(Wx(t.font && *t.font ? t.font : "MS PGothic")));
  return font;
}

BaseUnits MeasureBaseUnits(wxWindow* window, const wxFont& font) {
  int width = 0, height = 0;
  // The extent of the 52 Latin letters in the template font is what BaseUnitsOf turns into the
  // base units behind every dialog-unit conversion.
  window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height,
                        nullptr, nullptr, &font);
  return BaseUnitsOf(width, height);
}

long FrameStyle(const DialogTemplate& t, bool modeless) {
  // Every frame has a caption; the close box comes only with WS_SYSMENU, and modeless windows stay
  // on top.
  long style = wxCAPTION;
  if (t.style & WS_SYSMENU) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if (modeless) style |= wxSTAY_ON_TOP;
  return style;
}

}  // namespace

DialogWindow::DialogWindow(WxFrontEnd& fe, Dialog& model, bool modeless)
    : wxDialog(nullptr, wxID_ANY, Wx(model.GetWindowText()), wxDefaultPosition, wxDefaultSize,
               FrameStyle(model.Template(), modeless)),
      fe_(fe),
      model_(model),
      modeless_(modeless),
      font_(TemplateFont(model.Template())) {
  SetFont(font_);
  SetIcons(ProgramIcons());
  // Measured before Build, which converts every control rectangle and the client size with base_.
  base_ = MeasureBaseUnits(this, font_);
  Build();
  // The char hook sees keys for the whole dialog before the focused widget does; KeyDown skips the
  // event for keys it does not handle.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    KeyDown(e.GetKeyCode(), e.ShiftDown(), e.ControlDown(), e.AltDown(), &e);
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // The window goes only when the dialog ends; closing it is a cancel.
    if (e.CanVeto()) e.Veto();
    // Modeless windows, and windows not accepting input, just refuse to close; otherwise the close
    // reaches the model as a user cancel.
    if (modeless_ || !Accepting()) return;
    model_.UserClose();
    Acted();
  });
}

bool DialogWindow::Accepting() const { return !syncing_ && fe_.Accepting(); }
void DialogWindow::Acted() { fe_.Acted(); }

// Linear search of the model's controls; returns -1 for an id no control has, and the first match
// if ids repeat.
int DialogWindow::IndexOf(int id) const {
  const auto& controls = model_.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].tmpl->id == id) return static_cast<int>(i);
  }
  return -1;
}

wxWindow* DialogWindow::Widget(int id) const {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : widgets_[static_cast<std::size_t>(i)];
}

void DialogWindow::Build() {
  const DialogTemplate& t = model_.Template();
  SetClientSize(HorizontalPixels(t.cx, base_), VerticalPixels(t.cy, base_));
  // The first radio button opens a group, and so does any control with WS_GROUP; after each radio
  // button the flag drops, so the radios that follow join its group.
  bool groupStarted = true;  // the next radio button opens a group
  for (const ControlState& c : model_.Controls()) {
    const ControlTemplate& ct = *c.tmpl;
    const PixelRect r = DialogUnitsToPixels(ct.x, ct.y, ct.cx, ct.cy, base_);
    const wxPoint pos(r.x, r.y);
    const wxSize size(r.cx, r.cy);
    // Ids of 0 or less get wxID_ANY, while the handlers keep the template id in cid.
    const int id = ct.id > 0 ? ct.id : wxID_ANY;
    wxWindow* w = nullptr;
    if (ct.style & WS_GROUP) groupStarted = true;
    switch (ct.kind) {
      case ControlKind::Static: {
        long style = wxST_NO_AUTORESIZE;
        style |= (ct.style & SS_RIGHT) ? wxALIGN_RIGHT : wxALIGN_LEFT;
        w = new wxStaticText(this, id, Wx(c.text), pos, size, style);
        break;
      }
      case ControlKind::Edit: {
        long style = wxTE_PROCESS_ENTER;
        if (ct.style & ES_RIGHT) style |= wxTE_RIGHT;
        style |= (ct.style & WS_BORDER) ? wxBORDER_SUNKEN : wxBORDER_NONE;
        auto* edit = new wxTextCtrl(this, id, Wx(c.text), pos, size, style);
        const int cid = ct.id;
        edit->Bind(wxEVT_TEXT, [this, cid](wxCommandEvent&) { TextEdited(cid, nullptr); });
        // A key refused by the edit never reaches the widget, which would
        // otherwise drop its selection before it learns the character is
        // not taken.
        edit->Bind(wxEVT_KEY_DOWN, [this, cid](wxKeyEvent& e) {
          const wxChar ch = e.GetUnicodeKey();
          // Only plain characters (no Ctrl or Alt) are checked. A refused one beeps and is not
          // skipped, so the widget never inserts it.
          if (ch != WXK_NONE && !e.ControlDown() && !e.AltDown() &&
              !model_.AcceptsChar(cid, static_cast<char32_t>(ch))) {
            wxBell();
            return;
          }
          e.Skip();
        });
        w = edit;
        break;
      }
      case ControlKind::PushButton: {
        auto* button = new wxButton(this, id, Wx(c.text), pos, size);
        const int cid = ct.id;
        button->Bind(wxEVT_BUTTON, [this, cid](wxCommandEvent&) { Clicked(cid); });
        w = button;
        break;
      }
      case ControlKind::RadioButton: {
        auto* radio =
            new wxRadioButton(this, id, Wx(c.text), pos, size, groupStarted ? wxRB_GROUP : 0);
        groupStarted = false;
        const int cid = ct.id;
        radio->Bind(wxEVT_RADIOBUTTON, [this, cid](wxCommandEvent&) { Clicked(cid); });
        w = radio;
        break;
      }
      case ControlKind::GroupBox:
        w = new wxStaticBox(this, id, Wx(c.text), pos, size);
        break;
      case ControlKind::Progress: {
        // The gauge counts from zero: with rangeLow 10 and rangeHigh 110 the range is 100, and
        // ApplyControl shows pos 35 as 25.
        auto* gauge = new wxGauge(this, id, c.rangeHigh - c.rangeLow, pos, size,
                                  wxGA_HORIZONTAL | wxGA_SMOOTH);
        FillCellHeight(gauge, r.cy);
        w = gauge;
        break;
      }
    }
    w->SetFont(font_);
    w->Enable(c.enabled);
    // Only controls that take focus report it; Skip lets the toolkit finish moving the focus.
    if (ct.kind == ControlKind::Edit || ct.kind == ControlKind::PushButton ||
        ct.kind == ControlKind::RadioButton) {
      const int cid = ct.id;
      w->Bind(wxEVT_SET_FOCUS, [this, cid](wxFocusEvent& e) {
        FocusGained(cid);
        e.Skip();
      });
    }
    widgets_.push_back(w);
  }
  // Every control starts marked, so the first Sync copies the whole model.
  dirty_.assign(widgets_.size(), 1);
  anyDirty_ = true;
}

void DialogWindow::MarkControl(int id, DialogChange what) {
  // Caption and Visible concern only the window. Focus also marks its control so an edit's
  // selection is reapplied, and other changes mark each control with the given id.
  switch (what) {
    case DialogChange::Caption:
      captionDirty_ = true;
      return;
    case DialogChange::Visible:
      visibleDirty_ = true;
      return;
    case DialogChange::Focus:
      focusDirty_ = true;
      break;
    default:
      break;
  }
  const auto& controls = model_.Controls();
  for (std::size_t i = 0; i < controls.size() && i < dirty_.size(); ++i) {
    if (controls[i].tmpl->id == id) {
      dirty_[i] = 1;
      anyDirty_ = true;
    }
  }
}

void DialogWindow::ApplyControl(std::size_t index) {
  const ControlState& c = model_.Controls()[index];
  wxWindow* w = widgets_[index];
  // Each property is compared before it is set, so widgets that are already up to date get no
  // calls and raise no events.
  if (w->IsEnabled() != c.enabled) w->Enable(c.enabled);
  switch (c.tmpl->kind) {
    case ControlKind::Edit: {
      auto* edit = static_cast<wxTextCtrl*>(w);
      const wxString text = Wx(c.text);
      // ChangeValue, unlike SetValue, sends no text event, so the update does not loop back into
      // TextEdited.
      if (edit->GetValue() != text) edit->ChangeValue(text);
      // CharIndex turns the model's positions within its text into the widget's character
      // positions.
      const long from = CharIndex(c.text, c.selStart), to = CharIndex(c.text, c.selEnd);
      long curFrom = 0, curTo = 0;
      edit->GetSelection(&curFrom, &curTo);
      if (curFrom != from || curTo != to) edit->SetSelection(from, to);
      break;
    }
    case ControlKind::RadioButton: {
      auto* radio = static_cast<wxRadioButton*>(w);
      // Only a checked state is pushed; the toolkit's radio group clears the other buttons of the
      // group.
      if (c.checked && !radio->GetValue()) radio->SetValue(true);
      if (radio->GetLabel() != Wx(c.text)) radio->SetLabel(Wx(c.text));
      break;
    }
    case ControlKind::Progress: {
      auto* gauge = static_cast<wxGauge*>(w);
      const int range = c.rangeHigh - c.rangeLow;
      if (gauge->GetRange() != range) gauge->SetRange(range);
      const int value = c.pos - c.rangeLow;
      if (gauge->GetValue() != value) gauge->SetValue(value);
      break;
    }
    // Static texts, push buttons and group boxes only carry a label.
    default: {
      const wxString text = Wx(c.text);
      if (w->GetLabel() != text) w->SetLabel(text);
      break;
    }
  }
}

void DialogWindow::Sync() {
  syncing_ = true;
  if (captionDirty_) {
    const wxString caption = Wx(model_.GetWindowText());
    if (GetTitle() != caption) SetTitle(caption);
    captionDirty_ = false;
  }
  if (anyDirty_) {
    // Focus is placed after the controls are updated, and visibility last; every dirty flag is
    // cleared whether or not its control was applied.
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
      if (dirty_[i]) ApplyControl(i);
      dirty_[i] = 0;
    }
    anyDirty_ = false;
  }
  if (focusDirty_) {
    focusDirty_ = false;
    PlaceFocus();
  }
  if (visibleDirty_) {
    visibleDirty_ = false;
    if (IsShown() != model_.IsVisible()) Show(model_.IsVisible());
  }
  syncing_ = false;
}

void DialogWindow::PlaceFocus() {
  const int id = model_.GetFocus();
  wxWindow* w = Widget(id);
  // A focus id that names no widget leaves the toolkit's focus as it is.
  if (!w) return;
  if (wxWindow::FindFocus() != w) w->SetFocus();
  // The edit shows the selection the model gave it, whatever the toolkit
  // did with it while taking the focus.
  const int i = IndexOf(id);
  if (model_.Controls()[static_cast<std::size_t>(i)].tmpl->kind == ControlKind::Edit) {
    ApplyControl(static_cast<std::size_t>(i));
  }
}

void DialogWindow::ShowFirst() {
  Sync();
  Show();
  KeepMnemonicsVisible(this);
  // The focus is in place before the window can take a key.
  syncing_ = true;
  PlaceFocus();
  syncing_ = false;
}

void DialogWindow::TextEdited(int id, const std::string* intendedCp932) {
  if (!Accepting()) return;
  auto* edit = wxDynamicCast(Widget(id), wxTextCtrl);
  if (!edit) return;
  const wxString value = edit->GetValue();
  std::optional<std::string> cp932;
  // The script's own bytes, when the widget shows exactly them: no round
  // trip through Unicode may change which of two equal CP932 codes it meant.
  if (intendedCp932 && Wx(*intendedCp932) == value) {
    cp932 = *intendedCp932;
  } else {
    // Cp932Of gives nullopt for text with no CP932 form; the model then keeps its text, and the
    // mark below puts it back in the widget.
    cp932 = Cp932Of(value);
  }
  if (cp932) {
    model_.UserSetText(id, *cp932);
  }
  // What the model kept (cut to the limit, or unchanged for a character
  // without a CP932 form) is what the edit shows.
  MarkControl(id, DialogChange::Text);
  Acted();
}

void DialogWindow::Clicked(int id) {
  if (!Accepting()) return;
  model_.UserClick(id);
  MarkControl(id, DialogChange::Checked);
  Acted();
}

void DialogWindow::FocusGained(int id) {
  // A focus event on the control the model already has focused is ignored, so it counts as no
  // action.
  if (!Accepting() || model_.GetFocus() == id) return;
  model_.UserFocus(id);
  focusDirty_ = true;
  Acted();
}

void DialogWindow::KeyDown(int keyCode, bool shift, bool ctrl, bool alt, wxKeyEvent* event) {
  // Keys on modeless windows, or while input is not accepted, pass on to the toolkit untouched.
  if (!Accepting() || modeless_) {
    if (event) event->Skip();
    return;
  }
  unsigned mods = 0;
  if (shift) mods |= kModShift;
  if (ctrl) mods |= kModCtrl;
  if (alt) mods |= kModAlt;
  Key key;
  switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      key = Key::Enter;
      break;
    case WXK_F12:
      key = Key::F12;
      break;
    case WXK_ESCAPE:
      key = Key::Esc;
      break;
    case WXK_TAB:
      key = Key::Tab;
      break;
    default:
      // Alt with a letter or digit and no Ctrl is a mnemonic; the keyCode < 128 test keeps isalnum
      // within the range it accepts.
      if (alt && !ctrl && keyCode < 128 && std::isalnum(keyCode)) {
        model_.UserMnemonic(static_cast<char>(keyCode));
        focusDirty_ = true;
        Acted();
        return;
      }
      if (event) event->Skip();
      return;
  }
  // The event is not skipped, so the toolkit does not also act on Enter, Tab, Esc or F12; the
  // focus is marked because a key may move it.
  model_.UserKey(key, mods);
  focusDirty_ = true;
  Acted();
}

void DialogWindow::DumpLayout(const std::string& hostPath) {
  std::vector<wxString> texts{Wx(model_.GetWindowText())};
  for (const ControlState& c : model_.Controls()) texts.push_back(Wx(c.text));
  int unknown = 0;
  // The family actually used to draw every caption and control text, with the count of glyphs the
  // font lacks written to unknown.
  const std::string family = LoadedFamily(font_, texts, &unknown);
  std::string line = "{\"dialog\":" + std::to_string(model_.TemplateId()) +
                     ",\"face\":" + JsonString(model_.Template().font) + ",\"font\":\"" + family +
                     "\",\"unknownGlyphs\":" + std::to_string(unknown) + ",\"base\":[" +
                     std::to_string(base_.cx) + "," + std::to_string(base_.cy) + "],\"client\":[" +
                     std::to_string(GetClientSize().x) + "," + std::to_string(GetClientSize().y) +
                     "],\"controls\":[";
  const auto& controls = model_.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // widgets_ is parallel to the model's controls, so index i names the same control in both.
    const wxRect r = widgets_[i]->GetRect();
    if (i) line += ",";
    line += "{\"id\":" + std::to_string(controls[i].tmpl->id) + ",\"rect\":[" +
            std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
            std::to_string(r.height) + "],\"fontFace\":\"" +
            Utf8Of(widgets_[i]->GetFont().GetFaceName()) + "\"}";
  }
  line += "]}\n";
  // One JSON line is appended per call; if the file cannot be opened, nothing is written.
  if (std::FILE* f = std::fopen(hostPath.c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

void DialogWindow::DumpEdits(const std::string& hostPath) {
  std::string line = "{\"dialog\":" + std::to_string(model_.TemplateId()) + ",\"edits\":[";
  bool first = true;
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    int area = 0, text = 0;
    // EditExtents rejects widgets that are not edits, so only edits are listed, and first keeps
    // the commas between entries.
    if (!EditExtents(widgets_[i], &area, &text)) continue;
    if (!first) line += ",";
    first = false;
    line += "{\"id\":" + std::to_string(model_.Controls()[i].tmpl->id) +
            ",\"text\":" + JsonString(model_.Controls()[i].text) +
            ",\"area\":" + std::to_string(area) + ",\"textWidth\":" + std::to_string(text) + "}";
  }
  line += "]}\n";
  if (std::FILE* f = std::fopen(hostPath.c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

}  // namespace platform::gui
