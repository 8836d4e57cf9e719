/*
 * Turns any exception escaping a run into exit status 2, a line on stderr and, when the getter
 * yields a journal, the journal's exit event.
 */
#include "app/run_guard.h"

#include <cstdio>
#include <exception>

#include "host/cp932.h"

int GuardedRun(const char* program, const std::function<int()>& run,
               const std::function<platform::Journal*()>& journal) {
  // This stays the text for an exception not derived from std::exception, whose catch keeps
  // nothing.
  const char* what = "unknown exception";
  std::string text;
  try {
    return run();
  } catch (const std::exception& e) {
    // The text may not survive the handler's scope: keep a copy, if one
    // can be made.
    try {
      text = platform::ValidUtf8(e.what());
      what = text.c_str();
    } catch (...) {
      what = "an exception whose text cannot be copied";
    }
  } catch (...) {
  }
  std::fprintf(stderr, "%s: the run stopped on an unexpected error: %s\n", program, what);
  try {
    // The getter is called only now, so a journal created during the run is found.
    if (platform::Journal* j = journal ? journal() : nullptr) j->Exit(2, 2);
  } catch (...) {
    std::fprintf(stderr, "%s: the journal's exit event cannot be written\n", program);
  }
  return 2;
}
