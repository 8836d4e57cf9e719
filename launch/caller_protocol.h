// What a caller window sees of a run, and whether the run kept the caller
// protocol: the window disabled for the whole run, enabled again before the
// result is posted, and exactly one post of the expected message and wParam
// whose lParam is the run's result.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launch {

struct CallerEvent {
  enum class Kind { Disable, Enable, Foreground, Post, Unknown };
  Kind kind = Kind::Unknown;
  std::int64_t msg = 0;
  std::int64_t wparam = 0;
  std::int64_t lparam = 0;
  std::string text;  // the datagram as received
};

// One datagram of a caller window ("enable 0", "enable 1", "foreground",
// "post MSG WPARAM LPARAM"); anything else is Unknown.
CallerEvent ParseDatagram(std::string_view datagram);

// How the launched program ended.
struct ProcessEnd {
  bool signaled = false;
  int signal = 0;
  int status = 0;  // the exit status when not signaled
};

// The launcher's exit statuses. 0 to 2 are the posted RunResult.
enum Status : int {
  kEngineRefused = 3,      // exit status 3 and the window never touched
  kStoppedBeforeLink = 4,  // exit status 2 and the window never touched
  kNoPost = 10,
  kTwoPosts = 11,
  kNeverReenabled = 12,
  kWrongMessage = 13,
  kWrongWParam = 14,
  kNotDisabled = 15,
  kKilled = 16,
  kWrongResult = 17,
  kUnknownCall = 18,
  kUsage = 64,
  kSetupFailed = 70,
};

struct Verdict {
  int status = 0;                   // the launcher's exit status
  int runResult = -1;               // the posted lParam, -1 when none was posted
  std::vector<std::string> broken;  // every broken rule, worst first; empty when kept
  std::string summary;              // one line for a person
};

// The caller's expectation: the message number and wParam it put on the
// command line (the wParam as the program stores it: 16 bits, sign-extended).
Verdict Judge(const std::vector<CallerEvent>& events, std::uint32_t message, std::int16_t wparam,
              const ProcessEnd& end);

// The caller's words for one event ("disabled", "re-enabled", ...).
std::string Describe(const CallerEvent& event, bool wasDisabled);

// What a RunResult means, for a person.
const char* RunResultMeaning(std::int64_t runResult);

}  // namespace launch
