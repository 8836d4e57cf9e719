// Reads the company's data out of the engine: the account sums (aggregation)
// and the saved notes (notes source).
#pragma once
#include <string>
#include <string_view>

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
  // Why the last Aggregate failed, or why a saved text could not be fetched
  // for want of memory (UTF-8, one line); empty when nothing failed so.
  const std::string& FailureCause() const { return failureCause_; }
  // True once a saved text could not be fetched because its object could
  // not be allocated: the notes read so far are then incomplete.
  bool NotesAllocationFailed() const { return notesAllocationFailed_; }

  // Notes source (defined in report/).
  int FetchSavedData(int kind, char** buffer, long* length);
  int IsNotesInputMode();
  int IsNotesEnabled();
  void ReadNoteDisplayFlags(unsigned char* flags);  // 50 flags
  int ReadNotesText(std::string& text);
  // The readings of the saved texts themselves, as the methods above apply
  // them to what the engine gives.
  static int ParseNotesInputMode(std::string_view settingsText);
  static int ParseNotesEnabled(std::string_view generalText);
  static void ParseNoteDisplayFlags(std::string_view settingsText, unsigned char* flags);

 private:
  platform::Env& env_;
  ClProgressSink* progress_ = nullptr;
  AccountSumList* sums_ = nullptr;
  ClRuleKamoku* rule_ = nullptr;
  ClSaveKessansho* saved_ = nullptr;
  std::string failureCause_;
  bool notesAllocationFailed_ = false;
};
