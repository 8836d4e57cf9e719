// An Env wrapper that makes chosen operations fail, for tests.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "host/env.h"

namespace platform {

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env& inner) : EnvWrapper(inner) {}

  // Writes fail once this many bytes have been written in total through files
  // this Env opened (a full disk); the failing write writes nothing.
  void FailWritesAfterBytes(std::uint64_t bytes);
  // Opening a file for writing fails when the path contains `fragment`; for
  // a replacing file the path is its target's.
  void FailOpenForWrite(const std::string& fragment);
  // CreateDirectory fails for a path containing `fragment`.
  void FailCreateDirectory(const std::string& fragment);
  // ReplaceFile, and the Commit of a replacing file, fail.
  void FailReplace();
  // MayAllocate(what) gives false from its `nth` call for `what` on (1-based).
  void FailAllocation(Allocation what, int nth = 1);

  Status CreateDirectory(const std::string& path) override;
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status ReplaceFile(const std::string& from, const std::string& to) override;
  Status CreateReplacing(const std::string& target, std::unique_ptr<ReplacingFile>* file) override;
  bool MayAllocate(Allocation what) override;

 private:
  struct AllocationFault {
    int nth = 1;
    int calls = 0;
  };
  // Spends the write budget; false when `size` bytes would exceed it.
  bool Spend(std::size_t size);
  Status Injected(const std::string& path);

  std::uint64_t writeBudget_ = UINT64_MAX;
  std::uint64_t written_ = 0;
  std::set<std::string> failOpen_, failMkdir_;
  bool failReplace_ = false;
  std::map<Allocation, AllocationFault> allocations_;
  friend class FaultFile;
  friend class FaultReplacingFile;
};

}  // namespace platform
