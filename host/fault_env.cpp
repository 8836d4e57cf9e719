/*
 * Wraps each file and replacing file the inner Env opens so that their writes draw on one byte
 * budget kept in the FaultEnv. The failures chosen through the Fail setters are checked before the
 * inner call is made and come back as EIO statuses. Open and CreateReplacing refuse paths
 * containing a chosen fragment, CreateDirectory does the same, ReplaceFile and Commit fail while
 * failReplace_ is set, and MayAllocate counts calls per Allocation. Every injected failure is
 * built by Injected.
 */
#include "host/fault_env.h"

#include <cerrno>

namespace platform {

// A file of the inner Env whose writes draw on the FaultEnv's byte budget.
class FaultFile : public File {
 public:
  FaultFile(FaultEnv& env, std::unique_ptr<File> inner, std::string path)
      : env_(env), inner_(std::move(inner)), path_(std::move(path)) {}
  Status Read(void* buffer, std::size_t size, std::size_t* got) override {
    return inner_->Read(buffer, size, got);
  }
  // The budget is checked before the inner write, so a refused write writes nothing. The bytes are
  // counted as spent even when the inner write then fails.
  Status Write(const void* data, std::size_t size) override {
    if (!env_.Spend(size)) return env_.Injected(path_);
    return inner_->Write(data, size);
  }
  Status Close() override { return inner_->Close(); }

 private:
  FaultEnv& env_;
  std::unique_ptr<File> inner_;
  std::string path_;
};

class FaultReplacingFile : public ReplacingFile {
 public:
  FaultReplacingFile(FaultEnv& env, std::unique_ptr<ReplacingFile> inner, std::string target)
      : env_(env), inner_(std::move(inner)), target_(std::move(target)) {}
  Status Read(void* buffer, std::size_t size, std::size_t* got) override {
    return inner_->Read(buffer, size, got);
  }
  Status Write(const void* data, std::size_t size) override {
    if (!env_.Spend(size)) return env_.Injected(target_);
    return inner_->Write(data, size);
  }
  Status Close() override { return inner_->Close(); }
  Status Commit() override {
    // On an injected failure the inner file is closed but never committed, so the target stays as
    // it was. The outcome of that Close is dropped in favour of the injected error.
    if (env_.failReplace_) {
      inner_->Close();
      return env_.Injected(target_);
    }
    return inner_->Commit();
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<ReplacingFile> inner_;
  std::string target_;
};

namespace {
// A plain substring test against each fragment. An empty set matches nothing, but an empty
// fragment matches every path.
bool ContainsAny(const std::set<std::string>& fragments, const std::string& path) {
  for (const std::string& f : fragments) {
    if (path.find(f) != std::string::npos) return true;
  }
  return false;
}
}  // namespace

void FaultEnv::FailWritesAfterBytes(std::uint64_t bytes) { writeBudget_ = bytes; }
void FaultEnv::FailOpenForWrite(const std::string& fragment) { failOpen_.insert(fragment); }
void FaultEnv::FailCreateDirectory(const std::string& fragment) { failMkdir_.insert(fragment); }
void FaultEnv::FailReplace() { failReplace_ = true; }
void FaultEnv::FailAllocation(Allocation what, int nth) {
  // An nth below 1 becomes 1, and the call count starts again at zero, so a second call for the
  // same Allocation replaces the earlier setting.
  allocations_[what] = AllocationFault{nth < 1 ? 1 : nth, 0};
}

bool FaultEnv::Spend(std::size_t size) {
  // Compared by subtraction so the sum cannot overflow. With a budget of 10 and 8 bytes written, a
  // 3-byte write fails (8 > 10 - 3) and leaves written_ at 8, while a 2-byte write reaches exactly
  // 10.
  if (size > writeBudget_ || written_ > writeBudget_ - size) return false;
  written_ += size;
  return true;
}

Status FaultEnv::Injected(const std::string& path) {
  // The status carries the inner Env's host path for the Windows path, or an empty path when it
  // has none.
  return Status::Error(EIO, Inner().HostPathOf(path).value_or(std::string()),
                       "a fault chosen by STMTLINK_FAULTS");
}

Status FaultEnv::CreateDirectory(const std::string& path) {
  if (ContainsAny(failMkdir_, path)) return Injected(path);
  return Inner().CreateDirectory(path);
}

Status FaultEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // Cleared first so that *file is null on every failure path, injected or inner.
  file->reset();
  // Read opens are never refused; Write and ReadWrite are refused by fragment.
  if (mode != OpenMode::Read && ContainsAny(failOpen_, path)) return Injected(path);
  std::unique_ptr<File> inner;
  if (Status s = Inner().Open(path, mode, &inner); !s) return s;
  *file = std::make_unique<FaultFile>(*this, std::move(inner), path);
  return Status();
}

Status FaultEnv::ReplaceFile(const std::string& from, const std::string& to) {
  if (failReplace_) return Injected(to);
  return Inner().ReplaceFile(from, to);
}

Status FaultEnv::CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) {
  file->reset();
  // Matched against the target's path, not the temporary that the inner Env writes beside it.
  if (ContainsAny(failOpen_, target)) return Injected(target);
  std::unique_ptr<ReplacingFile> inner;
  if (Status s = Inner().CreateReplacing(target, &inner); !s) return s;
  *file = std::make_unique<FaultReplacingFile>(*this, std::move(inner), target);
  return Status();
}

bool FaultEnv::MayAllocate(Allocation what) {
  auto it = allocations_.find(what);
  // Only Allocations with a fault set are counted. From the nth call on every call fails: with nth
  // 2, the first call goes through and the second and third are refused. A refused call is not
  // passed to the inner Env.
  if (it != allocations_.end() && ++it->second.calls >= it->second.nth) return false;
  return Inner().MayAllocate(what);
}

}  // namespace platform
