// Stand-ins that several test programs share: a front end that records the
// message boxes it is shown, and an Env with nothing behind it.
#pragma once
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/types.h"
#include "ui/frontend.h"

namespace test_support {

struct ShownBox {
  platform::HWND owner;
  std::string text;
  std::string caption;
  unsigned type;
};

// Records every message box and answers with `answer`; has no dialogs.
class RecordingFrontEnd : public platform::FrontEnd {
 public:
  int MessageBox(platform::HWND owner, const std::string& text, const std::string& caption,
                 unsigned type) override {
    boxes.push_back({owner, text, caption, type});
    return answer;
  }
  std::optional<std::string> SaveFileDialog(const platform::FileDialogArgs&) override {
    return std::nullopt;
  }
  void OpenModal(platform::Dialog&) override {}
  bool NextUserAction(platform::Dialog&) override { return false; }
  void CloseModal(platform::Dialog&) override {}
  void CreateModeless(platform::Dialog&) override {}
  void Repaint(platform::Dialog&) override {}
  void Destroy(platform::Dialog&) override {}

  std::vector<ShownBox> boxes;
  int answer = platform::IDOK;
};

// An Env with nothing behind it: every file operation fails. Wrap it in a
// FaultEnv where only MayAllocate matters, or derive to answer one question.
class NullEnv : public platform::Env {
 public:
  platform::Status Access(const std::string&, int) override { return Refused(); }
  bool IsDirectory(const std::string&) override { return false; }
  platform::DriveType GetDriveType(const std::string&) override {
    return platform::DriveType::NoRootDir;
  }
  platform::Status CreateDirectory(const std::string&) override { return Refused(); }
  platform::Status RemoveDirectory(const std::string&) override { return Refused(); }
  std::optional<platform::FileStatus> GetStatus(const std::string&) override {
    return std::nullopt;
  }
  platform::Status Open(const std::string&, platform::OpenMode,
                        std::unique_ptr<platform::File>* file) override {
    file->reset();
    return Refused();
  }
  platform::Status DeleteFile(const std::string&) override { return Refused(); }
  platform::Status ReplaceFile(const std::string&, const std::string&) override {
    return Refused();
  }
  std::string GetTempPath() override { return "C:\\TEMP\\"; }
  std::string GetCurrentDirectory() override { return "C:\\"; }
  platform::Status SetCurrentDirectory(const std::string&) override { return Refused(); }
  std::string GetModuleFileName() override { return "C:\\stmtlink.exe"; }

 private:
  static platform::Status Refused() { return platform::Status::FromErrno(ENOENT, ""); }
};

}  // namespace test_support
