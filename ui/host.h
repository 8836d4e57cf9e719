// What a run works with: the file system, the foreign windows, the dialog
// front end and the journal. The program builds them once and hands them to
// the parts that need them.
#pragma once
#include "host/env.h"
#include "host/journal.h"
#include "host/windows.h"
#include "ui/frontend.h"

namespace platform {

struct Host {
  Env& env;
  WindowSystem& windows;
  FrontEnd& ui;
  Journal& journal;
};

}  // namespace platform
