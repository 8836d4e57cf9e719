// The system's part of a launch: the caller window, the program started as a
// process with the caller's command line naming that window, and what the
// window saw until the program ended. The POSIX form is in posix/, the
// Windows form in win32/.
#pragma once
#include <functional>
#include <string>

#include "launch/launcher.h"

namespace launch {

// Fills out.commandLine, out.handle, out.events, out.end and, from the run's
// journal, out.messageBoxes; or out.error when the run could not be made.
// `seen` is called with each event as the window sees it.
void RunProgram(const LaunchRequest& request, LaunchOutcome& out,
                const std::function<void(const CallerEvent&)>& seen);

// A signal's name and meaning, for a person.
std::string SignalText(int sig);

}  // namespace launch

namespace launch {

// The system's names and ways around a program file.
extern const char kProgramSuffix[];    // "" or ".exe"
extern const char kPathListSeparator;  // of PATH

// The folder of the launcher's own program.
std::string SelfFolder();
// A program file that can be run.
bool IsProgram(const std::string& path);
// The caller window's handle when none is chosen; 0 where the system gives
// the window its handle.
std::int64_t DefaultHandle();
// Whether --handle can choose the window's handle.
bool HandleCanBeChosen();
// A command-line argument of the launcher as UTF-8.
std::string ArgumentText(const std::string& argument);
// A host path in the Windows form the edition will see (UTF-8); `drivesText`
// is the drive map where the system needs one. Empty with *error set when the
// path has no Windows form.
std::string WindowsFormOf(const std::string& hostPath, const std::string& drivesText,
                          std::string* error);

}  // namespace launch
