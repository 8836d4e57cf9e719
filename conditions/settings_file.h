// The conditions of the last successful run, remembered for each pair of
// user and data set in the edition's settings file in the engine's settings
// folder, so that the conditions dialog can offer them again.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/env.h"

struct RememberedConditions {
  std::int16_t startMonth = 0;
  std::int16_t endMonth = 0;
  std::int16_t statementKind = 0;
  std::string outputPath;  // CP932
};

class SettingsFile {
 public:
  // The line of one user and data set (CP932 texts); editions whose key
  // holds the selection number put `selectedNo` between the two.
  SettingsFile(platform::Env& env, std::string_view userId, std::int32_t selectedNo,
               std::string_view dataId);

  // The line's conditions; nullopt when the file has no line for the pair
  // (or cannot be read).
  std::optional<RememberedConditions> Read() const;
  // Puts the pair's line last in the file, under the file's lock, replacing
  // the file in one step. False, with the cause on stderr, when it could not
  // be written: a run never stops for it.
  bool Write(const RememberedConditions& conditions) const;

 private:
  platform::Env& env_;
  std::string key_;
};
