// Window handles of the system's own dialogs, kept apart from the caller's.
#pragma once
#include "host/types.h"

namespace platform {

// A handle for one of the system's own windows.
HWND AllocateWindowHandle();
// A handle that belongs to a foreign window (the caller's, named on the
// command line): the system's own dialogs never get it, so that the journal
// and the owner of a message box always tell the two apart.
void ReserveWindowHandle(HWND hwnd);

}  // namespace platform
