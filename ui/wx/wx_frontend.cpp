#include "ui/wx/wx_frontend.h"

#include <time.h>
#include <wx/filedlg.h>
#include <wx/wx.h>

#include <cstdlib>

#include "host/cp932.h"
#include "host/journal.h"
#include "ui/wx/dialog_window.h"
#include "ui/wx/message_box_window.h"
#include "ui/wx/text.h"
#include "ui/wx/toolkit.h"

namespace platform::gui {

WxFrontEnd::WxFrontEnd(const GuiArgs& args) : args_(args) {
  if (const char* dump = std::getenv("STMTLINK_GUI_DUMP")) dumpPath_ = dump;
}

WxFrontEnd::~WxFrontEnd() {
  for (auto& [hwnd, window] : windows_) window->Destroy();
  windows_.clear();
  wxEntryCleanup();
}

DialogWindow* WxFrontEnd::WindowOf(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second;
}

DialogWindow* WxFrontEnd::Make(Dialog& dialog, bool modeless) {
  auto* window = new DialogWindow(*this, dialog, modeless);
  windows_[dialog.GetSafeHwnd()] = window;
  dialog.SetListener(this);
  if (!dumpPath_.empty()) window->DumpLayout(dumpPath_);
  return window;
}

void WxFrontEnd::Drop(Dialog& dialog) {
  dialog.SetListener(nullptr);
  auto it = windows_.find(dialog.GetSafeHwnd());
  if (it == windows_.end()) return;
  it->second->Destroy();
  windows_.erase(it);
  Pump();
}

void WxFrontEnd::DialogChanged(Dialog& dialog, int id, DialogChange what) {
  if (DialogWindow* w = WindowOf(dialog)) w->MarkControl(id, what);
}

void WxFrontEnd::SyncAll() {
  for (auto& [hwnd, window] : windows_) window->Sync();
}

void WxFrontEnd::Acted() {
  acted_ = true;
  SyncAll();
  if (loop_ && loop_->IsRunning()) loop_->ScheduleExit();
}

// While a script's action is applied, the boxes it brings up and the
// toolkit's own settling are no input of the script's.
class WxFrontEnd::NotApplying {
 public:
  explicit NotApplying(bool& applying) : applying_(applying), saved_(applying) { applying = false; }
  ~NotApplying() { applying_ = saved_; }

 private:
  bool& applying_;
  bool saved_;
};

void WxFrontEnd::Pump() {
  // Lets the windows paint and the toolkit settle. Input that arrives
  // meanwhile reaches the handlers, which take it only from a person.
  NotApplying guard(applying_);
  if (wxTheApp) wxTheApp->Yield(true);
}

void WxFrontEnd::OpenModal(Dialog& dialog) {
  if (args_.script) args_.script->BeginDialog();
  // The window shows at the first wait for the user, as the original's
  // dialog appears after its initialisation: a key typed at once then meets
  // the controls' text and the initial focus, never a window still filling.
  DialogWindow* window = Make(dialog, false);
  window->Centre();
}

bool WxFrontEnd::NextUserAction(Dialog& dialog) {
  DialogWindow* window = WindowOf(dialog);
  if (!window) return false;
  if (!window->IsShown()) {
    window->ShowFirst();
  }
  window->Sync();
  if (!dumpPath_.empty()) window->DumpEdits(dumpPath_);
  if (args_.script) {
    Pump();
    std::optional<ScriptAction> a = args_.script->NextDialogAction(dialog);
    if (!a) {
      dialog.EndDialog(kScriptCancelId);
      return true;
    }
    ApplyScripted(*window, *a);
    SyncAll();
    return true;
  }
  // A person: run the windows until one action reached the model.
  acted_ = false;
  wxGUIEventLoop loop;
  wxGUIEventLoop* outer = loop_;
  loop_ = &loop;
  while (!acted_ && windows_.count(dialog.GetSafeHwnd())) loop.Run();
  loop_ = outer;
  return true;
}

void WxFrontEnd::ApplyScripted(DialogWindow& window, const ScriptAction& a) {
  applying_ = true;
  const ControlState* c = nullptr;
  for (const ControlState& s : window.Model().Controls()) {
    if (s.tmpl->id == a.id) c = &s;
  }
  wxWindow* w = window.Widget(a.id);
  switch (a.kind) {
    case ScriptAction::Kind::Set:
      // Typing reaches only an enabled edit.
      if (c && c->enabled && c->tmpl->kind == ControlKind::Edit) {
        static_cast<wxTextCtrl*>(w)->ChangeValue(Wx(a.text));
        window.TextEdited(a.id, &a.text);
      }
      break;
    case ScriptAction::Kind::Click:
      if (c && c->enabled) {
        const bool radio = c->tmpl->kind == ControlKind::RadioButton;
        if (radio || c->tmpl->kind == ControlKind::PushButton) {
          wxCommandEvent click(radio ? wxEVT_RADIOBUTTON : wxEVT_BUTTON, a.id);
          click.SetEventObject(w);
          if (radio) click.SetInt(1);
          w->ProcessWindowEvent(click);
        }
      }
      break;
    case ScriptAction::Kind::Focus:
      window.FocusGained(a.id);
      break;
    case ScriptAction::Kind::Key: {
      static constexpr int kCodes[] = {WXK_RETURN, WXK_F12, WXK_ESCAPE, WXK_TAB};
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = kCodes[static_cast<int>(a.key)];
      key.SetShiftDown((a.mods & kModShift) != 0);
      key.SetControlDown((a.mods & kModCtrl) != 0);
      key.SetAltDown((a.mods & kModAlt) != 0);
      wxWindow* focused = window.Widget(window.Model().GetFocus());
      key.SetEventObject(focused ? focused : &window);
      window.ProcessWindowEvent(key);
      break;
    }
    default:
      break;
  }
  applying_ = false;
}

void WxFrontEnd::CloseModal(Dialog& dialog) { Drop(dialog); }

void WxFrontEnd::CreateModeless(Dialog& dialog) {
  DialogWindow* window = Make(dialog, true);
  window->Centre();
  window->Sync();
  window->Show(dialog.IsVisible());
  Pump();
}

void WxFrontEnd::Repaint(Dialog& dialog) {
  DialogWindow* window = WindowOf(dialog);
  if (!window || (!window->HasPending() && !window->VisibleDirty())) return;
  // The model counts every step; the screen shows the latest state at most
  // at the display's pace. The coarse clock is enough for that and costs
  // little on the hundreds of thousands of calls of a large run.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const long long now = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  if (!window->VisibleDirty() && now - window->lastPaintMs < 16) return;
  window->lastPaintMs = now;
  window->Sync();
  window->Update();
  Pump();
}

void WxFrontEnd::Destroy(Dialog& dialog) { Drop(dialog); }

void WxFrontEnd::Message(wxWindow* parent, const std::string& caption, const std::string& text) {
  wxFont font(wxFontInfo(9).FaceName(Wx("ＭＳ Ｐゴシック")));
  MessageBoxWindow box(parent, caption, text, MB_OK | MB_ICONEXCLAMATION, font);
  NotApplying guard(applying_);
  box.ShowModal();
}

int WxFrontEnd::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           unsigned type) {
  NotApplying guard(applying_);
  SyncAll();
  DialogWindow* parent = WindowOf(owner);
  wxFont font(wxFontInfo(9).FaceName(Wx("ＭＳ Ｐゴシック")));
  MessageBoxWindow box(parent, caption, text, type, font);
  if (args_.script) {
    const int answer = args_.script->Answer(type);
    box.CallAfter([&box, answer] { box.EndModal(answer); });
  }
  const int answer = box.ShowModal();
  if (args_.journal) args_.journal->MsgBox(owner, caption, text, type, answer);
  if (args_.script && args_.echo) EchoMessageBox(args_.echo, caption, text, answer);
  return answer;
}

namespace {
// JSON string literal (with quotes) of a UTF-8 text.
std::string JsonUtf8(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// "Xml Files (*.xml)|*.xml||" -> "Xml Files (*.xml)|*.xml"
wxString Wildcard(const std::string& filter) {
  std::string f = filter;
  while (!f.empty() && f.back() == '|') f.pop_back();
  return f.empty() ? wxString("*") : Wx(f);
}
}  // namespace

void WxFrontEnd::Prepare(wxFileDialog& dlg) {
  dlg.SetIcons(ProgramIcons());
  if (dumpPath_.empty()) return;
  // Once shown: the texts a person reads in the system's dialog.
  dlg.CallAfter([&dlg, path = dumpPath_] {
    std::string line = "{\"fileDialog\":" + JsonUtf8(Utf8Of(dlg.GetMessage())) + ",\"labels\":[";
    bool first = true;
    for (const std::string& label : LabelsOf(&dlg)) {
      if (!first) line += ",";
      first = false;
      line += JsonUtf8(label);
    }
    line += "]}\n";
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
      std::fputs(line.c_str(), f);
      std::fclose(f);
    }
  });
}

std::optional<std::string> WxFrontEnd::SaveFileDialog(const FileDialogArgs& args) {
  NotApplying guard(applying_);
  SyncAll();
  wxWindow* parent = WindowOf(args.parent);
  std::string folder = args_.toHost ? args_.toHost(args.folder).value_or("") : "";
  std::string file = Cp932ToUtf8(args.file);
  std::optional<std::string> result;
  if (args_.script) {
    result = args_.script->File();
    wxFileDialog dlg(parent, Wx(args.title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
                     Wildcard(args.filter), wxFD_SAVE);
    Prepare(dlg);
    if (result && args_.toHost) {
      if (std::optional<std::string> host = args_.toHost(*result)) {
        dlg.SetPath(wxString::FromUTF8(*host));
      }
    }
    const int code = result ? wxID_OK : wxID_CANCEL;
    dlg.CallAfter([&dlg, code] { dlg.EndModal(code); });
    dlg.ShowModal();
  } else {
    for (;;) {
      wxFileDialog dlg(parent, Wx(args.title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
                       Wildcard(args.filter), wxFD_SAVE);
      Prepare(dlg);
      if (dlg.ShowModal() != wxID_OK) break;
      std::string path = Utf8Of(dlg.GetPath());
      // The default extension, for a name typed without one.
      const std::size_t slash = path.rfind('/');
      if (!args.ext.empty() &&
          path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
        path += "." + Cp932ToUtf8(args.ext);
      }
      std::optional<std::string> windows = args_.toWindows ? args_.toWindows(path) : std::nullopt;
      if (windows) {
        result = *windows;
        break;
      }
      // A place no drive letter reaches cannot be handed to the system.
      Message(parent, args.title,
              "選択された場所は、どのドライブにも割り当てられていません。\n\n"
              "割り当てられたドライブの中から指定してください。");
      folder = slash == std::string::npos ? folder : path.substr(0, slash);
      file = slash == std::string::npos ? path : path.substr(slash + 1);
    }
  }
  if (args_.journal) {
    args_.journal->FileDialog(args.title, args.folder, args.file, args.ext, args.filter, result);
  }
  return result;
}

}  // namespace platform::gui
