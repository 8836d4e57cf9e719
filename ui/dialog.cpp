/*
 * Keeps a template-built dialog's control state in memory and runs it without a native window of
 * its own. Programme calls such as SetDlgItemText change that state, and the User* methods apply a
 * front end's user actions under dialog-manager rules: focus before click, radio groups, Tab
 * order, mnemonics, Enter and Esc. Every change is reported to the optional listener through
 * Changed, and opens, waits, focus moves, captions and ends go to the journal. DoModal alternates
 * journaled waits with FrontEnd::NextUserAction until EndDialog sets ended_. Create instead
 * registers a modeless window, whose EndDialog only hides it.
 */
#include "ui/dialog.h"

#include "host/cp932.h"
#include "ui/window_handles.h"

namespace platform {

namespace {

// Only these kinds can hold the focus; statics, group boxes and progress bars are passed over by
// Tab, initial focus, clicks and mnemonics.
bool TakesFocus(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::PushButton ||
         kind == ControlKind::RadioButton;
}

// EM_LIMITTEXT 0 stands for the largest limit a single-line edit has.
constexpr std::size_t kMaxEditLimit = 0x7FFFFFFE;

}  // namespace

// Each ControlState keeps a pointer into tmpl.controls, so the template must outlive the dialog
// and its control vector must not be resized; a null caption or control text becomes empty, and
// WS_DISABLED gives the starting enabled state.
Dialog::Dialog(const DialogTemplate& tmpl, HWND parent, FrontEnd& ui, Journal& journal)
    : ui_(ui),
      journal_(journal),
      tmpl_(tmpl),
      parent_(parent),
      caption_(tmpl.caption ? tmpl.caption : "") {
  controls_.reserve(tmpl.controls.size());
  for (const ControlTemplate& c : tmpl.controls) {
    ControlState s;
    s.tmpl = &c;
    s.text = c.text ? c.text : "";
    s.enabled = (c.style & WS_DISABLED) == 0;
    controls_.push_back(std::move(s));
  }
}

// Only a modeless window is taken down here; a modal one is closed by CloseModal at the end of
// DoModal.
Dialog::~Dialog() {
  if (modeless_ && hwnd_ != 0) DestroyWindow();
}

int Dialog::DoModal() {
  modeless_ = false;
  // modeless_ is set first because AttachWindow reads it to decide visibility; AttachWindow also
  // clears ended_ and result_ left from any earlier run.
  AttachWindow(AllocateWindowHandle());
  journal_.DialogOpen(tmpl_.id);
  ui_.OpenModal(*this);
  // The default OnInitDialog already calls SetInitialFocus, so this second call finds focus_ set
  // and only reselects that edit's text; an override that returns false or ends the dialog skips
  // it.
  if (OnInitDialog() && !ended_) SetInitialFocus();
  while (!ended_) {
    journal_.DialogWait(tmpl_.id, focus_, Snapshot());
    // Each pass journals the control state, then asks for one action; a false return leaves the
    // loop with the dialog still open, so -1 is returned and no dialog-end is journaled.
    if (!ui_.NextUserAction(*this)) break;
  }
  ui_.CloseModal(*this);
  if (!ended_) return -1;
  journal_.DialogEnd(tmpl_.id, result_);
  return result_;
}

bool Dialog::Create(HWND parent) {
  parent_ = parent;
  modeless_ = true;
  AttachWindow(AllocateWindowHandle());
  journal_.DialogOpen(tmpl_.id);
  ui_.CreateModeless(*this);
  if (OnInitDialog() && !ended_) SetInitialFocus();
  return true;
}

void Dialog::DestroyWindow() {
  if (hwnd_ == 0) return;
  ui_.Destroy(*this);
  hwnd_ = 0;
  visible_ = false;
}

void Dialog::SetParent(HWND parent) { parent_ = parent; }

void Dialog::ShowWindow(bool show) {
  visible_ = show;
  Changed(0, DialogChange::Visible);
  if (hwnd_ != 0) ui_.Repaint(*this);
}

// For a modal dialog this only sets the flags; DoModal's loop notices ended_ and journals the end
// itself after CloseModal.
void Dialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
  if (modeless_) {
    // A modeless dialog is only hidden: it stays until it is destroyed.
    visible_ = false;
    Changed(0, DialogChange::Visible);
    journal_.DialogEnd(tmpl_.id, result);
    if (hwnd_ != 0) ui_.Repaint(*this);
  }
}

void Dialog::SetWindowText(const std::string& text) {
  caption_ = text;
  Changed(0, DialogChange::Caption);
  journal_.Caption(tmpl_.id, text);
}

void Dialog::UpdateWindow() {
  if (hwnd_ != 0) ui_.Repaint(*this);
}

// Z-order and activation of the system's own windows have nothing to show
// beyond what a repaint shows; only the caller's window is journaled.
void Dialog::BringWindowToTop() {}
void Dialog::SetForegroundWindow() {}

// Linear search in template order: with duplicate IDs the first control wins, and an unknown ID
// gives null; the const overload below searches the same way.
ControlState* Dialog::Find(int id) {
  for (ControlState& c : controls_) {
    if (c.tmpl->id == id) return &c;
  }
  return nullptr;
}

const ControlState* Dialog::Find(int id) const {
  for (const ControlState& c : controls_) {
    if (c.tmpl->id == id) return &c;
  }
  return nullptr;
}

bool Dialog::HasControl(int id) const { return Find(id) != nullptr; }

std::string Dialog::GetDlgItemText(int id) const {
  const ControlState* c = Find(id);
  return c ? c->text : std::string();
}

void Dialog::SetDlgItemText(int id, const std::string& text) {
  // WM_SETTEXT is not bound by the edit's typing limit.
  if (ControlState* c = Find(id)) {
    c->text = text;
    Changed(id, DialogChange::Text);
  }
}

void Dialog::EnableDlgItem(int id, bool enable) {
  if (ControlState* c = Find(id)) {
    c->enabled = enable;
    Changed(id, DialogChange::Enabled);
  }
}

bool Dialog::IsDlgItemEnabled(int id) const {
  const ControlState* c = Find(id);
  return c && c->enabled;
}

// Every control whose ID lies in [firstId, lastId] is set, whatever its kind, and each is reported
// as changed even when its check did not move.
void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
  for (ControlState& c : controls_) {
    const int id = c.tmpl->id;
    if (id >= firstId && id <= lastId) {
      c.checked = (id == checkId);
      Changed(id, DialogChange::Checked);
    }
  }
}

bool Dialog::IsDlgButtonChecked(int id) const {
  const ControlState* c = Find(id);
  return c && c->checked;
}

void Dialog::LimitText(int id, std::size_t bytes) {
  // A limit of 0 is stored as kMaxEditLimit; the limit only bounds later UserSetText calls and
  // leaves the current text as it is.
  if (ControlState* c = Find(id)) c->limit = bytes == 0 ? kMaxEditLimit : bytes;
}

// Programme focus accepts any existing control, enabled or not and of any kind; an unknown ID
// changes nothing and journals nothing.
void Dialog::SetFocus(int id) {
  if (!Find(id)) return;
  focus_ = id;
  Changed(id, DialogChange::Focus);
  journal_.Focus(id);
}

void Dialog::SetSel(int id, int start, int end) {
  ControlState* c = Find(id);
  if (!c) return;
  const int size = static_cast<int>(c->text.size());
  // Negative or too-large offsets become the text length. With text "abc", SetSel(id, -1, -1)
  // gives 0..3, because a negative start maps to 0, and SetSel(id, 5, 2) gives 3..2, left
  // unordered.
  auto clamp = [size](int v) { return v < 0 || v > size ? size : v; };
  c->selStart = start < 0 ? 0 : clamp(start);
  c->selEnd = clamp(end);
  Changed(id, DialogChange::Selection);
}

void Dialog::ScrollCaret(int) {}

void Dialog::SetRange(int id, int low, int high) {
  ControlState* c = Find(id);
  if (!c) return;
  c->rangeLow = low;
  c->rangeHigh = high;
  // The position is pulled into the new range; low is checked first, so with low greater than high
  // the position ends at high.
  if (c->pos < low) c->pos = low;
  if (c->pos > high) c->pos = high;
  Changed(id, DialogChange::Progress);
}

void Dialog::SetStep(int id, int step) {
  if (ControlState* c = Find(id)) c->step = step;
}

void Dialog::SetPos(int id, int pos) {
  ControlState* c = Find(id);
  if (!c) return;
  if (pos < c->rangeLow) pos = c->rangeLow;
  if (pos > c->rangeHigh) pos = c->rangeHigh;
  c->pos = pos;
  Changed(id, DialogChange::Progress);
}

void Dialog::StepIt(int id) {
  ControlState* c = Find(id);
  if (!c) return;
  ++c->stepCount;
  // A bar stepped past its end starts over from the other end.
  long next = static_cast<long>(c->pos) + c->step;
  // Example with range 0..100 and step 10: pos 95 gives 105, above high, so pos becomes 0; a
  // negative step that goes below low jumps to high.
  if (next > c->rangeHigh) next = c->rangeLow;
  if (next < c->rangeLow) next = c->rangeHigh;
  c->pos = static_cast<int>(next);
  Changed(id, DialogChange::Progress);
}

long Dialog::StepCount(int id) const {
  const ControlState* c = Find(id);
  return c ? c->stepCount : 0;
}

int Dialog::GetPos(int id) const {
  const ControlState* c = Find(id);
  return c ? c->pos : 0;
}

std::vector<ControlSnapshot> Dialog::Snapshot() const {
  std::vector<ControlSnapshot> out;
  for (const ControlState& c : controls_) {
    // Controls with ID -1 are left out, so the journal and repaint see only controls with their
    // own IDs.
    if (c.tmpl->id == -1) continue;
    ControlSnapshot s;
    s.id = c.tmpl->id;
    s.text = c.text;
    s.enabled = c.enabled;
    s.isRadio = c.tmpl->kind == ControlKind::RadioButton;
    s.checked = c.checked;
    out.push_back(std::move(s));
  }
  return out;
}

bool Dialog::OnInitDialog() {
  SetInitialFocus();
  return true;
}

void Dialog::SetInitialFocus() {
  if (focus_ != 0) {
    // The focus the initialisation gave: the edit shows its text, as it
    // stands now, selected.
    SelectAllIfEdit(focus_);
    return;
  }
  // With no focus yet, the first enabled tab stop in template order that can take focus gets it
  // through DialogFocus, so an edit also has its text selected; with none, focus_ stays 0.
  for (const ControlState& c : controls_) {
    if (c.enabled && (c.tmpl->style & WS_TABSTOP) && TakesFocus(c.tmpl->kind)) {
      DialogFocus(c.tmpl->id);
      return;
    }
  }
}

void Dialog::DialogFocus(int id) {
  SetFocus(id);
  SelectAllIfEdit(id);
}

void Dialog::SelectAllIfEdit(int id) {
  ControlState* c = Find(id);
  if (c && c->tmpl->kind == ControlKind::Edit) {
    c->selStart = 0;
    c->selEnd = static_cast<int>(c->text.size());
    Changed(id, DialogChange::Selection);
  }
}

// Only IDOK and IDCANCEL act by default; any other push button needs an override of OnCommand to
// do anything.
void Dialog::OnCommand(int id) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

bool Dialog::PreTranslateKeyDown(Key, unsigned) { return false; }

void Dialog::OnOK() { EndDialog(IDOK); }

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::UserSetText(int id, const std::string& text) {
  ControlState* c = Find(id);
  if (!c || !c->enabled || c->tmpl->kind != ControlKind::Edit) return;
  // Only enabled edits take typed text; it is cut to the control's byte limit through
  // CutAtCharBoundary, and the selection collapses to a caret at the end.
  c->text = std::string(CutAtCharBoundary(text, c->limit));
  c->selStart = c->selEnd = static_cast<int>(c->text.size());
  Changed(id, DialogChange::Text);
}

void Dialog::UserClick(int id) {
  ControlState* c = Find(id);
  if (!c || !c->enabled || !TakesFocus(c->tmpl->kind)) return;
  // As with a mouse click: the control takes the focus before it acts.
  SetFocus(id);
  // An enabled edit is only focused; a radio button is checked within its group, and a push button
  // sends its own ID to OnCommand, which may end the dialog.
  if (c->tmpl->kind == ControlKind::RadioButton) {
    CheckInGroup(id);
  } else if (c->tmpl->kind == ControlKind::PushButton) {
    OnCommand(id);
  }
}

// Example with [label with WS_GROUP, R1, R2, button with WS_GROUP]: clicking R2 at index 2 walks
// back to index 0 and forward to 3, so R1 is unchecked and R2 checked; a clicked control that has
// WS_GROUP itself starts its own group.
void Dialog::CheckInGroup(int id) {
  std::size_t index = 0;
  while (index < controls_.size() && controls_[index].tmpl->id != id) ++index;
  if (index == controls_.size()) return;
  std::size_t first = index;
  while (first > 0 && !(controls_[first].tmpl->style & WS_GROUP)) --first;
  std::size_t end = index + 1;
  while (end < controls_.size() && !(controls_[end].tmpl->style & WS_GROUP)) ++end;
  for (std::size_t i = first; i < end; ++i) {
    if (controls_[i].tmpl->kind == ControlKind::RadioButton) {
      controls_[i].checked = (i == index);
      Changed(controls_[i].tmpl->id, DialogChange::Checked);
    }
  }
}

void Dialog::UserFocus(int id) {
  const ControlState* c = Find(id);
  if (!c || !c->enabled || !TakesFocus(c->tmpl->kind)) return;
  SetFocus(id);
}

namespace {
// The letter after a single '&' in a control text, upper case; 0 for none.
// "&&" stands for a literal ampersand. CP932 trail bytes are skipped.
char MnemonicOf(const std::string& text) {
  // Example: "&&Save &As" gives 'A' because "&&" is skipped, and "Close&" gives 0 because the '&'
  // has nothing after it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c != '&' || i + 1 >= text.size()) continue;
    const char next = text[i + 1];
    if (next == '&') {
      ++i;
      continue;
    }
    return platform::AsciiUpper(next);
  }
  return 0;
}
}  // namespace

bool Dialog::UserMnemonic(char letter) {
  letter = platform::AsciiUpper(letter);
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const ControlState& c = controls_[i];
    // The first enabled control in template order with a matching mnemonic decides; an edit or
    // progress bar with that letter ends the search with false, even when a later control has it
    // too.
    if (!c.enabled || MnemonicOf(c.text) != letter) continue;
    switch (c.tmpl->kind) {
      case ControlKind::PushButton:
      case ControlKind::RadioButton:
        UserClick(c.tmpl->id);
        return true;
      case ControlKind::Static:
      case ControlKind::GroupBox:
        // The label's target is the next enabled focusable control after it, tab stop or not;
        // DialogFocus also selects an edit's text.
        for (std::size_t j = i + 1; j < controls_.size(); ++j) {
          const ControlState& n = controls_[j];
          if (n.enabled && TakesFocus(n.tmpl->kind)) {
            DialogFocus(n.tmpl->id);
            return true;
          }
        }
        return false;
      default:
        return false;
    }
  }
  return false;
}

// Routed through OnCommand, so an override sees the close as IDCANCEL.
void Dialog::UserClose() { OnCommand(IDCANCEL); }

void Dialog::UserKey(Key key, unsigned mods) {
  if (PreTranslateKeyDown(key, mods)) return;
  // Alt combinations that the override did not consume are dropped; mnemonics arrive through
  // UserMnemonic instead.
  if (mods & kModAlt) return;
  switch (key) {
    case Key::Tab:
      MoveFocus((mods & kModShift) != 0);
      break;
    case Key::Enter: {
      const ControlState* c = Find(focus_);
      // Enter on a focused, enabled push button runs that button's command; with the focus
      // anywhere else it means IDOK.
      if (c && c->enabled && c->tmpl->kind == ControlKind::PushButton) {
        OnCommand(focus_);
      } else {
        OnCommand(IDOK);
      }
      break;
    }
    case Key::Esc:
      OnCommand(IDCANCEL);
      break;
    case Key::F12:
      break;
  }
}

void Dialog::MoveFocus(bool backwards) {
  const std::size_t n = controls_.size();
  if (n == 0) return;
  // Start from the focused control's place; with none, from just outside the list.
  std::size_t start = backwards ? 0 : n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (controls_[i].tmpl->id == focus_) {
      start = i;
      break;
    }
  }
  // At most n steps wrap around the list, so the focused control itself is the last candidate;
  // with three controls, focus at index 2 and a forward move, indices 0, 1 and then 2 are tried.
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t i = backwards ? (start + n - step) % n : (start + step) % n;
    const ControlState& c = controls_[i];
    if (c.enabled && (c.tmpl->style & WS_TABSTOP) && TakesFocus(c.tmpl->kind)) {
      DialogFocus(c.tmpl->id);
      return;
    }
  }
}

bool Dialog::AcceptsChar(int id, char32_t ch) const {
  const ControlState* c = Find(id);
  // Control characters below 0x20, unknown IDs and controls other than edits are always accepted;
  // an ES_NUMBER edit then takes only the digits 0 to 9.
  if (!c || c->tmpl->kind != ControlKind::Edit || ch < 0x20) return true;
  return !(c->tmpl->style & ES_NUMBER) || (ch >= U'0' && ch <= U'9');
}

void Dialog::AttachWindow(HWND hwnd) {
  hwnd_ = hwnd;
  ended_ = false;
  result_ = 0;
  // A modal dialog is always shown; a modeless one is shown only when the template style has
  // WS_VISIBLE.
  visible_ = !modeless_ || (tmpl_.style & WS_VISIBLE) != 0;
}

}  // namespace platform
