// The report document: declaration, REPORT with SYSTEM, BASIC (with PATTERN)
// and DATA with the statement sections and the notes list.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"
#include "host/env.h"
#include "report/notes_lines.h"
#include "statements/progress_sink.h"
#include "statements/statement_sections.h"

class ClNotesSource;
class ClXmlWriter;

class ClKessanshoXml : public ClStatementSections {
 public:
  using ClStatementSections::ClStatementSections;
  ~ClKessanshoXml() override = default;

  void SetProgress(ClProgressSink* progress) { progress_ = progress; }
  // Reads the notes the document carries when they are input and switched
  // on: their display flags and their text cut into lines. 1 when the
  // document has notes, else 0.
  int ReadNotes(ClNotesSource& source);
  // The notes as ReadNotes sets them.
  void SetNotesPresent(int present) { notesPresent_ = present; }
  void SetNotesLines(NotesLines lines) { notesLines_ = std::move(lines); }
  // 50 flags, copied; null clears them.
  void SetNoteDisplayFlags(const unsigned char* flags);
  const unsigned char* NoteDisplayFlags() const { return noteFlags_.data(); }
  void SetProgressBase(std::int16_t base) { progressBase_ = base; }
  // The edition's fallback product name (CP932); Birch's until set.
  void SetFallbackProgramName(std::string name) { fallbackName_ = std::move(name); }
  // String resource 1.
  void SetConnectedProgramVersion(std::string version) { connectedVersion_ = std::move(version); }

  // Writes the whole document to `path` (Windows form). The document goes to
  // a temporary file in the same folder and replaces the target only when it
  // is complete; on failure the target is as it was. 1 on success, else 0.
  int WriteReport(const char* path, std::int16_t functionId, const StDATAINFO* dataInfo);
  // Why the last WriteReport could not open, write or put its file in place
  // (the host's reason); empty when the file itself did not fail.
  const platform::Status& FileError() const { return fileError_; }
  // Why the last WriteReport failed when the cause is the document's content
  // or memory rather than the file (UTF-8, one line); empty otherwise.
  const std::string& FailureCause() const { return failureCause_; }

  int WriteSystem(ClXmlWriter* writer, std::int16_t functionId);
  int WriteBasic(ClXmlWriter* writer, const StDATAINFO* dataInfo);
  int WriteData(ClXmlWriter* writer, const StDATAINFO* dataInfo);
  static const char* MakeCompanyName(const char* name);

  // Notes list.
  int WriteNotesList(ClXmlWriter* writer);
  // Writes the row's item with its nested items when it is shown. Returns
  // the next row to walk (178 for a row outside the table), -1 on failure.
  int WriteNoteItem(int row, ClXmlWriter* writer);
  int IsNoteShown(long itemNumber) const;
  void WriteNoteLines(long itemNumber, int depth, ClXmlWriter* writer);

 private:
  void Tick();
  void AdvanceTo(std::int16_t from, std::int16_t to);
  ClProgressSink* progress_ = nullptr;
  int notesPresent_ = 0;
  NotesLines notesLines_;
  std::array<unsigned char, kNoteDisplayFlagCount> noteFlags_{};
  std::int16_t progressBase_ = 0;
  std::string fallbackName_ = "Ledgora２２";
  std::string connectedVersion_;
  std::string noteText_;  // reused for each Line text
  platform::Status fileError_;
  // While the notes list is written: the lines that hold "<ID>", in order, so
  // that each item's search passes over the items, not over every line.
  std::vector<std::size_t> idLines_;
  bool idLinesIndexed_ = false;
  std::size_t FindIdLine(const std::string& number, std::size_t from) const;
  std::string failureCause_;
};
