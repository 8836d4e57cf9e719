/*
 * Runs one launch and reads its journal. CallerCommandLine builds the caller's argument text, and
 * StoredWParam shrinks the wParam the way the program stores it. Launch hands the request to
 * RunProgram, echoes each caller event, and judges the events collected. ReadMessageBoxes pulls
 * the msgbox lines out of the journal, parsing just enough JSON to read flat string fields.
 */
#include "launch/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/cp932.h"
#include "launch/program_run.h"

namespace launch {

// Stays 0 until a handler stores a signal number. Callers test it for any non-zero value.
volatile std::sig_atomic_t g_interrupted = 0;

namespace {

// The string value of `key` in one journal line; empty when absent.
std::string JsonField(const std::string& line, const std::string& key) {
  // Matches only the compact form "key":" with no blank after the colon. The first occurrence in
  // the line is used.
  const std::string marker = "\"" + key + "\":\"";
  std::size_t i = line.find(marker);
  if (i == std::string::npos) return std::string();
  std::string out;
  // Reads up to the first unescaped quote. A value that reaches the end of the line is returned as
  // it stands.
  for (i += marker.size(); i < line.size() && line[i] != '"'; ++i) {
    // A plain character, or a backslash that is the line's last character, is copied as it is.
    if (line[i] != '\\' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    char e = line[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u':
        if (i + 4 < line.size()) {
          platform::AppendUtf8(
              out, static_cast<char32_t>(std::strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16)));
          i += 4;
        }
        break;
      default:
        out += e;
    }
  }
  return out;
}

}  // namespace

// Example: handle 4242, message 1025, wParam 3 and path "C:\out\a.xml" give
// "4242,1025,3,C:\out\a.xml". With no path, the text ends after the wParam.
std::string CallerCommandLine(std::int64_t handle, std::uint32_t message, std::int64_t wparam,
                              const std::string& outputPath) {
  std::string text =
      std::to_string(handle) + "," + std::to_string(message) + "," + std::to_string(wparam);
  if (!outputPath.empty()) text += "," + outputPath;
  return text;
}

// Example: 70000 is 0x11170, whose low 16 bits are 4464, so the result is 4464. 40000 becomes
// -25536, and -1 stays -1.
std::int16_t StoredWParam(std::int64_t wparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(wparam & 0xFFFF));
}

// A missing or unreadable journal gives an empty list.
std::vector<MessageBox> ReadMessageBoxes(const std::string& journalPath, std::uint64_t offset) {
  std::vector<MessageBox> boxes;
  std::ifstream in(journalPath, std::ios::binary);
  if (!in) return boxes;
  // Reading starts at `offset`, so only the lines from that point count.
  in.seekg(static_cast<std::streamoff>(offset));
  std::string line;
  while (std::getline(in, line)) {
    // Only lines that begin exactly with the msgbox event tag are kept; all other journal lines
    // are skipped.
    if (line.rfind("{\"ev\":\"msgbox\"", 0) != 0) continue;
    boxes.push_back({JsonField(line, "caption"), JsonField(line, "text"), JsonField(line, "icon")});
  }
  return boxes;
}

// A judgement is made only when the launcher itself could run the program.
LaunchOutcome Launch(const LaunchRequest& r) {
  LaunchOutcome out;
  bool disabled = false;
  // The callback describes each event before updating `disabled`, so Describe sees the window
  // state just before the event.
  RunProgram(r, out, [&](const CallerEvent& e) {
    if (r.report) std::printf("  %s\n", Describe(e, disabled).c_str());
    std::fflush(stdout);
    if (e.kind == CallerEvent::Kind::Disable) disabled = true;
    if (e.kind == CallerEvent::Kind::Enable) disabled = false;
  });
  // On a launcher error the verdict keeps its defaults and the caller treats the error as a setup
  // failure.
  if (!out.error.empty()) return out;
  // The expected wParam is compared in its stored 16-bit form, matching what the program can send
  // back.
  out.verdict = Judge(out.events, r.message, StoredWParam(r.wparam), out.end);
  return out;
}

}  // namespace launch
