/*
 * Turns an answer script into a list of actions and plays them back in place of a person.
 * ParseScript reads UTF-8 lines of set, click, focus, key, answer and file actions, converting
 * texts and paths to CP932. ScriptDriver hands the actions out in order to message boxes (Answer),
 * the save dialog (File) and dialog steps (NextDialogAction). When the next action is not for the
 * open dialog, the driver clicks kScriptExecuteId, then kScriptCancelId, and then marks itself
 * stuck. ScriptFrontEnd implements FrontEnd over a driver: it journals each message box and file
 * choice, applies dialog actions through Dialog's User* methods, and has nothing to draw.
 */
#include "ui/script_frontend.h"

#include <string_view>
#include <utility>

#include "host/cp932.h"
#include "ui/dialog.h"
#include "ui/host.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A control ID: decimal digits only.
bool ParseId(std::string_view s, int* id) {
  // At most nine digits, so v stays below one billion; leading zeros are allowed, so "007" gives
  // 7, while a sign, a blank or an empty string fails.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *id = v;
  return true;
}

bool ParseKey(std::string_view s, Key* key, unsigned* mods) {
  static constexpr std::pair<std::string_view, unsigned> kMods[] = {
      {"Shift+", kModShift}, {"Ctrl+", kModCtrl}, {"Alt+", kModAlt}};
  static constexpr std::pair<std::string_view, Key> kKeys[] = {
      {"Enter", Key::Enter}, {"F12", Key::F12}, {"Esc", Key::Esc}, {"Tab", Key::Tab}};
  *mods = 0;
  // Prefixes are stripped in passes until a pass finds none, so they may come in any order:
  // "Ctrl+Shift+Tab" gives Ctrl and Shift with Tab. Names are case-sensitive.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, mod] : kMods) {
      if (s.substr(0, prefix.size()) == prefix) {
        if (*mods & mod) return false;  // the same modifier twice
        *mods |= mod;
        s.remove_prefix(prefix.size());
        more = true;
      }
    }
  }
  for (const auto& [name, k] : kKeys) {
    if (s == name) {
      *key = k;
      return true;
    }
  }
  return false;
}

enum class LineResult { Ok, Malformed, NoCp932 };

LineResult ParseLine(std::string_view line, ScriptAction* a) {
  std::string_view rest = SkipBlanks(line);
  // rest keeps the blanks that follow the word; the file branch depends on that to see its single
  // separating blank.
  const std::size_t end = rest.find_first_of(" \t");
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);

  if (word == "set") {
    a->kind = ScriptAction::Kind::Set;
    rest = SkipBlanks(rest);
    // Only a space ends the ID here, so "set 12\tabc" is malformed and "set 12" gives an empty
    // text; "set 12  x" keeps " x" with its leading space.
    const std::size_t idEnd = rest.find(' ');
    if (!ParseId(rest.substr(0, idEnd), &a->id)) return LineResult::Malformed;
    // The text is everything after the one blank that follows the ID.
    const std::string_view text =
        idEnd == std::string_view::npos ? std::string_view() : rest.substr(idEnd + 1);
    std::optional<std::string> cp932 = Utf8ToCp932(text);
    if (!cp932) return LineResult::NoCp932;
    a->text = std::move(*cp932);
    return LineResult::Ok;
  }
  if (word == "click" || word == "focus") {
    a->kind = word == "click" ? ScriptAction::Kind::Click : ScriptAction::Kind::Focus;
    return ParseId(TrimRight(SkipBlanks(rest)), &a->id) ? LineResult::Ok : LineResult::Malformed;
  }
  if (word == "key") {
    a->kind = ScriptAction::Kind::Key;
    const std::string_view name = TrimRight(SkipBlanks(rest));
    if (!ParseKey(name, &a->key, &a->mods)) return LineResult::Malformed;
    // The key's name is kept in text as it was written.
    a->text = std::string(name);
    return LineResult::Ok;
  }
  if (word == "answer") {
    a->kind = ScriptAction::Kind::Answer;
    const std::string_view value = TrimRight(SkipBlanks(rest));
    if (value != "ok" && value != "yes" && value != "no") return LineResult::Malformed;
    a->text = std::string(value);
    return LineResult::Ok;
  }
  if (word == "file") {
    a->kind = ScriptAction::Kind::File;
    // The path is the rest of the line after the one blank, kept as it stands.
    if (rest.size() < 2 || rest.front() != ' ') return LineResult::Malformed;
    const std::string_view path = rest.substr(1);
    if (path == "cancel") {
      a->cancel = true;
      return LineResult::Ok;
    }
    std::optional<std::string> cp932 = Utf8ToCp932(path);
    if (!cp932) return LineResult::NoCp932;
    a->text = std::move(*cp932);
    return LineResult::Ok;
  }
  return LineResult::Malformed;
}

bool IsDialogAction(const ScriptAction& a) {
  switch (a.kind) {
    case ScriptAction::Kind::Set:
    case ScriptAction::Kind::Click:
    case ScriptAction::Kind::Key:
    case ScriptAction::Kind::Focus:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::vector<ScriptAction>> ParseScript(const std::string& utf8, std::string* error) {
  std::vector<ScriptAction> actions;
  std::string_view rest = utf8;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a UTF-8 byte order mark
  // number counts every line, blank and comment lines included, so errors and warnings name the
  // line as it stands in the file.
  for (int number = 1; !rest.empty(); ++number) {
    // A line ends in LF, CR LF or a lone CR.
    const std::size_t nl = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, nl);
    if (nl == std::string_view::npos) {
      rest = std::string_view();
    } else {
      // Example "a\r\nb": nl is 1 and a CR LF follows, so two bytes are dropped and the next line
      // is "b"; a lone CR drops one byte.
      const bool crlf = rest[nl] == '\r' && nl + 1 < rest.size() && rest[nl + 1] == '\n';
      rest.remove_prefix(nl + (crlf ? 2 : 1));
    }
    const std::string_view lead = SkipBlanks(line);
    // Blank lines and lines whose first non-blank character is '#' are skipped.
    if (lead.empty() || lead.front() == '#') continue;

    ScriptAction a{};
    a.line = number;
    a.source = std::string(line);
    const LineResult r = ParseLine(line, &a);
    // The first bad line fails the whole script; error is filled only when the caller passed one.
    if (r != LineResult::Ok) {
      if (error) {
        *error = "line " + std::to_string(number) +
                 (r == LineResult::NoCp932
                      ? ": a character has no CP932 form (or the line is not UTF-8): "
                      : ": not an action: ") +
                 std::string(line);
      }
      return std::nullopt;
    }
    actions.push_back(std::move(a));
  }
  return actions;
}

ScriptDriver::ScriptDriver(std::vector<ScriptAction> actions, std::FILE* warn)
    : actions_(actions.begin(), actions.end()), warn_(warn) {}

int ScriptDriver::Answer(unsigned type) {
  // The low four bits of the message box type select its buttons; only MB_YESNO allows the answer
  // IDNO.
  const bool yesNo = (type & 0x0Fu) == MB_YESNO;
  int answer = yesNo ? IDYES : IDOK;
  // Only an answer action at the front is used; anything else stays queued, and the box gets its
  // default, IDYES or IDOK.
  if (!actions_.empty() && actions_.front().kind == ScriptAction::Kind::Answer) {
    const std::string word = actions_.front().text;
    actions_.pop_front();
    // An answer the box has no button for counts as its default.
    if (yesNo && word == "no") answer = IDNO;
    // lastWasNo_ follows the word even for an OK box, where "no" still returns IDOK.
    lastWasNo_ = word == "no";
  }
  return answer;
}

std::optional<std::string> ScriptDriver::File() {
  std::optional<std::string> result;
  // With no file action queued the result is nullopt, the same as "file cancel", and lastWasNo_ is
  // left as it was.
  if (!actions_.empty() && actions_.front().kind == ScriptAction::Kind::File) {
    if (!actions_.front().cancel) result = actions_.front().text;
    actions_.pop_front();
    lastWasNo_ = false;
  }
  return result;
}

// Called from OpenModal, so each new dialog starts again with the default execute click.
void ScriptDriver::BeginDialog() { defaultClicks_ = 0; }

std::optional<ScriptAction> ScriptDriver::NextDialogAction(const Dialog& dialog) {
  if (!actions_.empty() && IsDialogAction(actions_.front())) {
    ScriptAction a = std::move(actions_.front());
    actions_.pop_front();
    // An explicit dialog action resets the default clicks, so a dialog that later runs out of
    // script actions gets execute first again.
    defaultClicks_ = 0;
    lastWasNo_ = false;
    WarnIgnored(dialog, a);
    return a;
  }
  // An explicit no (to the overwrite or folder question, say) is final: the
  // default execute would only ask again and take the default yes.
  if (lastWasNo_ && defaultClicks_ == 0) defaultClicks_ = 1;
  ScriptAction click{};
  click.kind = ScriptAction::Kind::Click;
  // For one dialog with no script actions the sequence is execute, then cancel, then nullopt with
  // stuck_ set.
  if (defaultClicks_ == 0) {
    defaultClicks_ = 1;
    click.id = kScriptExecuteId;
    return click;
  }
  if (defaultClicks_ == 1) {
    defaultClicks_ = 2;
    click.id = kScriptCancelId;
    return click;
  }
  stuck_ = true;
  return std::nullopt;
}

void ScriptDriver::WarnIgnored(const Dialog& dialog, const ScriptAction& a) {
  // Warnings only: the action is still returned and applied, and Dialog itself ignores it in the
  // same cases. Key actions are not checked.
  if (!warn_ || a.kind == ScriptAction::Kind::Key) return;
  const ControlState* c = nullptr;
  // The loop has no break, so with duplicate IDs the last match is checked, whereas Dialog::Find
  // uses the first.
  for (const ControlState& s : dialog.Controls()) {
    if (s.tmpl->id == a.id) c = &s;
  }
  const char* verb = a.kind == ScriptAction::Kind::Set     ? "set"
                     : a.kind == ScriptAction::Kind::Click ? "click"
                                                           : "focus";
  if (!c) {
    std::fprintf(warn_, "answer script line %d: dialog %d has no control %d; ignored\n", a.line,
                 dialog.TemplateId(), a.id);
  } else if (a.kind == ScriptAction::Kind::Set && c->tmpl->kind != ControlKind::Edit) {
    std::fprintf(warn_, "answer script line %d: control %d is not an edit; set ignored\n", a.line,
                 a.id);
  } else if (!c->enabled) {
    std::fprintf(warn_, "answer script line %d: control %d is disabled; %s ignored\n", a.line, a.id,
                 verb);
  } else if (a.kind == ScriptAction::Kind::Set && a.text.size() > c->limit) {
    // The warning shows the text as UserSetText will keep it, converted back to UTF-8 for display.
    const std::string kept(CutAtCharBoundary(a.text, c->limit));
    std::fprintf(warn_,
                 "answer script line %d: text cut to the %zu-byte limit of control %d: \"%s\"\n",
                 a.line, c->limit, a.id, Cp932ToUtf8(kept).c_str());
  } else {
    return;
  }
  std::fflush(warn_);
}

void ScriptDriver::WarnUnused() {
  if (!warn_) return;
  // Every action still queued is reported with its source line.
  for (const ScriptAction& a : actions_) {
    std::fprintf(warn_, "answer script line %d: never used: %s\n", a.line,
                 ValidUtf8(a.source).c_str());
  }
  std::fflush(warn_);
}

void ApplyToDialog(Dialog& dialog, const ScriptAction& a) {
  switch (a.kind) {
    case ScriptAction::Kind::Set:
      dialog.UserSetText(a.id, a.text);
      break;
    case ScriptAction::Kind::Click:
      dialog.UserClick(a.id);
      break;
    case ScriptAction::Kind::Focus:
      dialog.UserFocus(a.id);
      break;
    case ScriptAction::Kind::Key:
      dialog.UserKey(a.key, a.mods);
      break;
    // Answer and File actions do nothing here; NextDialogAction hands out only dialog actions
    // anyway.
    default:
      break;
  }
}

void EchoMessageBox(std::FILE* out, const std::string& caption, const std::string& text,
                    int answer) {
  std::fprintf(out, "[%s] %s\n  -> %s\n", Cp932ToUtf8(caption).c_str(), Cp932ToUtf8(text).c_str(),
               AnswerName(answer));
  std::fflush(out);
}

// This constructor makes and owns its driver, which also uses echo for its warnings; the other
// constructor borrows a driver that must outlive the front end.
ScriptFrontEnd::ScriptFrontEnd(std::vector<ScriptAction> actions, Journal& journal, std::FILE* echo)
    : own_(std::make_unique<ScriptDriver>(std::move(actions), echo)),
      driver_(*own_),
      journal_(journal),
      echo_(echo) {}

ScriptFrontEnd::ScriptFrontEnd(ScriptDriver& driver, Journal& journal, std::FILE* echo)
    : driver_(driver), journal_(journal), echo_(echo) {}

int ScriptFrontEnd::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                               unsigned type) {
  // The answer is taken first so that the journal records it; the echo is written only when echo_
  // is set.
  const int answer = driver_.Answer(type);
  journal_.MsgBox(owner, caption, text, type, answer);
  if (echo_) EchoMessageBox(echo_, caption, text, answer);
  return answer;
}

std::optional<std::string> ScriptFrontEnd::SaveFileDialog(const FileDialogArgs& args) {
  // nullopt here means either "file cancel" or no file action queued; both are journaled the same
  // way.
  std::optional<std::string> result = driver_.File();
  journal_.FileDialog(args.title, args.folder, args.file, args.ext, args.filter, result);
  return result;
}

// Only resets the default clicks; there is no window to open.
void ScriptFrontEnd::OpenModal(Dialog&) { driver_.BeginDialog(); }

bool ScriptFrontEnd::NextUserAction(Dialog& dialog) {
  if (std::optional<ScriptAction> a = driver_.NextDialogAction(dialog)) {
    ApplyToDialog(dialog, *a);
  } else {
    // Neither execute nor cancel ends it: the script cannot go on, and the
    // program reports that (Stuck()).
    dialog.EndDialog(kScriptCancelId);
  }
  // Always true, so DoModal never returns -1 with this front end; a dialog that neither default
  // click closes is ended above with kScriptCancelId instead.
  return true;
}

// Nothing to show without windows: the dialogs' state is the journal's.
void ScriptFrontEnd::CloseModal(Dialog&) {}
void ScriptFrontEnd::CreateModeless(Dialog&) {}
void ScriptFrontEnd::Repaint(Dialog&) {}
void ScriptFrontEnd::Destroy(Dialog&) {}

}  // namespace platform
