// One host per input for the fuzz targets: an in-memory file system and a
// front end that answers every message box with its default.
#pragma once
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "host/journal.h"
#include "host/mem_env.h"
#include "report/xml_writer.h"
#include "tests/support/fakes.h"
#include "ui/host.h"

namespace fuzz {

// Drive C: fixed, D: a CD-ROM, every other letter absent. The engine shows
// its message boxes on `ui` while the host lives.
struct FuzzHost {
  FuzzHost() {
    env.AddDrive('D', platform::DriveType::CdRom);
    ClLdgConnect::Inst()->AttachHost(&env, &journal, &ui);
  }
  ~FuzzHost() { ClLdgConnect::Inst()->AttachHost(nullptr, nullptr, nullptr); }
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;
  platform::MemEnv env;
  test_support::RecordingFrontEnd ui;
  platform::Journal journal;  // records nothing
  test_support::NoWindows windows;
  platform::Host AsHost() { return platform::Host{env, windows, ui, journal}; }
};

// True when `out` is lines ended by CR LF, each of them free of anything a
// CP932 XML document cannot carry.
inline bool WritableLines(std::string_view out) {
  while (!out.empty()) {
    const std::size_t end = out.find("\r\n");
    if (end == std::string_view::npos) return false;
    if (ClXmlWriter::FirstUnwritable(out.substr(0, end)) != std::string_view::npos) return false;
    out.remove_prefix(end + 2);
  }
  return true;
}

// The content of a file the target wrote ("" when there is none).
inline std::string Content(const platform::MemEnv& env, const std::string& path) {
  return env.FileContent(path).value_or(std::string());
}

}  // namespace fuzz
