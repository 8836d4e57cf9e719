/*
 * Turns a caller window's datagrams into events and judges a whole run against the caller
 * protocol. ParseDatagram classifies each datagram received. Describe and RunResultMeaning turn
 * events into a person's words as they arrive. Judge then walks the event list once, with a
 * three-state record of the window (untouched, disabled, enabled again). It collects every broken
 * rule with its exit status, in the order found. The verdict's status is either the posted
 * RunResult or the status of the first broken rule.
 */
#include "launch/caller_protocol.h"

#include <charconv>

#include "launch/program_run.h"

namespace launch {

namespace {

// Takes exactly one blank, then a signed decimal that fits in 64 bits, and advances `rest` past
// both. Two blanks, a '+', an empty tail or an overflowing number all return false. On a false
// return, `rest` may already have lost its blank.
bool ReadNumber(std::string_view& rest, std::int64_t* value) {
  if (rest.empty() || rest.front() != ' ') return false;
  rest.remove_prefix(1);
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), *value);
  if (ec != std::errc() || end == rest.data()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

}  // namespace

// Only the four exact forms are recognised. "enable 2", "Foreground" or "post 1025 3" (two
// numbers) leave the kind Unknown. The raw text is always kept, so an Unknown event can still be
// named in reports.
CallerEvent ParseDatagram(std::string_view datagram) {
  CallerEvent e;
  e.text = std::string(datagram);
  if (datagram == "enable 0") {
    e.kind = CallerEvent::Kind::Disable;
  } else if (datagram == "enable 1") {
    e.kind = CallerEvent::Kind::Enable;
  } else if (datagram == "foreground") {
    e.kind = CallerEvent::Kind::Foreground;
  } else if (datagram.substr(0, 4) == "post") {
    // "post 1025 3 0" leaves " 1025 3 0": three ReadNumber calls, then an empty rest, give msg
    // 1025, wparam 3, lparam 0. "postal 1" fails at once, because ReadNumber needs a blank right
    // after "post".
    std::string_view rest = datagram.substr(4);
    if (ReadNumber(rest, &e.msg) && ReadNumber(rest, &e.wparam) && ReadNumber(rest, &e.lparam) &&
        rest.empty())
      e.kind = CallerEvent::Kind::Post;
  }
  return e;
}

// Codes outside 0 to 2 are still described, so Describe can report a wrong lParam before Judge
// rejects it.
const char* RunResultMeaning(std::int64_t runResult) {
  switch (runResult) {
    case 0:
      return "the document was written";
    case 1:
      return "stopped without an error";
    case 2:
      return "stopped on an error";
    default:
      return "not a result the programs post";
  }
}

// `wasDisabled` is the caller's state before this event, so an Enable after a Disable reads
// "re-enabled". The Unknown case breaks out of the switch to the shared text, which quotes the raw
// datagram.
std::string Describe(const CallerEvent& e, bool wasDisabled) {
  switch (e.kind) {
    case CallerEvent::Kind::Disable:
      return "disabled";
    case CallerEvent::Kind::Enable:
      return wasDisabled ? "re-enabled" : "enabled";
    case CallerEvent::Kind::Foreground:
      return "brought to the front";
    case CallerEvent::Kind::Post:
      return "posted message " + std::to_string(e.msg) + ", wParam " + std::to_string(e.wparam) +
             ", RunResult " + std::to_string(e.lparam) + " (" + RunResultMeaning(e.lparam) + ")";
    case CallerEvent::Kind::Unknown:
      break;
  }
  return "an unknown call \"" + e.text + "\"";
}

// `message` and `wparam` are what the caller expects. Each event is checked in order, then the
// totals are checked, then the single kept post is compared with the expectation and with the exit
// status.
Verdict Judge(const std::vector<CallerEvent>& events, std::uint32_t message, std::int16_t wparam,
              const ProcessEnd& end) {
  Verdict v;
  std::vector<std::pair<int, std::string>> broken;
  auto fail = [&](int status, std::string why) { broken.emplace_back(status, std::move(why)); };

  // An exit status of 2 or 3 with no events is a refusal before the run, not a broken protocol.
  // The same statuses with any event go on to the full checks. Status 0 with no events is not
  // caught here; it ends as kNoPost.
  if (events.empty() && !end.signaled && (end.status == 2 || end.status == 3)) {
    // The program may stop before it reads the command line (the engine
    // refused the connection, or the host refused its set-up): then the
    // caller's window is never touched and nothing is posted.
    v.status = end.status == 3 ? kEngineRefused : kStoppedBeforeLink;
    v.summary = end.status == 3
                    ? "the engine refused the connection; the caller's window was never touched"
                    : "the program stopped before it took the command line (exit status 2); "
                      "the caller's window was never touched";
    return v;
  }
  // Recorded before any other rule, so a kill is always broken.front() and therefore the verdict's
  // status.
  if (end.signaled) fail(kKilled, "the program was killed by " + SignalText(end.signal));

  // Initial means not yet touched, Disabled means disabled and not yet enabled again, and
  // Reenabled means enabled after a disable. Foreground events never change the state.
  enum { Initial, Disabled, Reenabled } state = Initial;
  const CallerEvent* post = nullptr;
  int posts = 0;
  // Trace of a kept run: "enable 0", "foreground", "enable 1", "post 1025 3 0" goes Initial to
  // Disabled to Reenabled, with one post made while Reenabled. Nothing is flagged.
  for (const CallerEvent& e : events) {
    switch (e.kind) {
      case CallerEvent::Kind::Disable:
        // Disable, enable, disable again means the window was usable for a while during the run.
        if (state == Reenabled)
          fail(kNotDisabled, "the window was enabled during the run (disabled again afterwards)");
        state = Disabled;
        break;
      case CallerEvent::Kind::Enable:
        // The state still moves to Reenabled, so a later post is not flagged a second time as a
        // post to an undisabled window.
        if (state == Initial) fail(kNotDisabled, "the window was enabled before it was disabled");
        state = Reenabled;
        break;
      case CallerEvent::Kind::Foreground:
        break;
      case CallerEvent::Kind::Post:
        // Only the first post is kept for the message, wParam and result checks. Later posts are
        // only counted, for kTwoPosts.
        if (++posts == 1) post = &e;
        // A post while Initial is also caught after the loop as "never disabled", so that run
        // carries two kNotDisabled entries.
        if (state == Initial)
          fail(kNotDisabled, "the result was posted to a window that was never disabled");
        else if (state == Disabled)
          fail(kNeverReenabled, "the result was posted while the window was still disabled");
        break;
      case CallerEvent::Kind::Unknown:
        fail(kUnknownCall, "a call the caller does not know: \"" + e.text + "\"");
        break;
    }
  }
  // Checked only without a post, because a post made while Disabled was already flagged in the
  // loop.
  if (state == Disabled && posts == 0) fail(kNeverReenabled, "the window was never re-enabled");
  // The event list is non-empty here but holds no Disable, for example only "foreground" or a
  // stray post.
  if (state == Initial && !events.empty()) fail(kNotDisabled, "the window was never disabled");
  if (posts == 0)
    fail(kNoPost, "no post: the program ended without posting message " + std::to_string(message));
  // Example: three posts give "3 posts instead of one" with kTwoPosts.
  if (posts > 1) fail(kTwoPosts, std::to_string(posts) + " posts instead of one");
  // runResult is set even when other rules failed, so a report can show what was posted.
  if (post) {
    v.runResult = static_cast<int>(post->lparam);
    // The program's message is compared as 32 bits. A negative posted msg becomes a large unsigned
    // value and never matches.
    if (static_cast<std::uint32_t>(post->msg) != message)
      fail(kWrongMessage, "posted message " + std::to_string(post->msg) + " instead of " +
                              std::to_string(message));
    if (post->wparam != wparam)
      fail(kWrongWParam, "posted wParam " + std::to_string(post->wparam) + " instead of " +
                             std::to_string(wparam));
    // The range check comes first. The exit-status comparison applies only to an in-range result
    // from a process that exited normally, for example a post of 1 with exit status 0.
    if (post->lparam < 0 || post->lparam > 2)
      fail(kWrongResult,
           "posted RunResult " + std::to_string(post->lparam) + ", which is none of 0, 1 and 2");
    else if (!end.signaled && end.status != post->lparam)
      fail(kWrongResult, "exit status " + std::to_string(end.status) +
                             " does not match the posted RunResult " +
                             std::to_string(post->lparam));
  }

  // With nothing broken, `post` cannot be null: zero posts would have recorded kNoPost. The posted
  // result then becomes the launcher's status of 0 to 2.
  if (broken.empty()) {
    // The first post's lParam is already known to be 0 to 2 and equal to the exit status.
    v.status = static_cast<int>(post->lparam);
    v.summary = "protocol kept; RunResult " + std::to_string(post->lparam) + ": " +
                RunResultMeaning(post->lparam);
    return v;
  }
  // The worst is a kill, then the rules in the order the run broke them.
  v.status = broken.front().first;
  for (auto& b : broken) v.broken.push_back(std::move(b.second));
  v.summary = "protocol broken: " + v.broken.front();
  return v;
}

}  // namespace launch
