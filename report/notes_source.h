// The saved notes of the company data, read through the engine's saved
// financial-statement settings: whether notes are input and switched on,
// which note groups are shown, and the notes text.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/env.h"

class ClSaveKessansho;

class ClNotesSource {
 public:
  // `env` is asked before each allocation the reading makes; it outlives
  // the source.
  explicit ClNotesSource(platform::Env& env);
  ~ClNotesSource();
  ClNotesSource(const ClNotesSource&) = delete;
  ClNotesSource& operator=(const ClNotesSource&) = delete;

  // One saved text of the selected data set: 1 with *buffer (free with
  // CoTaskMemFree), else 0 with *buffer null.
  int FetchSavedData(int kind, char** buffer, long* length);
  int IsNotesInputMode();
  int IsNotesEnabled();
  void ReadNoteDisplayFlags(unsigned char* flags);  // 50 flags
  // The notes text; empty when it cannot be fetched. Always 1.
  int ReadNotesText(std::string& text);
  // The notes text decoded and cut into lines (BuildNotesLines) straight
  // from the engine's buffer; none when it cannot be fetched. Always 1.
  int ReadNotesLines(std::vector<std::string>& lines);

  // True once a saved text could not be fetched because its object could
  // not be allocated: the notes read so far are then incomplete.
  bool AllocationFailed() const { return allocationFailed_; }
  // Why (UTF-8, one line); empty when nothing failed so.
  const std::string& FailureCause() const { return failureCause_; }

  // The readings of the saved texts themselves, as the methods above apply
  // them to what the engine gives.
  static int ParseNotesInputMode(std::string_view settingsText);
  static int ParseNotesEnabled(std::string_view generalText);
  static void ParseNoteDisplayFlags(std::string_view settingsText, unsigned char* flags);

 private:
  platform::Env& env_;
  // The object of the last fetch, kept until the next one.
  std::unique_ptr<ClSaveKessansho> saved_;
  std::string failureCause_;
  bool allocationFailed_ = false;
};
