// Stand-ins that several test programs share: a front end that records the
// message boxes it is shown, and an Env with nothing behind it.
#pragma once
#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/journal.h"
#include "host/types.h"
#include "host/windows.h"
#include "ui/dialog.h"
#include "ui/frontend.h"

namespace test_support {

struct ShownBox {
  platform::HWND owner;
  std::string text;  // CP932
  std::string caption;
  unsigned type;
  int focusBefore;  // focus of the running modal dialog when the box came up
};

// The test's user: records every message box and save-as dialog and plays
// the steps given for a modal dialog.
class RecordingFrontEnd : public platform::FrontEnd {
 public:
  // A box gets the next of `answers`; then `answer` when set; else OK, or
  // Yes on a Yes/No box.
  int MessageBox(platform::HWND owner, const std::string& text, const std::string& caption,
                 unsigned type) override {
    boxes.push_back({owner, text, caption, type, running ? running->GetFocus() : 0});
    if (!answers.empty()) {
      const int next = answers.front();
      answers.pop_front();
      return next;
    }
    if (answer) return *answer;
    return (type & 0x0Fu) == platform::MB_YESNO ? platform::IDYES : platform::IDOK;
  }
  // The next of `files`; cancelled when there is none.
  std::optional<std::string> SaveFileDialog(const platform::FileDialogArgs& args) override {
    fileDialogs.push_back(args);
    if (files.empty()) return std::nullopt;
    std::optional<std::string> f = files.front();
    files.pop_front();
    return f;
  }
  // Runs the steps; a dialog still open when they are used up is left open
  // (DoModal gives -1) so that its state can be looked at.
  void OpenModal(platform::Dialog& dialog) override { running = &dialog; }
  bool NextUserAction(platform::Dialog& dialog) override {
    if (steps.empty()) return false;
    auto step = std::move(steps.front());
    steps.pop_front();
    step(dialog);
    return true;
  }
  void CloseModal(platform::Dialog&) override { running = nullptr; }
  void CreateModeless(platform::Dialog&) override {}
  void Repaint(platform::Dialog&) override {}
  void Destroy(platform::Dialog&) override {}

  std::vector<ShownBox> boxes;
  std::deque<int> answers;
  std::optional<int> answer;
  std::vector<platform::FileDialogArgs> fileDialogs;
  std::deque<std::optional<std::string>> files;
  std::deque<std::function<void(platform::Dialog&)>> steps;  // the user's actions
  platform::Dialog* running = nullptr;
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

// No foreign window exists: every call does nothing.
class NoWindows : public platform::WindowSystem {
 public:
  bool EnableWindow(platform::HWND, bool) override { return false; }
  bool SetForegroundWindow(platform::HWND) override { return false; }
  bool PostMessage(platform::HWND, std::uint32_t, std::intptr_t, std::intptr_t) override {
    return false;
  }
  bool IsWindow(platform::HWND) override { return false; }
};

// An Env that forwards every call to the Env a test points it at, so that an
// object built once over it can meet a failing Env in one case and the real
// one in the next.
class SwitchEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  void Use(platform::Env& target) { SetInner(target); }
};

}  // namespace test_support
