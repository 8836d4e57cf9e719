// The process edge: builds the host from the environment (drive and share
// maps, program folder, journal, caller windows, answer script) and turns
// the arguments into the run's CP932 command line.
#pragma once
#include <memory>
#include <string>

#include "ui/host.h"
#include "ui/script_frontend.h"

namespace platform {
#ifdef _WIN32
class Win32Env;
using SystemEnv = Win32Env;
#else
class PosixEnv;
using SystemEnv = PosixEnv;
#endif
}  // namespace platform

struct HostSetup {
  std::unique_ptr<platform::Journal> journal;
  std::unique_ptr<platform::Env> hostEnv;  // under a fault wrapper, when one is set
  std::unique_ptr<platform::Env> env;
  std::unique_ptr<platform::WindowSystem> windows;
  // The answer script's rules (with no lines when no script is given); the
  // front end takes its actions from it.
  std::unique_ptr<platform::ScriptDriver> script;
  std::unique_ptr<platform::FrontEnd> ui;
  std::string commandLine;   // CP932
  std::string engineDbPath;  // host path

  // False with a message naming the fault; the journal, when one was named,
  // is set up even then so that the refusal can be recorded.
  bool Init(int argc, char** argv, std::string* error);
  // The front end STMTLINK_UI chooses: the windows, when chosen and they can
  // start (false with the cause when they were chosen and cannot), or the
  // answer script.
  bool StartFrontEnd(std::string* error);
  // Once Init and StartFrontEnd succeeded: the host the run works with.
  platform::Host AsHost() const;
  // True when the script front end could not close a dialog.
  bool FrontEndStuck() const;
  // The end of the run: the answer script's unused lines are reported.
  void FinishRun();

 private:
  // The system's Env from the environment; sets engineDbPath and exeDir_.
  bool MakeEnv(const char* argv0, std::string* error);
  bool ApplyFaults(const std::string& faults, platform::SystemEnv& host, std::string* error);
  std::string uiMode_;  // script, gui or auto
  std::string exeDir_;
  bool scripted_ = false;
  // The window front end when windows are chosen and can start; null and a
  // message otherwise.
  std::unique_ptr<platform::FrontEnd> LoadWindows(const std::string& exeDir, bool scripted,
                                                  std::string* error);
  platform::SystemEnv* host_ = nullptr;
};
