// The statements of one document, read back for people: the model that the
// checks and the renderers share. All text is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace view {

// Sums of many amounts are kept wider than one amount can be, so that no
// document, however odd, can overflow them.
using Yen = __int128;

// A document that cannot be read: the message names the line.
class ReadError : public std::runtime_error {
 public:
  ReadError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct Item {
  std::string label;
  std::int64_t amount = 0;
  // The document carries each account on its own side; a contra account
  // (allowance, accumulated depreciation, treasury stock) is written positive
  // but counts against its heading.
  bool deduction = false;
  int line = 0;
  Yen effect() const { return deduction ? -Yen(amount) : Yen(amount); }
};

// A heading with its items and nested headings, or a total line.
struct Section {
  std::string element;
  std::string label;                   // the Label attribute, or the element's usual name
  bool has_entry = false;              // the start tag carried Label and Amount
  std::optional<std::int64_t> stated;  // the Amount; an empty Amount is 0 yen
  bool total = false;
  std::vector<Item> items;
  std::vector<Section> sections;
  int line = 0;

  // The items and nested headings added up.
  Yen computed() const;
  // What the heading stands for: its stated amount, or else its contents.
  Yen value() const { return stated ? Yen(*stated) : computed(); }
  bool empty() const { return !has_entry && items.empty() && sections.empty(); }
  const Section* find(const std::string& name) const;
};

struct ChangeReason {
  std::string reason;
  std::int64_t amount = 0;
};

struct ChangesRow {
  std::string name;
  std::optional<std::int64_t> previous, changes, current;
  std::vector<ChangeReason> reasons;
  int line = 0;
};

struct ChangesStatement {
  int kind = 0;  // 1 shareholders' equity, 2 members' equity
  std::vector<ChangesRow> rows;
};

struct Note {
  std::string element;
  std::vector<std::string> lines;
  std::vector<Note> notes;
};

struct Document {
  std::string company;
  int period_from = 0, period_to = 0;  // yyyymmdd
  std::string program_name, program_version;
  bool cost_schedule_flag = false;  // the Cos pattern code F3
  std::optional<Section> balance_sheet, income_statement, cost_schedule;
  std::optional<ChangesStatement> changes;
  std::optional<std::vector<Note>> notes;
};

// Reads a document from its bytes; the XML declaration names the encoding.
// Throws ReadError for a malformed, truncated or foreign document.
Document ReadDocument(const std::string& bytes, const std::string& name);
Document ReadDocumentFile(const std::string& path);

// The first place where a document departs from the document schema.
struct Violation {
  int line = 0;
  std::string message;
};
// Reads the document as ReadDocument does (throwing ReadError when it cannot)
// and validates it against an XML Schema; none when it is valid.
std::optional<Violation> Validate(const std::string& bytes, const std::string& name,
                                  std::string_view schema);
std::optional<Violation> ValidateFile(const std::string& path, std::string_view schema);
// The schema of the documents the programs write (docs/schema/).
extern const std::string_view kDocumentSchema;

// The usual Japanese name of a statement element, for headings the document
// gives without a label; empty when there is none.
std::string UsualName(const std::string& element);
// The title of a note element; empty when there is none.
std::string NoteTitle(const std::string& element);

}  // namespace view
