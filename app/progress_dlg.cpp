/*
 * Drives the two bars of the progress window. The main bar runs over 0 to 1000 in steps of one,
 * and each main step sweeps the secondary bar from 0 to 5 while the window is pulled to the front.
 * The destructor journals the main step count and the number of sweeps.
 */
#include "app/progress_dlg.h"

#include <cstdio>

#include "res/resources.h"

ClProgressDlg::ClProgressDlg(platform::HWND parent, platform::FrontEnd& ui,
                             platform::Journal& journal)
    : platform::Dialog(ProgressDialogTemplate(), parent, ui, journal) {}

ClProgressDlg::~ClProgressDlg() {
  // The window exists from Create on; its close is journaled on every path.
  if (GetSafeHwnd() != 0) {
    journal_.ProgressClose(MainSteps(), ticks_);
    DestroyWindow();
  }
}

long ClProgressDlg::MainSteps() const { return StepCount(IDC_PROGRESS_MAIN); }

void ClProgressDlg::InitProgress() {
  SetRange(IDC_PROGRESS_MAIN, 0, 1000);
  SetStep(IDC_PROGRESS_MAIN, 1);
  SetPos(IDC_PROGRESS_MAIN, 0);
}

void ClProgressDlg::AdvanceTo(std::int16_t from, std::int16_t to) {
  // Both ends are included, so AdvanceTo(0, 20) makes 21 steps. The caption changes at every tenth
  // per-mille value, so 250 shows 25.
  for (int i = from; i <= to; ++i) {
    if (i % 10 == 0) {
      char caption[64];
      std::snprintf(caption, sizeof caption, "集計中 %d％", i / 10);
      SetWindowText(caption);
    }
    StepIt(IDC_PROGRESS_MAIN);
    Tick();
    UpdateWindow();
  }
}

void ClProgressDlg::Tick() {
  ++ticks_;
  SetRange(IDC_PROGRESS_SUB, 0, 5);
  SetStep(IDC_PROGRESS_SUB, 1);
  SetPos(IDC_PROGRESS_SUB, 0);
  for (int n = 0; n < 6; ++n) {
    StepIt(IDC_PROGRESS_SUB);
    BringWindowToTop();
    SetForegroundWindow();
    UpdateWindow();
  }
}
