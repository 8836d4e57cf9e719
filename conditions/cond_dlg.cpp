/*
 * Runs the conditions dialog. On opening it refuses past-results data and data not converted for
 * the companies act. It then preloads months, statement kind and output path from the remembered
 * settings or from the period itself. A caller's path, when given, replaces the edited one and
 * locks the path controls. Execute, F12, Enter on the execute button and the confirm command all
 * go through OnExecute. OnExecute checks the months, then the introduction month, then the path,
 * and ends with the execute id only when every check passes.
 */
#include "conditions/cond_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conditions/months.h"
#include "conditions/path_checks.h"
#include "engine/engine.h"
#include "host/cp932.h"
#include "host/decimal.h"
#include "res/edition.h"
#include "res/resources.h"
#include "ui/frontend.h"

namespace {

// The output conditions hold 260 bytes of path text.
constexpr std::size_t kMaxOutputPath = 260;
// The edit control's limit for a typed path is kept below kMaxOutputPath. A longer path can arrive
// only from the caller, the remembered settings or the save dialog.
constexpr std::size_t kPathEditLimit = 255;

std::int16_t MonthValue(const std::string& text) {
  // atoi yields 0 for empty or non-numeric text, and the month check refuses 0 as outside 1..12.
  return static_cast<std::int16_t>(std::atoi(text.c_str()));
}

}  // namespace

ClCondDlg::ClCondDlg(platform::HWND parent, platform::Env& env, platform::FrontEnd& ui,
                     platform::Journal& journal)
    : platform::Dialog(ConditionsDialogTemplate(), parent, ui, journal), env_(env) {}

ClCondDlg::~ClCondDlg() = default;

OutputConditions ClCondDlg::Conditions() const {
  OutputConditions c;
  c.startMonth = platform::ReadLong(m_startMonthText);
  c.endMonth = platform::ReadLong(m_endMonthText);
  c.statementKind = m_statementKind;
  c.outputPath = m_outputPath;
  return c;
}

SettingsFile ClCondDlg::Settings() const {
  // The fixed-size id buffers need not be NUL-terminated. strnlen bounds each view to its array,
  // so a full 35-byte data id is read without running past its end.
  return SettingsFile(env_, std::string_view(m_userId, strnlen(m_userId, sizeof m_userId)),
                      m_selectedNo, std::string_view(m_dataId, strnlen(m_dataId, sizeof m_dataId)));
}

int ClCondDlg::ReadSettings(std::int16_t* startMonth, std::int16_t* endMonth, std::int16_t* kind,
                            std::string* path) {
  std::optional<RememberedConditions> remembered = Settings().Read();
  if (!remembered) return 0;
  if (startMonth != nullptr) *startMonth = remembered->startMonth;
  if (endMonth != nullptr) *endMonth = remembered->endMonth;
  if (kind != nullptr) *kind = remembered->statementKind;
  if (path != nullptr) *path = remembered->outputPath;
  return 1;
}

int ClCondDlg::WriteSettings(std::int16_t startMonth, std::int16_t endMonth, std::int16_t kind,
                             const char* path) {
  return Settings().Write({startMonth, endMonth, kind, path != nullptr ? path : m_savedPath}) ? 1
                                                                                              : 0;
}

int ClCondDlg::Message(const char* text, unsigned flags) {
  return ui_.MessageBox(GetSafeHwnd(), text, kMessageCaption, flags);
}

void ClCondDlg::UpdateData(bool save) {
  if (save) {
    m_periodText = GetDlgItemText(IDC_PERIOD);
    m_companyText = GetDlgItemText(IDC_COMPANY);
    // A path given by the caller cannot be edited: it is taken as given,
    // whatever its length, never as an edit control may hold it.
    if (m_pathFixed != 1) m_outputPath = GetDlgItemText(IDC_OUTPUT_PATH);
    m_endMonthText = GetDlgItemText(IDC_END_MONTH);
    m_startMonthText = GetDlgItemText(IDC_START_MONTH);
    return;
  }
  SetDlgItemText(IDC_PERIOD, m_periodText);
  SetDlgItemText(IDC_COMPANY, m_companyText);
  SetDlgItemText(IDC_OUTPUT_PATH, m_outputPath);
  LimitText(IDC_END_MONTH, 2);
  SetDlgItemText(IDC_END_MONTH, m_endMonthText);
  LimitText(IDC_START_MONTH, 2);
  SetDlgItemText(IDC_START_MONTH, m_startMonthText);
}

bool ClCondDlg::OnInitDialog() {
  platform::Dialog::OnInitDialog();
  // The inputs are loaded into the controls first, so the refusal messages below appear over a
  // filled dialog.
  UpdateData(false);

  if (m_isPastResults == 1) {
    Message("過去実績データは、連携の対象として使用できません。\n\nアプリケーションを終了します。",
            platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EndDialog(IDC_CANCEL);
    // Either refusal ends DoModal with the cancel id before any setting is read.
    return false;
  }
  if (m_companiesAct != 1) {
    Message(
        "選択された会計データは会社法(H18.5施行)に対応していないため、\n"
        "連携の対象として使用できません。\n"
        "(Ledgoraを起動し、[事業所・消費税情報設定]にて会社法対応データへ   \n"
        "変換することで、連携ができます。)\n\nアプリケーションを終了します。",
        platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EndDialog(IDC_CANCEL);
    return false;
  }

  LimitText(IDC_OUTPUT_PATH, kPathEditLimit);

  // WriteSettings stores m_savedPath when it gets a null path. Clearing it here means a data set
  // without a settings line keeps no path from an earlier opening.
  m_savedPath.clear();
  std::int16_t kind = 1, start = 0, end = 0;
  std::string path;
  if (ReadSettings(&start, &end, &kind, &path)) {
    m_savedPath = path;
  } else {
    GetPeriodMonths(env_, m_periodStart, m_periodEnd, &start, &end);
    // GetPeriodMonths adds 100 to a last month that wraps past December. A period from April to
    // March gives 4 and 103, and the edit shows 3.
    end = static_cast<std::int16_t>(end % 100);
  }

  // When no path is remembered, or it is empty, the application folder is used, then the temp
  // folder, with the pattern *.xml appended.
  if (path.empty()) {
    path = ClFileMgr::Inst()->GetAppFolderPath(0);
    if (path.empty()) {
      path = env_.GetTempPath();
      AddTrailingBackslash(path, kPathCapacity);  // left as it is at 260 bytes or more
    }
    path += "*.xml";
  }

  // The caller's path overrides everything above and cannot be changed. Browse and edit are
  // disabled, and m_pathFixed stops UpdateData from overwriting the path.
  if (!m_callerPath.empty()) {
    m_outputPath = m_callerPath;
    EnableDlgItem(IDC_BROWSE, false);
    EnableDlgItem(IDC_OUTPUT_PATH, false);
    SetDlgItemText(IDC_GROUP_OUTPUT, "出力先");
    m_pathFixed = 1;
  } else {
    m_outputPath = path;
    m_pathFixed = 0;
  }

  // A remembered start of 0 is replaced by the period's first month, while the end is kept as
  // read.
  if (start == 0) GetPeriodMonths(env_, m_periodStart, m_periodEnd, &start, nullptr);
  m_startMonthText = std::to_string(start);
  m_endMonthText = std::to_string(end);

  // Only kind 2 selects the members' button; any other stored value shows shareholders.
  CheckRadioButton(IDC_KIND_SHAREHOLDERS, IDC_KIND_MEMBERS,
                   kind == 2 ? IDC_KIND_MEMBERS : IDC_KIND_SHAREHOLDERS);
  m_statementKind = kind;

  UpdateData(false);
  return true;
}

void ClCondDlg::OnExecute() {
  UpdateData(true);
  // The kind is read from the radio buttons here, because UpdateData does not exchange them.
  m_statementKind = IsDlgButtonChecked(IDC_KIND_MEMBERS) ? 2 : 1;
  const std::int16_t start = MonthValue(m_startMonthText);
  const std::int16_t end = MonthValue(m_endMonthText);

  // The result says which edit to focus: StartFault focuses the start month, EndFault the end
  // month.
  MonthCheck check = CheckSelectedMonths(env_, start, end, m_periodStart, m_periodEnd);
  if (check != MonthCheck::Pass) {
    Message("集計期間に誤りがあります。\n\n集計期間を設定しなおしてください。",
            platform::MB_OK | platform::MB_ICONEXCLAMATION);
    FocusAndSelect(check == MonthCheck::StartFault ? IDC_START_MONTH : IDC_END_MONTH);
    return;
  }
  if (EndsBeforeIntroduction(env_, start, end, m_periodStart, m_periodEnd, m_introMonthIndex)) {
    Message("集計期間には、導入開始月より前は指定できません。",
            platform::MB_OK | platform::MB_ICONEXCLAMATION);
    FocusAndSelect(IDC_END_MONTH);
    return;
  }
  // ValidateOutputPath ends the dialog itself when the path passes.
  ValidateOutputPath();
}

void ClCondDlg::ValidateOutputPath() {
  constexpr unsigned kRefusal = platform::MB_OK | platform::MB_ICONEXCLAMATION;
  constexpr unsigned kQuestion = platform::MB_YESNO | platform::MB_ICONQUESTION;

  // An empty path opens the save dialog at once, instead of only focusing the edit.
  if (m_outputPath.empty()) {
    Message("データ出力先が指定されていません。\n\n出力先を指定してください。", kRefusal);
    OnBrowse();
    return;
  }
  // The output conditions carry at most 260 bytes; a longer path is refused
  // rather than cut to a different file.
  if (m_outputPath.size() > kMaxOutputPath) {
    Message("出力先のパスが長すぎます。\n\n260バイト以内で指定してください。", kRefusal);
    if (m_pathFixed == 1) {
      SetFocus(IDC_CANCEL);  // the caller's path cannot be changed here
    } else {
      FocusAndSelect(IDC_OUTPUT_PATH);
    }
    return;
  }
  if (!CheckPathCharacters(m_outputPath)) {
    Message("データの出力先に不正な文字が含まれています。\n\n出力先を再入力してください。",
            kRefusal);
    FocusAndSelect(IDC_OUTPUT_PATH);
    return;
  }
  if (!CheckOutputDrive(env_, m_outputPath)) {
    Message("ドライブ名が有効でありません。\n\n有効なドライブを指定してください。", kRefusal);
    FocusAndSelect(IDC_OUTPUT_PATH);
    return;
  }
  if (FileNamePartOf(m_outputPath).empty()) {
    Message("ファイル名が指定されていません。", kRefusal);
    FocusAndSelect(IDC_OUTPUT_PATH);
    return;
  }

  platform::Env& env = env_;
  const std::string folder = FolderPartOf(m_outputPath);
  // A folder that fails Access is created only after the user answers yes. A no returns to the
  // path edit.
  if (!folder.empty() && !env.Access(folder, 0)) {
    if (Message("指定されたフォルダは存在しません。\n\n作成してもよろしいですか？", kQuestion) !=
        platform::IDYES) {
      FocusAndSelect(IDC_OUTPUT_PATH);
      return;
    }
    platform::Status made;
    if (!CreateFolderTree(env, folder, &made)) {
      // The host-side reason goes to stderr, while the user sees only the general refusal.
      std::fprintf(
          stderr, "%s: %s\n", CurrentEdition().programName,
          platform::FailureText(env, made, "the folder could not be created:", folder).c_str());
      Message("フォルダの作成に失敗しました。\n\n出力先を再入力してください。", kRefusal);
      FocusAndSelect(IDC_OUTPUT_PATH);
      return;
    }
  }

  // The caller's path is overwritten without a question.
  if (m_pathFixed == 1) {
    EndDialog(IDC_EXECUTE);
    return;
  }
  // GetStatus yields nothing for a missing path, and a missing path goes straight to execute. An
  // existing directory is refused as having no file name. An existing file needs a yes before it
  // is overwritten.
  if (std::optional<platform::FileStatus> status = env.GetStatus(m_outputPath)) {
    if (status->isDirectory) {
      Message("ファイル名が指定されていません。", kRefusal);
      FocusAndSelect(IDC_OUTPUT_PATH);
      return;
    }
    if (Message("同名のファイルが存在します。\n\n上書きしてもよろしいですか？", kQuestion) !=
        platform::IDYES) {
      FocusAndSelect(IDC_OUTPUT_PATH);
      return;
    }
  }
  EndDialog(IDC_EXECUTE);
}

void ClCondDlg::OnBrowse() {
  UpdateData(true);
  // With no folder part, the save dialog starts at the path's drive, and the text after the drive
  // becomes the proposed file name.
  std::string folder = FolderPartOf(m_outputPath);
  std::string file;
  if (folder.empty()) {
    folder = DrivePartOf(m_outputPath);
    file = AfterDrivePartOf(m_outputPath);
  } else {
    file = FileNamePartOf(m_outputPath);
  }

  platform::FileDialogArgs args;
  args.parent = GetSafeHwnd();
  args.title = "保存ファイルを指定";
  args.folder = folder;
  args.file = file;
  args.ext = "XML";
  args.filter = "Xml Files (*.xml)|*.xml||";
  args.flags = platform::OFN_HIDEREADONLY | platform::OFN_NOCHANGEDIR |
               platform::OFN_PATHMUSTEXIST | platform::OFN_FILEMUSTEXIST;
  // A cancelled save dialog leaves the path as it was. Focus moves to execute either way.
  if (std::optional<std::string> chosen = ui_.SaveFileDialog(args)) {
    m_outputPath = *chosen;
    UpdateData(false);
  }
  SetFocus(IDC_EXECUTE);
}

void ClCondDlg::OnCancel() {
  Message("｢決算書｣の集計を中止します。", platform::MB_OK | platform::MB_ICONINFORMATION);
  EndDialog(IDC_CANCEL);
}

// The platform's confirm command (Enter on a control the key table leaves
// alone, such as a radio button) runs the same checks as the execute button,
// so the dialog never ends with unchecked conditions.
void ClCondDlg::OnOK() { OnExecute(); }

void ClCondDlg::OnCommand(int id) {
  switch (id) {
    case IDC_EXECUTE:
      OnExecute();
      break;
    case IDC_BROWSE:
      OnBrowse();
      break;
    case IDC_CANCEL:
    // The dialog's own cancel button and the platform's cancel command take the same path,
    // including the message.
    case platform::IDCANCEL:
      OnCancel();
      break;
    case platform::IDOK:
      OnOK();
      break;
    default:
      platform::Dialog::OnCommand(id);
      break;
  }
}

bool ClCondDlg::PreTranslateKeyDown(platform::Key key, unsigned mods) {
  // Any Shift, Ctrl or Alt combination falls through to the default handling.
  if (mods & (platform::kModShift | platform::kModCtrl | platform::kModAlt)) return false;
  if (key == platform::Key::F12) {
    OnExecute();
    return true;
  }
  if (key != platform::Key::Enter) return false;

  // The enabled state of the browse button tells whether the path is the caller's. When it is
  // disabled, Enter skips both path and browse and lands on execute.
  const bool pathEditable = IsDlgItemEnabled(IDC_BROWSE);
  switch (GetFocus()) {
    case IDC_START_MONTH:
      FocusAndSelect(IDC_END_MONTH);
      return true;
    case IDC_END_MONTH:
      if (pathEditable) {
        FocusAndSelect(IDC_OUTPUT_PATH);
      } else {
        SetFocus(IDC_EXECUTE);
      }
      return true;
    case IDC_OUTPUT_PATH:
      SetFocus(pathEditable ? IDC_BROWSE : IDC_EXECUTE);
      return true;
    case IDC_BROWSE:
      OnBrowse();
      return true;
    case IDC_EXECUTE:
      OnExecute();
      return true;
    default:
      return false;
  }
}

void ClCondDlg::FocusAndSelect(int editId) {
  SetFocus(editId);
  // The range 0..-1 selects the whole text, so typing replaces it.
  SetSel(editId, 0, -1);
  ScrollCaret(editId);
}
