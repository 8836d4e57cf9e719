/*
 * Reads the notes settings and notes text saved for the selected data set through the engine, and
 * interprets them. Each reader calls FetchSavedData with a data kind. That call builds a fresh
 * saved-data object, links it to the data manager's set manager, the selected data id and the
 * option link, and asks it for one text. EngineText frees that text when the reader returns. The
 * static Parse functions only read key=value entries from a text, so they also work on text from
 * elsewhere. A refused or failed allocation is recorded in allocationFailed_ and failureCause_,
 * and the reader then gives its zero or empty result.
 */
#include "report/notes_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "report/notes_lines.h"

namespace {

// The saved data kinds the notes use.
constexpr int kKindGeneral = 0;
constexpr int kKindNotesSettings = 100;
constexpr int kKindNotesText = 1000;

// Frees an engine text buffer when it goes out of scope.
class EngineText {
 public:
  EngineText() = default;
  ~EngineText() {
    if (buffer_ != nullptr) CoTaskMemFree(buffer_);
  }
  EngineText(const EngineText&) = delete;
  EngineText& operator=(const EngineText&) = delete;
  char** Slot() { return &buffer_; }
  bool Empty() const { return buffer_ == nullptr || *buffer_ == '\0'; }
  std::string_view View() const { return buffer_ != nullptr ? buffer_ : std::string_view(); }

 private:
  char* buffer_ = nullptr;
};

// The decimal long at `pos`, read up to the entry's end (CR, LF or the end
// of the text); missing or non-numeric digits read as 0.
long EntryNumber(std::string_view text, std::size_t pos) {
  // A position past the end gives 0 instead of letting substr throw; pos equal to the size gives
  // an empty entry, which also reads as 0.
  if (pos > text.size()) return 0;
  std::string_view rest = text.substr(pos);
  std::size_t end = rest.find_first_of("\r\n");
  // The copy gives strtol a terminating zero that the view does not promise; "12\r\nX" reads as
  // 12.
  std::string entry(rest.substr(0, end));
  return std::strtol(entry.c_str(), nullptr, 10);
}

}  // namespace

ClNotesSource::ClNotesSource(platform::Env& env) : env_(env) {}
ClNotesSource::~ClNotesSource() = default;

int ClNotesSource::FetchSavedData(int kind, char** buffer, long* length) {
  if (buffer == nullptr) return 0;
  *buffer = nullptr;
  // If the env refuses or new fails, *buffer stays null, saved_ keeps the previous object, and 0
  // is returned.
  ClSaveKessansho* saved = nullptr;
  if (env_.MayAllocate(platform::Allocation::ClSaveKessansho))
    saved = new (std::nothrow) ClSaveKessansho();
  if (saved == nullptr) {
    allocationFailed_ = true;
    failureCause_ = "the saved notes cannot be read: ClSaveKessansho cannot be allocated";
    return 0;
  }
  // Frees the object of the previous fetch.
  saved_.reset(saved);

  ClDataMgr* data = ClDataMgr::Inst();
  saved->AttachSetMgr(data->GetSetMgr());
  std::string dataId;
  if (auto* set = dynamic_cast<ClSetData*>(data->GetSetObject(5, 1))) {
    if (const StDATAINFO* info = set->GetSelectedInfo()) {
      const char* id = rec::Text(info->raw, StDATAINFO::kDataId);
      // The id is bounded by its field's width, so an unterminated field is not read past; with no
      // set or selection the id stays empty.
      dataId.assign(id, strnlen(id, StDATAINFO::kDataNo - StDATAINFO::kDataId));
    }
  }
  saved->SetCurDataID(dataId.c_str());
  saved->AttachOptLink(ClLinkMgr::Inst()->GetOptLink());

  char* text = nullptr;
  long size = 0;
  int result = saved->GetDataType02(kind, &text, &size);
  // Set even when the fetch fails.
  if (length != nullptr) *length = size;
  // A nonzero result is a failure; any buffer that came with it is freed so the caller gets null.
  if (result != 0 || text == nullptr) {
    if (text != nullptr) CoTaskMemFree(text);
    return 0;
  }
  *buffer = text;
  return 1;
}

int ClNotesSource::ParseNotesInputMode(std::string_view t) {
  std::size_t key = t.find("InputMode");
  if (key == std::string_view::npos) return 0;
  // The '=' may come after spaces: in "InputMode = 2", strtol skips the space, reads 2, and the
  // mode is 1.
  std::size_t eq = t.find('=', key + 1);
  if (eq == std::string_view::npos) return 0;
  return EntryNumber(t, eq + 1) > 0 ? 1 : 0;
}

int ClNotesSource::ParseNotesEnabled(std::string_view t) {
  std::size_t key = t.find("Note=");
  // Also rejects "Note=" at the very end, with no value after it.
  if (key == std::string_view::npos || key + 5 >= t.size()) return 0;
  return EntryNumber(t, key + 5) > 0 ? 1 : 0;
}

void ClNotesSource::ParseNoteDisplayFlags(std::string_view t, unsigned char* flags) {
  std::size_t from = 0;
  // In order of appearance, not by the number in the header.
  for (int count = 0; count < kNoteDisplayFlagCount; ++count) {
    std::size_t section = t.find("[Note_", from);
    if (section == std::string_view::npos) break;
    // Starts 9 bytes past the section start, clamped to the text's end.
    std::size_t disp = t.find("Disp=", std::min(section + 9, t.size()));
    if (disp == std::string_view::npos) break;
    // Only the low 8 bits are kept: Disp=257 stores 1. Flags past the last section found stay as
    // they were.
    flags[count] = static_cast<unsigned char>(EntryNumber(t, disp + 5) & 0xFF);
    from = disp + 5;
  }
}

int ClNotesSource::IsNotesInputMode() {
  EngineText text;
  if (!FetchSavedData(kKindNotesSettings, text.Slot(), nullptr)) return 0;
  return ParseNotesInputMode(text.View());
}

int ClNotesSource::IsNotesEnabled() {
  EngineText text;
  if (!FetchSavedData(kKindGeneral, text.Slot(), nullptr)) return 0;
  return ParseNotesEnabled(text.View());
}

void ClNotesSource::ReadNoteDisplayFlags(unsigned char* flags) {
  if (flags == nullptr) return;
  EngineText text;
  // An empty text leaves the flags untouched.
  if (!FetchSavedData(kKindNotesSettings, text.Slot(), nullptr) || text.Empty()) return;
  ParseNoteDisplayFlags(text.View(), flags);
}

int ClNotesSource::ReadNotesText(std::string& text) {
  EngineText fetched;
  if (FetchSavedData(kKindNotesText, fetched.Slot(), nullptr)) {
    text.assign(fetched.View());
  } else {
    text.clear();
  }
  return 1;
}

int ClNotesSource::ReadNotesLines(std::vector<std::string>& lines) {
  EngineText fetched;
  if (FetchSavedData(kKindNotesText, fetched.Slot(), nullptr)) {
    BuildNotesLines(fetched.View(), lines);
  } else {
    lines.clear();
  }
  return 1;
}
