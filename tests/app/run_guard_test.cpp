/*
 * Checks GuardedRun, which runs a callable under a program name and gets its journal only through
 * a second callable. Any exception that escapes, whether a standard one or not, gives status 2,
 * one line on stderr naming it, and one exit event in the journal. A normal return passes its
 * status through and writes nothing.
 */
#include "app/run_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/line_journal.h"

namespace {

using CollectingJournal = test_support::LineJournal;

TEST(GuardedRun, AnEscapingExceptionEndsTheRunWithStatus2AndTheExitEvent) {
  CollectingJournal journal;
  const struct {
    std::function<int()> run;
    const char* line;
  } kCases[] = {
      {[]() -> int { throw std::bad_alloc(); },
       "prog: the run stopped on an unexpected error: std::bad_alloc\n"},
      {[]() -> int { throw std::runtime_error("disk \xFF gone"); },
       "prog: the run stopped on an unexpected error: disk \xEF\xBF\xBD gone\n"},
      {[]() -> int { throw 7; },
       "prog: the run stopped on an unexpected error: unknown exception\n"},
  };
  // The journal is cleared for each case, so the one-line check covers that case alone.
  for (const auto& c : kCases) {
    journal.lines.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(GuardedRun("prog", c.run, [&] { return &journal; }), 2);
    // In the second case the \xFF byte comes out as EF BF BD, the UTF-8 replacement character, and
    // the rest of the message is kept.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    ASSERT_EQ(journal.lines.size(), 1u);
    EXPECT_NE(journal.lines[0].find("\"ev\":\"exit\""), std::string::npos) << journal.lines[0];
    EXPECT_NE(journal.lines[0].find("\"status\":2"), std::string::npos) << journal.lines[0];
  }
}

TEST(GuardedRun, AnOrdinaryRunKeepsItsStatusAndWritesNothing) {
  CollectingJournal journal;
  testing::internal::CaptureStderr();
  EXPECT_EQ(GuardedRun(
                "prog", [] { return 1; }, [&] { return &journal; }),
            1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(journal.lines.empty());
  // No journal yet (the setup itself failed): the line still comes.
  testing::internal::CaptureStderr();
  // A null journal does not stop the stderr line, so the failure is still reported when there is
  // nowhere to log the exit event.
  EXPECT_EQ(GuardedRun(
                "prog", []() -> int { throw std::bad_alloc(); },
                [] { return static_cast<platform::Journal*>(nullptr); }),
            2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("std::bad_alloc"), std::string::npos);
}

}  // namespace
