#include "host/env.h"

#include <atomic>
#include <cstdio>

#include "host/cp932.h"
#include "host/system.h"

namespace platform {

std::optional<std::string> ReadWholeFile(Env& env, const std::string& path) {
  std::unique_ptr<File> file = env.Open(path, OpenMode::Read);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[8192];
  for (;;) {
    std::size_t got = 0;
    if (!file->Read(buffer, sizeof buffer, &got)) {
      file->Close();
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  if (!file->Close()) return std::nullopt;
  return content;
}

std::string TemporarySibling(Env& env, const std::string& target) {
  // The temporary file goes beside the target under a short name of its own,
  // so that a target whose name is already near the host's name limit can
  // still be written. The process id keeps two runs apart, the counter two
  // files of one run; a name that is taken anyway (a leftover of a crashed
  // run) is skipped.
  std::size_t folderEnd = 0;
  for (std::size_t i = 0; i < target.size(); i += CharLength(target, i)) {
    char c = target[i];
    if (c == '\\' || c == '/' || (c == ':' && i == 1)) folderEnd = i + 1;
  }
  const std::string folder = target.substr(0, folderEnd);
  static std::atomic<unsigned> counter{0};
  for (;;) {
    char name[48];
    std::snprintf(name, sizeof name, "~stmtlink-%ld-%u.tmp", ProcessId(), counter.fetch_add(1));
    std::string candidate = folder + name;
    if (!env.Access(candidate, 0)) return candidate;
  }
}

namespace {

// The generic replacing file: a temporary sibling opened through the Env and
// put in place with ReplaceFile.
class SiblingReplacingFile : public ReplacingFile {
 public:
  SiblingReplacingFile(Env& env, std::string temp, std::string target, std::unique_ptr<File> file)
      : env_(env), temp_(std::move(temp)), target_(std::move(target)), file_(std::move(file)) {}
  ~SiblingReplacingFile() override {
    if (file_) file_->Close();
    if (!committed_) env_.DeleteFile(temp_);
  }
  bool Read(void*, std::size_t, std::size_t* got) override {
    if (got) *got = 0;
    return false;
  }
  bool Write(const void* data, std::size_t size) override {
    return !closed_ && file_->Write(data, size);
  }
  bool Close() override {
    if (!closed_) {
      closed_ = true;
      closeOk_ = file_->Close();
    }
    return closeOk_;
  }
  bool Commit() override {
    if (committed_) return true;
    if (!Close()) return false;
    committed_ = env_.ReplaceFile(temp_, target_);
    return committed_;
  }

 private:
  Env& env_;
  std::string temp_, target_;
  std::unique_ptr<File> file_;
  bool closed_ = false, closeOk_ = false, committed_ = false;
};

}  // namespace

std::unique_ptr<ReplacingFile> Env::CreateReplacing(const std::string& target) {
  // What could not be opened for writing in place is refused before
  // anything is written: a folder, a read-only file.
  if (std::optional<FileStatus> status = GetStatus(target);
      status && (status->isDirectory || !Access(target, 2))) {
    return nullptr;
  }
  std::string temp = TemporarySibling(*this, target);
  std::unique_ptr<File> file = Open(temp, OpenMode::Write);
  if (!file) {
    // A failed open may still have left an empty file behind.
    if (Access(temp, 0)) DeleteFile(temp);
    return nullptr;
  }
  return std::make_unique<SiblingReplacingFile>(*this, std::move(temp), target, std::move(file));
}

bool WriteFileReplacing(Env& env, const std::string& target, std::string_view content) {
  std::unique_ptr<ReplacingFile> file = env.CreateReplacing(target);
  if (!file) return false;
  if (!file->Write(content.data(), content.size())) return false;
  return file->Commit();
}

std::string PlaceText(Env& env, const std::string& windowsPath) {
  std::optional<std::string> host = env.HostPathOf(windowsPath);
  std::string place = ValidUtf8(Cp932ToUtf8(windowsPath));
  // Where paths are the system's own, the host path is the Windows path.
  if (host && *host == place) return place;
  return place + (host ? " (host " + ValidUtf8(*host) + ")" : std::string(" (no host path)"));
}

std::string FailureText(Env& env, std::string_view what, const std::string& windowsPath) {
  return FailureText(env, env.LastError(), what, windowsPath);
}

std::string FailureText(Env& env, const HostError& error, std::string_view what,
                        const std::string& windowsPath) {
  std::string line = std::string(what) + " " + PlaceText(env, windowsPath) + ": ";
  if (!error) return line + "no reason was reported";
  line += ValidUtf8(error.reason);
  // The system's reason may concern another file than the one named (the
  // temporary file, the lock file, a folder on the way).
  std::optional<std::string> host = env.HostPathOf(windowsPath);
  if (!error.hostPath.empty() && (!host || *host != error.hostPath))
    line += " (at " + ValidUtf8(error.hostPath) + ")";
  return line;
}

}  // namespace platform
