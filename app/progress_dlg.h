// The progress window shown while the run aggregates and writes: a main bar
// over a per-mille scale and a short secondary bar that cycles at every step.
#pragma once
#include <cstdint>

#include "statements/progress_sink.h"
#include "ui/dialog.h"

class ClProgressDlg : public platform::Dialog, public ClProgressSink {
 public:
  ClProgressDlg(platform::HWND parent, platform::FrontEnd& ui, platform::Journal& journal);
  ~ClProgressDlg() override;

  void InitProgress();
  void AdvanceTo(std::int16_t from, std::int16_t to) override;
  void Tick() override;

  long MainSteps() const;
  long Ticks() const { return ticks_; }

 private:
  long ticks_ = 0;
};
