// Plays the caller: opens a caller window, starts a program with the
// caller's command line, collects what the window sees and judges it.
#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launch/caller_protocol.h"

namespace launch {

struct LaunchRequest {
  std::string program;                                   // host path of the program
  std::vector<std::pair<std::string, std::string>> env;  // set for the program only
  std::int64_t handle = 0;  // the caller window's handle where the system lets it be chosen
  std::uint32_t message = 0;
  std::int64_t wparam = 0;  // as written on the command line
  std::string outputPath;   // UTF-8 Windows path, empty for none
  std::string journalPath;  // empty: a journal of the launcher's own
  std::string logPath;      // the program's stdout and stderr; empty: the launcher's
  bool report = false;      // print each call as it arrives
  // Called with the caller's command line and the window's handle just
  // before the program starts.
  std::function<void(const std::string& commandLine, std::int64_t handle)> onStart;
};

struct MessageBox {
  std::string caption;  // UTF-8
  std::string text;
  std::string icon;
};

struct LaunchOutcome {
  std::string error;  // the launcher could not run the program; nothing else is set
  std::string commandLine;
  std::int64_t handle = 0;  // the caller window's handle on the command line
  std::vector<CallerEvent> events;
  ProcessEnd end;
  Verdict verdict;
  std::vector<MessageBox> messageBoxes;  // this run's message boxes, from its journal
};

// The command-line text of the caller: "HANDLE,MESSAGE,WPARAM" and, when a
// path is given, ",PATH".
std::string CallerCommandLine(std::int64_t handle, std::uint32_t message, std::int64_t wparam,
                              const std::string& outputPath);

// The wParam as the program keeps it: the low 16 bits, with their sign.
std::int16_t StoredWParam(std::int64_t wparam);

LaunchOutcome Launch(const LaunchRequest& request);

// Set from a signal handler to the signal that asked the launcher to stop;
// a running program gets the same signal.
extern volatile std::sig_atomic_t g_interrupted;

// The messages of the journal lines from `offset` on (msgbox events only).
std::vector<MessageBox> ReadMessageBoxes(const std::string& journalPath, std::uint64_t offset);

}  // namespace launch
