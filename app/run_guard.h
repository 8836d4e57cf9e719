// The last line of defence around a whole run: an exception that escapes it
// (memory running out, say) ends the run as a failure that says so, never as
// an abort without a trace.
#pragma once
#include <functional>

#include "host/journal.h"

// Runs `run` and returns its exit status. An exception escaping it writes
// "<program>: the run stopped on an unexpected error: <what>" to stderr,
// records the journal's exit event (status 2, run result 2) when `journal`
// gives one by then, and returns 2.
int GuardedRun(const char* program, const std::function<int()>& run,
               const std::function<platform::Journal*()>& journal);
