// Reads the company's account sums out of the engine (aggregation).
#pragma once
#include <string>

#include "engine/engine.h"
#include "host/env.h"
#include "statements/account_sum.h"
#include "statements/progress_sink.h"

class ClKessanshoSource {
 public:
  // `env` is asked before each allocation the reading makes; it outlives
  // the source.
  explicit ClKessanshoSource(platform::Env& env);
  virtual ~ClKessanshoSource();
  ClKessanshoSource(const ClKessanshoSource&) = delete;
  ClKessanshoSource& operator=(const ClKessanshoSource&) = delete;

  void SetProgress(ClProgressSink* progress) { progress_ = progress; }
  void SetSums(AccountSumList* sums) { sums_ = sums; }

  // Appends one entry per account (kind 1 left out) to the sums list. 1 when
  // every account was read; 0 on any failure (engine error, allocation
  // failure, overflow of a sum).
  int Aggregate(int taxFlag, const StFINDINFO* window, const StDATAINFO* data);
  // Why the last Aggregate failed (UTF-8, one line); empty when it did not.
  const std::string& FailureCause() const { return failureCause_; }

 private:
  platform::Env& env_;
  ClProgressSink* progress_ = nullptr;
  AccountSumList* sums_ = nullptr;
  ClRuleKamoku* rule_ = nullptr;
  std::string failureCause_;
};
