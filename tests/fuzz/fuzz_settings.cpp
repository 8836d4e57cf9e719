// The settings file: any old content, any user, data set and path; what is
// written is what is read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "conditions/cond_dlg.h"
#include "conditions/path_checks.h"
#include "engine/engine.h"
#include "res/edition.h"
#include "tests/fuzz/fuzz_host.h"

namespace {
// Only text without newline, carriage return, slash or NUL counts as comparable, and only
// comparable inputs must read back exactly as they were written.
bool Plain(const std::string& text) {
  for (char c : text)
    if (c == '\n' || c == '\r' || c == '/' || c == '\0') return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::FuzzHost host;
  ClCondDlg dlg(0, host.env, host.ui, host.journal);
  // Each string is capped at one less than its field so a terminator byte still fits.
  const std::string user = in.ConsumeRandomLengthString(sizeof dlg.m_userId - 1);
  const std::string dataId = in.ConsumeRandomLengthString(sizeof dlg.m_dataId - 1);
  std::memcpy(dlg.m_userId, user.data(), user.size());
  std::memcpy(dlg.m_dataId, dataId.data(), dataId.size());
  dlg.m_selectedNo = in.ConsumeIntegral<std::int32_t>();
  const auto start = in.ConsumeIntegral<std::int16_t>();
  const auto end = in.ConsumeIntegral<std::int16_t>();
  const auto kind = in.ConsumeIntegral<std::int16_t>();
  const std::string path = in.ConsumeRandomLengthString(300);
  // The settings folder (the engine's default) with an old file in it.
  const std::string folder = ClFileMgr::Inst()->GetAppFolderPath(1);
  // The settings folder must exist before the old file can be put into it, so a failure here
  // traps.
  if (!CreateFolderTree(host.env, folder)) __builtin_trap();
  // Whatever bytes remain become the previous settings file, so the first read below parses
  // arbitrary content.
  host.env.PutFile(folder + CurrentEdition().settingsFileName, in.ConsumeRemainingBytesAsString());

  std::int16_t s = 0, e = 0, k = 0;
  std::string p;
  // The result of reading the old content is ignored; only a crash on it counts.
  dlg.ReadSettings(&s, &e, &k, &p);
  // Writing must succeed for any start, end, kind and path.
  if (dlg.WriteSettings(start, end, kind, path.c_str()) != 1) __builtin_trap();
  // The outputs are reset so values left over from the first read cannot pass the comparison by
  // chance.
  s = e = k = 0;
  p.clear();
  const bool comparable =
      Plain(path) && Plain(user) && Plain(dataId) && user.find('\0') == std::string::npos;
  // A failed read back is accepted only when one of the inputs held a character that excludes it
  // from comparison.
  if (dlg.ReadSettings(&s, &e, &k, &p) != 1) {
    if (comparable) __builtin_trap();
    return 0;
  }
  // WriteSettings receives the path through c_str, so it sees only the text before the first NUL.
  // For example, "ab\0c" is written as "ab".
  const std::string written = path.substr(0, path.find('\0'));
  if (comparable && (s != start || e != end || k != kind || p != written)) __builtin_trap();
  return 0;
}
