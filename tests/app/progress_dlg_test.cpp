#include "app/progress_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resources.h"
#include "tests/support/fakes.h"
#include "ui/frontend.h"

namespace {

// Counts repaints; the progress dialog needs nothing else of a front end.
class CountingFrontEnd : public test_support::RecordingFrontEnd {
 public:
  void Repaint(platform::Dialog&) override { ++repaints; }
  long repaints = 0;
};

class CaptionJournal : public platform::Journal {
 public:
  void WriteLine(const std::string& line) override {
    if (line.find("\"ev\":\"caption\"") != std::string::npos) ++captions;
  }
  int captions = 0;
};

class ProgressDlgTest : public testing::Test {
 protected:
  ProgressDlgTest() {
    dlg_.Create(0);
    dlg_.InitProgress();
    journal_.captions = 0;
    ui_.repaints = 0;
  }
  CountingFrontEnd ui_;
  CaptionJournal journal_;
  ClProgressDlg dlg_{0, ui_, journal_};
};

std::string Caption(int percent) { return "集計中 " + std::to_string(percent) + "％"; }

TEST_F(ProgressDlgTest, RangesStepOncePerPositionAndCaptionAtMultiplesOfTen) {
  const struct {
    std::int16_t from, to;
    long steps;        // main bar steps of this call
    int captions;      // caption changes of this call
    const char* last;  // caption afterwards, or null when unchanged
    int lastPercent;
  } kCases[] = {
      {0, 100, 101, 11, "", 10},    // 0, 10, ..., 100
      {100, 300, 201, 21, "", 30},  // starts where the last ended: 100 again
      {5, 9, 5, 0, nullptr, 0},     // no multiple of ten: caption stays
      {9, 5, 0, 0, nullptr, 0},     // backwards: nothing
      {995, 1000, 6, 1, "", 100},
  };
  long totalSteps = 0;
  std::string caption;
  for (const auto& c : kCases) {
    journal_.captions = 0;
    const long ticksBefore = dlg_.Ticks();
    ui_.repaints = 0;
    dlg_.AdvanceTo(c.from, c.to);
    totalSteps += c.steps;
    if (c.last != nullptr) caption = Caption(c.lastPercent);
    EXPECT_EQ(dlg_.MainSteps(), totalSteps) << c.from << "-" << c.to;
    EXPECT_EQ(journal_.captions, c.captions) << c.from << "-" << c.to;
    EXPECT_EQ(dlg_.GetWindowText(), caption) << c.from << "-" << c.to;
    // One tick per position; each tick repaints six times, the step once more.
    EXPECT_EQ(dlg_.Ticks() - ticksBefore, c.steps);
    EXPECT_EQ(ui_.repaints, c.steps * 7);
  }
}

TEST_F(ProgressDlgTest, ACompleteRunSteps1007TimesAndEndsAt100Percent) {
  const std::int16_t ranges[][2] = {{0, 100},   {100, 300}, {300, 400}, {400, 500},
                                    {500, 600}, {600, 700}, {700, 1000}};
  for (const auto& r : ranges) dlg_.AdvanceTo(r[0], r[1]);
  EXPECT_EQ(dlg_.MainSteps(), 1007);
  EXPECT_EQ(dlg_.GetWindowText(), Caption(100));
}

TEST_F(ProgressDlgTest, EveryTickRunsSixPassesOverTheSecondaryBarFromZero) {
  for (int n = 1; n <= 2; ++n) {
    dlg_.Tick();
    EXPECT_EQ(dlg_.StepCount(IDC_PROGRESS_SUB), 6 * n);
    // Six steps of one over 0..5 from 0: up to 5, then past the end to 0.
    EXPECT_EQ(dlg_.GetPos(IDC_PROGRESS_SUB), 0);
    EXPECT_EQ(ui_.repaints, 6 * n);
  }
  EXPECT_EQ(dlg_.MainSteps(), 0);
  EXPECT_EQ(journal_.captions, 0);
}

}  // namespace
