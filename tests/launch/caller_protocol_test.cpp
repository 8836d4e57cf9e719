/*
 * Tests the reading of caller datagrams into events and Judge, which weighs a run's events against
 * the expected protocol and the way the process ended. A sequence of disable, foreground, enable,
 * a single post of the expected message and wParam, and a final enable passes. The verdict's
 * status then equals the post's lParam and the exit code. Any other run gets a numbered status and
 * one or more broken rules. Cases are parsed in datagram order and judged with message 1025 and
 * wParam 3.
 */
#include "launch/caller_protocol.h"

#include <gtest/gtest.h>

#include <csignal>

namespace launch {
namespace {

// Order is kept, since Judge reads the calls as a sequence.
std::vector<CallerEvent> Events(std::initializer_list<const char*> datagrams) {
  std::vector<CallerEvent> events;
  for (const char* d : datagrams) events.push_back(ParseDatagram(d));
  return events;
}

TEST(ParseDatagram, ReadsTheFourCallsAndNothingElse) {
  EXPECT_EQ(ParseDatagram("enable 0").kind, CallerEvent::Kind::Disable);
  EXPECT_EQ(ParseDatagram("enable 1").kind, CallerEvent::Kind::Enable);
  EXPECT_EQ(ParseDatagram("foreground").kind, CallerEvent::Kind::Foreground);
  CallerEvent post = ParseDatagram("post -1 -25536 2");
  ASSERT_EQ(post.kind, CallerEvent::Kind::Post);
  EXPECT_EQ(post.msg, -1);
  EXPECT_EQ(post.wparam, -25536);
  EXPECT_EQ(post.lparam, 2);
  // These are rejected, in turn: an enable flag other than 0 or 1, too few or too many post
  // fields, a non-number, a doubled blank, and empty input.
  for (const char* bad : {"enable 2", "post 1 2", "post 1 2 3 4", "post 1 x 3", "post  1 2 3", ""})
    EXPECT_EQ(ParseDatagram(bad).kind, CallerEvent::Kind::Unknown) << bad;
}

// runResult is the post's lParam, or -1 when the events hold no post; status is the expected
// Verdict status.
struct Case {
  const char* name;
  std::vector<const char*> datagrams;
  ProcessEnd end;
  int status;
  int runResult;
};

TEST(Judge, ProtocolKeptOrTheFirstBrokenRule) {
  // The first field marks an end by signal, the second the signal, the third the exit code.
  const ProcessEnd exit0{false, 0, 0}, exit1{false, 0, 1}, exit2{false, 0, 2}, exit3{false, 0, 3},
      killed{true, SIGTERM, 0};
  const Case cases[] = {
      {"written", {"enable 0", "foreground", "enable 1", "post 1025 3 0", "enable 1"}, exit0, 0, 0},
      {"cancelled",
       {"enable 0", "foreground", "enable 1", "post 1025 3 1", "enable 1"},
       exit1,
       1,
       1},
      {"error", {"enable 0", "foreground", "enable 1", "post 1025 3 2", "enable 1"}, exit2, 2, 2},
      {"engine refused", {}, exit3, kEngineRefused, -1},
      {"refused before the link", {}, exit2, kStoppedBeforeLink, -1},
      {"nothing at all, yet status 0", {}, exit0, kNoPost, -1},
      {"no post", {"enable 0", "foreground", "enable 1", "enable 1"}, exit0, kNoPost, -1},
      {"two posts",
       {"enable 0", "enable 1", "post 1025 3 0", "post 1025 3 0"},
       exit0,
       kTwoPosts,
       0},
      {"posted while disabled",
       {"enable 0", "foreground", "post 1025 3 0"},
       exit0,
       kNeverReenabled,
       0},
      {"never re-enabled, no post", {"enable 0"}, exit0, kNeverReenabled, -1},
      {"wrong message",
       {"enable 0", "enable 1", "post 1026 3 0", "enable 1"},
       exit0,
       kWrongMessage,
       0},
      {"wrong wParam",
       {"enable 0", "enable 1", "post 1025 4 0", "enable 1"},
       exit0,
       kWrongWParam,
       0},
      {"enabled during the run",
       {"enable 0", "enable 1", "enable 0", "enable 1", "post 1025 3 0", "enable 1"},
       exit0,
       kNotDisabled,
       0},
      {"never disabled",
       {"foreground", "enable 1", "post 1025 3 0", "enable 1"},
       exit0,
       kNotDisabled,
       0},
      {"killed", {"enable 0"}, killed, kKilled, -1},
      {"killed after the post", {"enable 0", "enable 1", "post 1025 3 0"}, killed, kKilled, 0},
      {"status differs from the result",
       {"enable 0", "enable 1", "post 1025 3 0", "enable 1"},
       exit2,
       kWrongResult,
       0},
      {"no such result",
       {"enable 0", "enable 1", "post 1025 3 7", "enable 1"},
       exit0,
       kWrongResult,
       7},
      {"unknown call",
       {"enable 0", "minimize", "enable 1", "post 1025 3 0", "enable 1"},
       exit0,
       kUnknownCall,
       0},
  };
  for (const Case& c : cases) {
    std::vector<CallerEvent> events;
    for (const char* d : c.datagrams) events.push_back(ParseDatagram(d));
    Verdict v = Judge(events, 1025, 3, c.end);
    EXPECT_EQ(v.status, c.status) << c.name << ": " << v.summary;
    EXPECT_EQ(v.runResult, c.runResult) << c.name;
    // This holds whatever each k constant is: statuses under 10 must come with no broken rule, and
    // those of 10 and above with at least one.
    EXPECT_EQ(v.broken.empty(), c.status < 10) << c.name;
  }
}

// 40000 - 65536 = -25536 is the int16 the program posts. The message 0xFFFFFFFF must match the
// parsed -1, so status 0 shows both comparisons succeed.
TEST(Judge, ComparesTheWParamAsStoredAndTheMessageAsUnsigned) {
  // 40000 does not fit 16 bits: the program posts it sign-extended.
  Verdict v = Judge(Events({"enable 0", "enable 1", "post -1 -25536 0", "enable 1"}), 0xFFFFFFFFu,
                    static_cast<std::int16_t>(40000 - 65536), ProcessEnd{});
  EXPECT_EQ(v.status, 0) << v.summary;
}

// No signal ends a process on Windows: the program's end is its exit code.
#ifndef _WIN32
TEST(Judge, NamesTheSignal) {
  // SIGSEGV ends the run after a lone "enable 0", so three rules break: the signal, the window
  // left disabled, and no post.
  Verdict v = Judge(Events({"enable 0"}), 1025, 3, ProcessEnd{true, SIGSEGV, 0});
  ASSERT_FALSE(v.broken.empty());
  EXPECT_NE(v.broken.front().find("SIGSEGV"), std::string::npos) << v.broken.front();
  // The window left disabled and the missing post are reported as well.
  EXPECT_EQ(v.broken.size(), 3u);
}
#endif

}  // namespace
}  // namespace launch
