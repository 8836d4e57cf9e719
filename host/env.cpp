#include "host/env.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "host/cp932.h"
#include "host/system.h"

namespace platform {

Status ReadWholeFile(Env& env, const std::string& path, std::string* content) {
  std::unique_ptr<File> file;
  if (Status s = env.Open(path, OpenMode::Read, &file); !s) return s;
  std::string text;
  char buffer[8192];
  for (;;) {
    std::size_t got = 0;
    if (Status s = file->Read(buffer, sizeof buffer, &got); !s) {
      file->Close();
      return s;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  if (Status s = file->Close(); !s) return s;
  *content = std::move(text);
  return Status();
}

std::string NextTemporaryName() {
  static std::atomic<unsigned> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, "%s%ld-%u%s", kTemporaryPrefix, ProcessId(),
                counter.fetch_add(1), kTemporarySuffix);
  return name;
}

std::string TemporarySibling(Env& env, const std::string& target) {
  // The temporary file goes beside the target under a short name of its own,
  // so that a target whose name is already near the host's name limit can
  // still be written; a name that is taken anyway (a leftover of a crashed
  // run) is skipped.
  std::size_t folderEnd = 0;
  for (std::size_t i = 0; i < target.size(); i += CharLength(target, i)) {
    char c = target[i];
    if (c == '\\' || c == '/' || (c == ':' && i == 1)) folderEnd = i + 1;
  }
  const std::string folder = target.substr(0, folderEnd);
  for (;;) {
    std::string candidate = folder + NextTemporaryName();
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
  Status Read(void*, std::size_t, std::size_t* got) override {
    if (got) *got = 0;
    return Status::FromErrno(EBADF, env_.HostPathOf(temp_).value_or(std::string()));
  }
  Status Write(const void* data, std::size_t size) override {
    if (closed_) return Status::FromErrno(EBADF, env_.HostPathOf(temp_).value_or(std::string()));
    return file_->Write(data, size);
  }
  Status Close() override {
    if (!closed_) {
      closed_ = true;
      closeStatus_ = file_->Close();
    }
    return closeStatus_;
  }
  Status Commit() override {
    if (committed_) return Status();
    if (Status s = Close(); !s) return s;
    Status s = env_.ReplaceFile(temp_, target_);
    committed_ = s.ok();
    return s;
  }

 private:
  Env& env_;
  std::string temp_, target_;
  std::unique_ptr<File> file_;
  bool closed_ = false, committed_ = false;
  Status closeStatus_;
};

}  // namespace

Status Env::CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) {
  file->reset();
  // What could not be opened for writing in place is refused before
  // anything is written: a folder, a read-only file.
  if (std::optional<FileStatus> status = GetStatus(target)) {
    if (status->isDirectory) return Status::FromErrno(EISDIR, HostPathOf(target).value_or(""));
    if (Status s = Access(target, 2); !s) return s;
  }
  std::string temp = TemporarySibling(*this, target);
  std::unique_ptr<File> opened;
  if (Status s = Open(temp, OpenMode::Write, &opened); !s) {
    // A failed open may still have left an empty file behind.
    if (Access(temp, 0)) DeleteFile(temp);
    return s;
  }
  *file = std::make_unique<SiblingReplacingFile>(*this, std::move(temp), target, std::move(opened));
  return Status();
}

Status WriteFileReplacing(Env& env, const std::string& target, std::string_view content) {
  std::unique_ptr<ReplacingFile> file;
  if (Status s = env.CreateReplacing(target, &file); !s) return s;
  if (Status s = file->Write(content.data(), content.size()); !s) return s;
  return file->Commit();
}

std::string PlaceText(Env& env, const std::string& windowsPath) {
  std::optional<std::string> host = env.HostPathOf(windowsPath);
  std::string place = ValidUtf8(Cp932ToUtf8(windowsPath));
  // Where paths are the system's own, the host path is the Windows path.
  if (host && *host == place) return place;
  return place + (host ? " (host " + ValidUtf8(*host) + ")" : std::string(" (no host path)"));
}

std::string FailureText(Env& env, const Status& failure, std::string_view what,
                        const std::string& windowsPath) {
  std::string line = std::string(what) + " " + PlaceText(env, windowsPath) + ": ";
  if (failure.ok()) return line + "no reason was reported";
  line += ValidUtf8(failure.reason());
  // The system's reason may concern another file than the one named (the
  // temporary file, the lock file, a folder on the way).
  std::optional<std::string> host = env.HostPathOf(windowsPath);
  if (!failure.hostPath().empty() && (!host || *host != failure.hostPath()))
    line += " (at " + ValidUtf8(failure.hostPath()) + ")";
  return line;
}

}  // namespace platform
