// One line per user and data set, "key" directly followed by
// "start/end/kind/path", each ended by a line feed. The line of the pair last
// written is always the last line; other lines keep their bytes.
#include "conditions/settings_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "conditions/path_checks.h"
#include "engine/engine.h"
#include "res/edition.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

std::string SettingsKey(std::string_view userId, std::int32_t selectedNo, std::string_view dataId) {
  std::string key(userId);
  key += '/';
  if (CurrentEdition().keyWithSelectionNo) {
    key += std::to_string(selectedNo);
    key += '/';
  }
  key += dataId;
  key += ':';
  return key;
}

// Offset of the first line that begins with `key`, or npos. A key matches
// only at the start of a line, so "1/..." is never found inside "11/...".
std::size_t FindKeyLine(std::string_view content, std::string_view key, std::size_t from = 0) {
  for (std::size_t pos = from; pos < content.size();) {
    if (content.compare(pos, key.size(), key) == 0) return pos;
    std::size_t lf = content.find('\n', pos);
    if (lf == npos) break;
    pos = lf + 1;
  }
  return npos;
}

// The C runtime's atoi on a 16-bit field: leading blanks, a sign, digits up to
// the first other character; values beyond int are clamped as atoi does.
std::int16_t DecimalField(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<std::int16_t>(static_cast<int>(value));
}

std::string SettingsFolder() { return ClFileMgr::Inst()->GetAppFolderPath(1); }

// Runs of other users and data sets share the file: each holds this lock
// from its read to its rename, and gives up after this long rather than
// hang a run whose document is already written.
constexpr int kSettingsLockWaitMs = 5000;

// A settings write that failed shows no message box (the run stands), so
// stderr is the only place that says so.
bool SettingsWriteFailed(platform::Env& env, const platform::Status& failure, const char* what,
                         const std::string& path) {
  std::fprintf(stderr, "%s: %s\n", CurrentEdition().programName,
               platform::FailureText(env, failure, what, path).c_str());
  return false;
}

}  // namespace

SettingsFile::SettingsFile(platform::Env& env, std::string_view userId, std::int32_t selectedNo,
                           std::string_view dataId)
    : env_(env), key_(SettingsKey(userId, selectedNo, dataId)) {}

std::optional<RememberedConditions> SettingsFile::Read() const {
  platform::Env& env = env_;
  const std::string file = SettingsFolder() + CurrentEdition().settingsFileName;
  const std::string& key = key_;

  if (!env.GetStatus(file)) return std::nullopt;
  std::string content;
  if (!platform::ReadWholeFile(env, file, &content)) return std::nullopt;

  std::size_t line = FindKeyLine(content, key);
  if (line == npos) return std::nullopt;
  std::string_view value = std::string_view(content).substr(line + key.size());
  value = value.substr(0, value.find('\n'));

  std::size_t slash1 = value.find('/');
  std::size_t slash2 = slash1 == npos ? npos : value.find('/', slash1 + 1);
  std::size_t slash3 = slash2 == npos ? npos : value.find('/', slash2 + 1);
  if (slash3 == npos) return std::nullopt;

  std::size_t lastSlash = value.rfind('/');
  RememberedConditions remembered;
  remembered.startMonth = DecimalField(value);
  remembered.endMonth = DecimalField(value.substr(slash1 + 1));
  remembered.statementKind = DecimalField(value.substr(slash2 + 1));
  remembered.outputPath = std::string(value.substr(lastSlash + 1));
  return remembered;
}

bool SettingsFile::Write(const RememberedConditions& conditions) const {
  platform::Env& env = env_;
  const std::string& key = key_;
  const std::string folder = SettingsFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "%s: the settings file could not be written: the engine names no folder\n",
                 CurrentEdition().programName);
    return false;
  }
  platform::Status made;
  if (!IsExistingFolder(env, folder) && !CreateFolderTree(env, folder, &made))
    return SettingsWriteFailed(env, made, "the settings folder could not be created:", folder);

  const std::string file = folder + CurrentEdition().settingsFileName;
  std::string line = key;
  line += std::to_string(conditions.startMonth) + '/' + std::to_string(conditions.endMonth) + '/' +
          std::to_string(conditions.statementKind) + '/';
  line += conditions.outputPath;
  line += '\n';

  std::unique_ptr<platform::FileLock> lock;
  if (platform::Status s = env.LockFile(file, kSettingsLockWaitMs, &lock); !s)
    return SettingsWriteFailed(env, s, "the settings file could not be locked:", file);
  std::string content;
  if (env.GetStatus(file)) {
    if (platform::Status s = platform::ReadWholeFile(env, file, &content); !s)
      return SettingsWriteFailed(env, s, "the settings file could not be read:", file);
    // Every line of this pair goes (a hand-edited file may hold more than
    // one), so the line written now is the one read next time.
    for (std::size_t pos = FindKeyLine(content, key); pos != npos;
         pos = FindKeyLine(content, key, pos)) {
      std::size_t lf = content.find('\n', pos);
      content.erase(pos, lf == npos ? npos : lf - pos + 1);
    }
    // A last line without its line feed keeps its bytes and gets one, so
    // that the new line does not run into it.
    if (!content.empty() && content.back() != '\n') content.push_back('\n');
  }
  content += line;
  // The old file stays whole unless the new content is completely in place.
  if (platform::Status s = platform::WriteFileReplacing(env, file, content); !s)
    return SettingsWriteFailed(env, s, "the settings file could not be written:", file);
  return true;
}
