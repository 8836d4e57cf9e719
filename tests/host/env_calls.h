// Env calls in the form a test asks them: whether something opens (and why
// not), and a file's content or nothing.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "host/env.h"

namespace platform_test {

inline platform::Status Opens(platform::Env& env, const std::string& path,
                              platform::OpenMode mode) {
  std::unique_ptr<platform::File> file;
  return env.Open(path, mode, &file);
}

inline platform::Status OpensReplacing(platform::Env& env, const std::string& target) {
  std::unique_ptr<platform::ReplacingFile> file;
  return env.CreateReplacing(target, &file);
}

inline std::optional<std::string> ContentOf(platform::Env& env, const std::string& path) {
  std::string content;
  if (!platform::ReadWholeFile(env, path, &content)) return std::nullopt;
  return content;
}

}  // namespace platform_test
