/*
 * ClLinkApp carries one link run. InitInstance initiates the engine connection, reads the caller
 * link from the command line set through SetCommandLine, and moves into the program folder for the
 * compatibility check. It then asks the engine for ExpSysLink, loads the selected data and
 * consumption-tax records and shows the conditions dialog. RunAfterConditions drives the progress
 * window, account aggregation into sums_, the notes and the XML write. runResult_ and
 * initiateFailed_ record how the run ended; ExitInstance closes the engine connection and posts
 * runResult_ to a linked caller, and ExitStatus maps both flags to the process status.
 */
#include "app/link_app.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/progress_dlg.h"
#include "conditions/cond_dlg.h"
#include "conditions/months.h"
#include "conditions/path_checks.h"
#include "host/cp932.h"
#include "host/decimal.h"
#include "host/profile.h"
#include "report/kessansho_xml.h"
#include "report/notes_source.h"
#include "res/edition.h"
#include "res/resources.h"
#include "statements/kessansho_source.h"
#include "ui/window_handles.h"

namespace {

using platform::ReadLong;

// Shown by Fail, which also sets run result 2.
constexpr char kAggregationFailed[] =
    "勘定科目の集計に失敗しました。\n\nアプリケーションを終了します。";
constexpr char kWriteFailed[] =
    "XMLファイルの出力に失敗しました。\n\nアプリケーションを終了します。";

// The run's conditions dialog names its window for the journal as soon as it
// has one, so that message boxes it owns are attributed to it.
class RunConditionsDialog : public ClCondDlg {
 public:
  using ClCondDlg::ClCondDlg;
  // The window is named before the base initialisation so that boxes raised during it are already
  // attributed.
  bool OnInitDialog() override {
    journal_.NameWindow(GetSafeHwnd(), "conditions");
    return ClCondDlg::OnInitDialog();
  }
};

}  // namespace

void ClLinkApp::Explain(const std::string& what, const std::string& details) {
  // Both parts pass through ValidUtf8 so the line written is UTF-8 text.
  std::fprintf(stderr, "%s: %s: %s\n", CurrentEdition().programName,
               platform::ValidUtf8(what).c_str(), platform::ValidUtf8(details).c_str());
}

ClLinkApp::ClLinkApp(const platform::Host& host) : host_(host) {}
ClLinkApp::~ClLinkApp() = default;

// The line is "window,message,wparam,path". "1234,1025,7,C:\out\a.xml" gives window 1234, message
// 1025, wParam 7 and that path, and returns 1. Fields read before a missing comma stay set while 0
// is returned: "1234,1025" sets window and message only. An empty path after the third comma
// leaves callerOutputPath_ unchanged.
int ClLinkApp::ParseCallerLink(const std::string& text) {
  // The text is read whole: a cut would change the output path of field 4.
  if (text.empty()) return 0;
  std::size_t c1 = text.find(',');
  if (c1 == std::string::npos) return 0;
  callerWindow_ = static_cast<platform::HWND>(ReadLong(text.substr(0, c1)));
  std::size_t c2 = text.find(',', c1 + 1);
  if (c2 == std::string::npos) return 0;
  callerMessage_ = static_cast<std::uint32_t>(ReadLong(text.substr(c1 + 1, c2 - c1 - 1)));
  std::size_t c3 = text.find(',', c2 + 1);
  if (c3 == std::string::npos) return 0;
  // The value is cut to 16 bits and then read as signed, so 65535 becomes -1.
  callerWParam_ = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(ReadLong(text.substr(c2 + 1, c3 - c2 - 1))));
  if (c3 + 1 < text.size()) callerOutputPath_ = text.substr(c3 + 1);
  return 1;
}

int ClLinkApp::CheckTargetProgram(int showMessage) {
  platform::Env& env = host_.env;
  std::string path = env.GetCurrentDirectory();
  // Over 260 bytes the folder is dropped and only the bare file name is looked up.
  if (path.size() > 260) path.clear();  // as a 261-byte buffer would not take it
  if (!path.empty() && !platform::EndsInBackslash(path) && path.size() < 516) path += '\\';
  path += "ZeimarkDef.ini";

  int outcome;
  std::string why;    // after the file's name
  std::string cause;  // the whole cause, when the file's name is not enough
  if (platform::Status found = env.Access(path, 0); !found) {
    outcome = -1;
    cause = platform::FailureText(env, found, "the compatibility file was not found:", path);
  } else {
    std::string value =
        platform::GetPrivateProfileString(env, "ProgramLevel", "QX71", "1", 16, path);
    if (value.empty()) {
      outcome = -1;
      why = "[ProgramLevel] QX71 is empty";
    } else {
      int level = ReadLong(value);
      // Level 3 fits (0), below 3 gives 1, and above 3 gives 2: QX71=2 gives 1, QX71=5 gives 2. A
      // missing file or an empty value gives -1.
      outcome = level == 3 ? 0 : (level < 3 ? 1 : 2);
      // A file that cannot be read gives the default level 1.
      if (outcome != 0) {
        std::string content;
        // The file is read again only to tell a real level apart from the default that an
        // unreadable file produces.
        why = platform::ReadWholeFile(env, path, &content)
                  ? "[ProgramLevel] QX71 is " + platform::Cp932ToUtf8(value) + ", not 3"
                  : std::string("unreadable (its level reads as the default 1)");
      }
    }
  }
  if (outcome != 0 && showMessage) {
    Explain("the target program's settings do not fit",
            cause.empty() ? platform::PlaceText(env, path) + ": " + why : cause);
  }

  static const struct {
    int code;
    const char* text;
  } kMessages[] = {
      {-1,
       "動作環境が不正です。\nES_APRPACKAGENAMEが正しくインストールされているか確認してくださ"
       "い。"},
      {1,
       "ご利用の連動コンポーネントは、インストールされているES_APRPACKAGENAMEでは使用できません"
       "。\nES_APRPACKAGENAMEの最新版を入手してインストールしてからご利用ください。"},
      {2,
       "ご利用の連動コンポーネントは、インストールされているES_APRPACKAGENAMEでは使用できません"
       "。\n連動コンポーネントの最新版を入手してインストールしてからご利用ください。"},
  };
  // Each non-zero outcome has a message and returns 0, so 1 is returned only when the level is
  // exactly 3.
  for (const auto& m : kMessages) {
    if (m.code != outcome) continue;
    if (showMessage)
      ClLdgConnect::Inst()->DispMsg(callerWindow_, m.text, kMessageCaption,
                                    platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}

int ClLinkApp::FindSelectedData(StDATAINFO* record) {
  // The data set object is fetched once and kept for later calls and for the conditions dialog.
  if (!selectedData_)
    selectedData_ = static_cast<ClSetData*>(ClDataMgr::Inst()->GetSetObject(5, 1));
  char user[65] = {};
  ClSysUser* sysUser = ClDataMgr::Inst()->GetSysUserObject();
  sysUser->GetCurUserID(user);
  long first = 0, second = 0;
  sysUser->GetSelectedNo(user, &first, &second);
  // The record is zeroed before any lookup, so a failure leaves it all zero.
  std::memset(record->raw, 0, sizeof record->raw);
  if (!selectedData_) return 0;

  long cursor = 0;
  selectedData_->GetDatCursor(&cursor);
  selectedData_->ReadyDat(cursor, 0);
  int found = 0;
  StDATAINFO work{};
  // WalkDat gives 0 while records remain; the second selected number is matched against each
  // record's data number, and the cursor is released either way.
  while (selectedData_->WalkDat(&work, cursor) == 0) {
    if (rec::I32(work.raw, StDATAINFO::kDataNo) == second) {
      std::memcpy(record->raw, work.raw, sizeof record->raw);
      found = 1;
      break;
    }
    std::memset(work.raw, 0, sizeof work.raw);
  }
  selectedData_->ReleaseDatCursor(cursor);
  return found;
}

int ClLinkApp::GetShohizeiInfo(StSHOHIZEIINFO* record, const char* dataId) {
  auto* tax = static_cast<ClSetShohizei*>(ClDataMgr::Inst()->GetSetObject(4, 1));
  if (!tax) return 0;
  tax->AttachSetMgr(ClDataMgr::Inst()->GetSetMgr());
  tax->SetCurDataID(dataId);
  StSHOHIZEIINFO work{};
  // Get returns non-zero on failure, and the caller's record is then left untouched.
  if (tax->Get(&work) != 0) return 0;
  std::memcpy(record->raw, work.raw, sizeof record->raw);
  return 1;
}

bool ClLinkApp::InitInstance() {
  const EditionProfile& edition = CurrentEdition();

  ClLdgConnect* connect = ClLdgConnect::Inst();
  connect->m_caption = kMessageCaption;
  connect->SetAppType(edition.appType);
  connect->SetUseDataType(1);
  initiateResult_ = connect->Initiate();
  // Only initiateFailed_ is set, which makes ExitStatus 3 whatever runResult_ holds.
  if (initiateResult_ != 0) {
    initiateFailed_ = true;
    return false;
  }

  int linked = ParseCallerLink(commandLine_);
  // The handle read from the command line owns the compatibility messages
  // even when the rest of the line was not accepted.
  if (callerWindow_ != 0) {
    platform::ReserveWindowHandle(callerWindow_);
    host_.journal.NameWindow(callerWindow_, "caller");
  }
  if (linked == 1) {
    callerLinked_ = 1;
    callerWindowObject_ = callerWindow_;
    // The caller stays disabled for the whole run; ExitInstance enables it again.
    host_.windows.EnableWindow(callerWindow_, false);
    connect->m_owner = callerWindow_;
  }

  std::string folder = FolderPartOf(host_.env.GetModuleFileName());
  // The check below reads ZeimarkDef.ini from the current folder, so it must run after this move.
  if (!folder.empty()) host_.env.SetCurrentDirectory(folder);

  if (!CheckTargetProgram(1)) {
    runResult_ = 2;
    return false;
  }
  // 1 counts as a stop without error (result 1); any other non-zero value is an error (result 2).
  int sysLink = connect->ExpSysLink();
  if (sysLink == 1) {
    Explain("the engine stopped the run", "ExpSysLink returned 1 (cancelled)");
    runResult_ = 1;
    return false;
  }
  if (sysLink != 0) {
    Explain("the engine refused the run", "ExpSysLink returned " + std::to_string(sysLink));
    runResult_ = 2;
    return false;
  }

  StDATAINFO data{};
  StSHOHIZEIINFO tax{};
  // Both results are ignored: a missing selection leaves zeroed records, and the tax lookup then
  // gets whatever id the zeroed record holds.
  FindSelectedData(&data);
  GetShohizeiInfo(&tax, rec::Text(data.raw, StDATAINFO::kDataId));

  RunConditionsDialog conditions(callerWindowObject_, host_.env, host_.ui, host_.journal);
  {
    ClSysUser* sysUser = ClDataMgr::Inst()->GetSysUserObject();
    sysUser->GetCurUserID(conditions.m_userId);
    long first = 0, second = 0;
    sysUser->GetSelectedNo(conditions.m_userId, &first, &second);
    conditions.m_selectedNo = static_cast<std::int32_t>(first);
    if (selectedData_) ClUtyDBHpr::MakeIDStr(selectedData_->GetSelectedInfo(), conditions.m_dataId);
    std::int16_t intro = rec::I16(data.raw, StDATAINFO::kIntroMonthIndex);
    // An intro month index of 99 marks past results.
    conditions.m_isPastResults = intro == 99 ? 1 : 0;
    conditions.m_callerPath.clear();
    if (callerLinked_ == 1) conditions.m_callerPath = callerOutputPath_;
    std::int32_t start = rec::I32(data.raw, StDATAINFO::kPeriodStart);
    std::int32_t end = rec::I32(data.raw, StDATAINFO::kPeriodEnd);
    conditions.m_periodStart = start;
    conditions.m_periodEnd = end;
    conditions.m_introMonthIndex = intro;
    // The company name may hold up to 259 bytes: the text is built whole.
    const char* company = rec::Text(data.raw, StDATAINFO::kCompanyName);
    conditions.m_companyText = " ";
    conditions.m_companyText.append(
        company, strnlen(company, StDATAINFO::kPeriodStart - StDATAINFO::kCompanyName));
    char period[128];
    // Dates are yyyymmdd integers: 20230401 becomes "2023/04/01", giving " 2023/04/01～2024/03/31".
    std::snprintf(period, sizeof period, " %04d/%02d/%02d～%04d/%02d/%02d", start / 10000,
                  start % 10000 / 100, start % 100, end / 10000, end % 10000 / 100, end % 100);
    conditions.m_periodText = period;
    conditions.m_companiesAct = static_cast<std::int16_t>(data.raw[StDATAINFO::kCompaniesAct]);
  }

  // Result 1003 from the dialog is treated as a cancel: result 1, no document.
  if (conditions.DoModal() == 1003) {
    runResult_ = 1;
    return false;
  }
  return RunAfterConditions(conditions, data, tax);
}

// The run after the conditions: the progress window, the aggregation, the
// notes, the document, the remembered conditions and the closing message.
bool ClLinkApp::RunAfterConditions(ClCondDlg& conditions, const StDATAINFO& data,
                                   const StSHOHIZEIINFO& tax) {
  const OutputConditions chosen = conditions.Conditions();
  // The progress window is reset only after the inner block, whose source and writer hold raw
  // pointers to it.
  std::unique_ptr<ClProgressDlg> progress = OpenProgress();
  bool written = false;
  {
    ClKessanshoSource source(host_.env);
    ClNotesSource notes(host_.env);
    source.SetProgress(progress.get());
    source.SetSums(&sums_);
    ClKessanshoXml xml(host_.env, host_.ui);
    xml.SetProgress(progress.get());
    xml.SetSums(&sums_);
    xml.SetOwnerWindow(progress->GetSafeHwnd());
    xml.SetStatementKind(chosen.statementKind);
    xml.SetFallbackProgramName(CurrentEdition().fallbackProgramName);
    xml.SetConnectedProgramVersion(LoadResourceString(1));

    // The steps stop at the first failure: aggregation, then notes, then the write, each failure
    // choosing the message Fail shows.
    if (!AggregateAccounts(source, chosen, data, tax)) {
      Fail(*progress, kAggregationFailed);
    } else if (!ReadNotes(notes, xml, *progress) || !WriteDocument(xml, chosen.outputPath, data)) {
      Fail(*progress, kWriteFailed);
    } else {
      // A path the caller gave is never remembered in place of the user's.
      conditions.WriteSettings(static_cast<std::int16_t>(chosen.startMonth),
                               static_cast<std::int16_t>(chosen.endMonth), chosen.statementKind,
                               callerLinked_ == 1 ? nullptr : chosen.outputPath.c_str());
      std::fprintf(stderr, "%s: document written: %s\n", CurrentEdition().programName,
                   platform::PlaceText(host_.env, chosen.outputPath).c_str());
      // The dialog ends before the closing box, which is still owned by the progress window's
      // handle.
      progress->EndDialog(1);
      host_.ui.MessageBox(progress->GetSafeHwnd(),
                          "決算書情報の出力が終了しました。\n\nアプリケーションを終了します。",
                          kMessageCaption, platform::MB_OK | platform::MB_ICONINFORMATION);
      written = true;
    }
    // xml, then notes and source, are destroyed here.
  }
  progress.reset();
  return written;
}

std::unique_ptr<ClProgressDlg> ClLinkApp::OpenProgress() {
  auto progress = std::make_unique<ClProgressDlg>(0, host_.ui, host_.journal);
  progress->Create(0);
  host_.journal.NameWindow(progress->GetSafeHwnd(), "progress");
  // Linked runs parent the progress window to the caller's window.
  if (callerWindowObject_ != 0) progress->SetParent(callerWindowObject_);
  progress->ShowWindow(true);
  progress->InitProgress();
  return progress;
}

// A failure ends the progress display behind its message, owned by it.
void ClLinkApp::Fail(ClProgressDlg& progress, const char* message) {
  host_.ui.MessageBox(progress.GetSafeHwnd(), message, kMessageCaption,
                      platform::MB_OK | platform::MB_ICONEXCLAMATION);
  progress.EndDialog(1);
  runResult_ = 2;
}

// A window built without the fiscal period would select the wrong months,
// and a partial account list must never become a document that claims to be
// complete.
bool ClLinkApp::AggregateAccounts(ClKessanshoSource& source, const OutputConditions& chosen,
                                  const StDATAINFO& data, const StSHOHIZEIINFO& tax) {
  StFINDINFO window{};
  if (!BuildSearchWindow(host_.env, &window, &data, chosen.startMonth, chosen.endMonth)) {
    Explain("the accounts cannot be aggregated", "the fiscal period's months cannot be had");
    return false;
  }
  // Any non-zero tax flag byte counts as 1.
  int taxFlag = tax.raw[StSHOHIZEIINFO::kTaxFlag] != 0 ? 1 : 0;
  if (source.Aggregate(taxFlag, &window, &data) == 0) {
    Explain("the accounts cannot be aggregated", source.FailureCause());
    return false;
  }
  return true;
}

// The notes, when the data set keeps them and shows them. Notes that could
// not be read for want of memory (or whose settings could not be, so that
// they look switched off) would be missing from a document that claims to be
// whole: false then.
bool ClLinkApp::ReadNotes(ClNotesSource& notes, ClKessanshoXml& xml, ClProgressDlg& progress) {
  if (xml.ReadNotes(notes)) {
    std::string warning = UnsupportedNotesWarning(xml.NoteDisplayFlags());
    // The unsupported-notes box is skipped when memory ran out, since the run fails on that just
    // below.
    if (!warning.empty() && !notes.AllocationFailed())
      host_.ui.MessageBox(progress.GetSafeHwnd(), warning, kMessageCaption,
                          platform::MB_OK | platform::MB_ICONEXCLAMATION);
  }
  // The progress base is set whether or not notes were read.
  xml.SetProgressBase(500);
  if (notes.AllocationFailed()) {
    Explain("the document was not written", notes.FailureCause());
    return false;
  }
  return true;
}

// A failure of the file is named with the host's reason; a refused text or
// a failed section names itself.
bool ClLinkApp::WriteDocument(ClKessanshoXml& xml, const std::string& outputPath,
                              const StDATAINFO& data) {
  // A non-zero result means written. A file error takes precedence over a named cause; when there
  // is neither, nothing is printed but false is still returned.
  if (xml.WriteReport(outputPath.c_str(), callerWParam_, &data) != 0) return true;
  if (!xml.FileError().ok())
    std::fprintf(stderr, "%s: %s\n", CurrentEdition().programName,
                 platform::FailureText(host_.env, xml.FileError(),
                                       "the document could not be written:", outputPath)
                     .c_str());
  else if (!xml.FailureCause().empty())
    Explain("the document was not written", xml.FailureCause());
  return false;
}

int ClLinkApp::ExitInstance() {
  // The engine connection is closed in this order: log out, terminate, release.
  sums_.clear();
  ClLdgConnect* connect = ClLdgConnect::Inst();
  connect->LogOut();
  connect->Terminate();
  connect->Release();
  if (callerLinked_ == 1) {
    platform::WindowSystem& w = host_.windows;
    w.SetForegroundWindow(callerWindow_);
    w.EnableWindow(callerWindow_, true);
    // The caller receives its own message with its wParam, and runResult_ as the lParam.
    w.PostMessage(callerWindow_, callerMessage_, static_cast<std::intptr_t>(callerWParam_),
                  static_cast<std::intptr_t>(runResult_));
    w.EnableWindow(callerWindow_, true);
  }
  return 0;
}

int ClLinkApp::ExitStatus() const {
  // The initiate failure is tested first, since InitInstance leaves runResult_ at 0 in that case.
  if (initiateFailed_) return 3;
  if (runResult_ == 1) return 1;
  if (runResult_ != 0) return 2;
  return 0;
}
