// The conditions dialog "決算書 - 集計条件" (template 130): company and
// period shown, months, kind of statement of changes and output file chosen,
// the remembered conditions preloaded and stored.
#pragma once
#include <cstdint>
#include <string>

#include "conditions/settings_file.h"
#include "host/env.h"
#include "ui/dialog.h"

// What the run takes from the dialog after an execute.
struct OutputConditions {
  std::int32_t startMonth = 0;  // accounting-month numbers as typed
  std::int32_t endMonth = 0;
  std::int16_t statementKind = 1;  // 1 shareholders' equity, 2 members' equity
  std::string outputPath;          // CP932; the dialog refuses more than 260 bytes
};

// DoModal ends with 1002 after an execute that passed every check, 1003 after
// a cancel or for refused data.
class ClCondDlg : public platform::Dialog {
 public:
  // Files, folders and drives through `env`; the dialog, its message boxes
  // and the save-as dialog through `ui`. Both outlive the dialog.
  ClCondDlg(platform::HWND parent, platform::Env& env, platform::FrontEnd& ui,
            platform::Journal& journal);
  ~ClCondDlg() override;

  // Inputs, written by the run before DoModal (CP932).
  std::string m_periodText;
  std::string m_companyText;
  std::int16_t m_introMonthIndex = 0;
  std::int32_t m_selectedNo = 0;
  char m_dataId[35] = {};
  std::int32_t m_periodStart = 0;
  std::int32_t m_periodEnd = 0;
  std::int32_t m_isPastResults = 0;
  std::int16_t m_companiesAct = 0;
  std::string m_callerPath;
  char m_userId[65] = {};
  // Outputs.
  std::string m_outputPath;
  std::string m_endMonthText;
  std::string m_startMonthText;
  std::int16_t m_statementKind = 1;
  std::int32_t m_pathFixed = 0;
  std::string m_savedPath;

  // The chosen conditions, once DoModal ended other than with 1003.
  OutputConditions Conditions() const;

  // The settings file's line of this user and data set: 1 when found (or
  // written), 0 otherwise.
  int ReadSettings(std::int16_t* startMonth, std::int16_t* endMonth, std::int16_t* kind,
                   std::string* path);
  // path null: the remembered path (m_savedPath) is written.
  int WriteSettings(std::int16_t startMonth, std::int16_t endMonth, std::int16_t kind,
                    const char* path);

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  bool PreTranslateKeyDown(platform::Key key, unsigned mods) override;
  // The platform's confirm command (Enter on a control the key table leaves
  // alone) runs OnExecute, so the dialog never ends unchecked.
  void OnOK() override;
  void OnCancel() override;

  void OnExecute();
  void OnBrowse();
  void FocusAndSelect(int editId);
  void ValidateOutputPath();
  // Data exchange: save (controls to members) or load.
  void UpdateData(bool save);

 private:
  // A message box owned by the dialog, with the program's caption.
  int Message(const char* text, unsigned flags);
  SettingsFile Settings() const;
  platform::Env& env_;
};
