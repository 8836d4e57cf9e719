// The document frame: declaration, REPORT, SYSTEM, BASIC with PATTERN, DATA.
#include "report/kessansho_xml.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "report/notes_source.h"
#include "report/support_inf.h"
#include "report/xml_writer.h"

namespace {

// Written raw before REPORT; the CR LF ends the declaration line.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
// Used for PROGRAMVER when SUPPORT.INF gives no product version.
constexpr char kFallbackVersion[] = "22.03.0X";

// A null dataInfo reads a static default-constructed record instead, so the section writers never
// dereference null.
const unsigned char* RecordOf(const StDATAINFO* dataInfo) {
  static const StDATAINFO kEmpty{};
  return (dataInfo != nullptr ? dataInfo : &kEmpty)->raw;
}

// Decides both the Cos pattern code in BASIC and whether DATA carries the manufacturing cost
// schedule.
bool HasMfgCostSchedule(const StDATAINFO* dataInfo) {
  return rec::I32(RecordOf(dataInfo), StDATAINFO::kMfgCostFlag) != 0;
}

}  // namespace

// Clears the notes state first, so a return of 0 leaves no notes from an earlier call for
// WriteData to write.
int ClKessanshoXml::ReadNotes(ClNotesSource& source) {
  notesPresent_ = 0;
  notesLines_.clear();
  noteFlags_.fill(0);
  if (!source.IsNotesInputMode() || !source.IsNotesEnabled()) return 0;
  source.ReadNoteDisplayFlags(noteFlags_.data());
  source.ReadNotesLines(notesLines_);
  notesPresent_ = 1;
  return 1;
}

void ClKessanshoXml::SetNoteDisplayFlags(const unsigned char* flags) {
  noteFlags_.fill(0);
  // Copies exactly kNoteDisplayFlagCount bytes, so a non-null flags must point at that many.
  if (flags != nullptr) std::copy(flags, flags + kNoteDisplayFlagCount, noteFlags_.begin());
}

void ClKessanshoXml::Tick() {
  if (progress_ != nullptr) progress_->Tick();
}

void ClKessanshoXml::AdvanceTo(std::int16_t from, std::int16_t to) {
  if (progress_ != nullptr) progress_->AdvanceTo(from, to);
}

// Runs SYSTEM, BASIC and DATA in that order, each only if the one before succeeded, with a
// progress tick after each.
int ClKessanshoXml::WriteReport(const char* path, std::int16_t functionId,
                                const StDATAINFO* dataInfo) {
  failureCause_.clear();
  sectionFailure_.clear();
  platform::Env* env = &env_;
  // An empty path returns 0 before any file is created.
  if (path == nullptr || *path == '\0') return 0;
  const std::string target = path;
  // The document is written beside the target and put in its place only
  // when complete, so a failed run never leaves a half-written document
  // where the last good one was. A target that cannot be written (a folder,
  // a read-only file) fails here, before anything is written.
  std::unique_ptr<platform::ReplacingFile> file;
  fileError_ = env->CreateReplacing(target, &file);
  int result = 0;
  {
    ClXmlWriter writer;
    if (writer.Attach(file.get(), path) == 0) {
      writer.WriteRaw(kDeclaration);
      writer.WriteStartTag(0, "REPORT");
      Tick();
      if (WriteSystem(&writer, functionId)) {
        Tick();
        if (WriteBasic(&writer, dataInfo)) {
          Tick();
          if (WriteData(&writer, dataInfo)) {
            Tick();
            result = 1;
          }
        }
      }
      // Attempted on failure too; the document is complete only with it.
      if (!writer.WriteEndTag(0, "REPORT")) result = 0;
      // A write failure records the file's reason. A close failure then overrides that reason and
      // fails the run, even when every section was written.
      if (writer.HasFailed()) fileError_ = writer.FileFailure();
      writer.Close();
      if (writer.CloseFailed()) {
        result = 0;
        fileError_ = writer.FileFailure();
      }
      if (!writer.Refusal().empty()) {
        // A refused text closes the file as a failed write does: no failure
        // of the file itself.
        fileError_ = platform::Status();
        failureCause_ = "a text cannot be written as CP932 XML: " + writer.Refusal();
      } else if (failureCause_.empty()) {
        failureCause_ = sectionFailure_;
      }
    }
  }
  // Commit runs only after a full write. A failed Commit turns success into 0 and leaves its
  // reason in fileError_.
  if (result == 1) {
    fileError_ = file->Commit();
    if (!fileError_) result = 0;
  }
  // Without a Commit the file takes its temporary with it.
  return result;
}

// Each child element is followed by a progress tick. Any failed write returns 0 at once, without
// writing the SYSTEM end tag.
int ClKessanshoXml::WriteSystem(ClXmlWriter* writer, std::int16_t functionId) {
  if (!writer->WriteStartTag(1, "SYSTEM")) return 0;
  if (!writer->WriteElement(2, "GYOUMUPREFIX", "QX71")) return 0;
  Tick();
  if (!writer->WriteElement(2, "VERSION", "1")) return 0;
  Tick();
  if (!writer->WriteElement(2, "FUNCTIONID", std::to_string(functionId).c_str())) return 0;
  Tick();
  if (!writer->WriteElement(2, "CONNECTEDPROGRAMVER", connectedVersion_.c_str())) return 0;
  Tick();
  ClSupportInf support(env_, ui_);
  // Without its buffer the user is told at each lookup and the fallback
  // names stand, as for a missing file.
  std::string value = support.GetProductName();
  // The subject names the SUPPORT.INF value only when that value is used; the fallback names are
  // written with no subject.
  writer->SetSubject(value.empty() ? "" : "SUPPORT.INF product name");
  if (value.empty()) value = fallbackName_;
  if (!writer->WriteElement(2, "PROGRAMNAME", value.c_str())) return 0;
  Tick();
  value = support.GetProductVersion();
  writer->SetSubject(value.empty() ? "" : "SUPPORT.INF product version");
  if (value.empty()) value = kFallbackVersion;
  if (!writer->WriteElement(2, "PROGRAMVER", value.c_str())) return 0;
  writer->SetSubject("");
  Tick();
  if (!writer->WriteEndTag(1, "SYSTEM")) return 0;
  // SYSTEM fills the first 100 progress steps above progressBase_.
  AdvanceTo(progressBase_, static_cast<std::int16_t>(progressBase_ + 100));
  return 1;
}

int ClKessanshoXml::WriteBasic(ClXmlWriter* writer, const StDATAINFO* dataInfo) {
  // The company name is read up to its first NUL but never past the period start field, so a field
  // with no NUL stops there.
  const unsigned char* raw = RecordOf(dataInfo);
  // The name field reaches to the period start at offset 284.
  std::string name(reinterpret_cast<const char*>(raw + StDATAINFO::kCompanyName),
                   strnlen(reinterpret_cast<const char*>(raw + StDATAINFO::kCompanyName),
                           StDATAINFO::kPeriodStart - StDATAINFO::kCompanyName));
  if (!writer->WriteStartTag(1, "BASIC")) return 0;
  writer->SetSubject("company name");
  if (!writer->WriteElement(2, "KOMONSAKINAME", MakeCompanyName(name.c_str()))) return 0;
  writer->SetSubject("");
  Tick();
  std::string date = std::to_string(rec::I32(raw, StDATAINFO::kPeriodStart));
  if (!writer->WriteElement(2, "JIGYOUNENDOFROM", date.c_str())) return 0;
  Tick();
  date = std::to_string(rec::I32(raw, StDATAINFO::kPeriodEnd));
  if (!writer->WriteElement(2, "JIGYOUNENDOTO", date.c_str())) return 0;
  Tick();

  // F3 when the record's manufacturing cost flag is nonzero, else F1; the rest of PATTERN is
  // fixed.
  const char* cos = HasMfgCostSchedule(dataInfo) ? "F3" : "F1";
  // The && chain stops at the first failed write, so no later tag is attempted.
  int ok = writer->WriteStartTag(2, "PATTERN") && writer->WriteStartTag(3, "BS") &&
           writer->WriteStartTag(4, "CA") && writer->WriteElement(5, "Doubtful", "A2") &&
           writer->WriteEndTag(4, "CA") && writer->WriteStartTag(4, "PPE") &&
           writer->WriteElement(5, "DepImp", "B4") && writer->WriteEndTag(4, "PPE") &&
           writer->WriteStartTag(4, "IOA") && writer->WriteElement(5, "Doubtful", "C2") &&
           writer->WriteElement(5, "DepImp", "D4") && writer->WriteEndTag(4, "IOA") &&
           writer->WriteEndTag(3, "BS") && writer->WriteStartTag(3, "PL") &&
           writer->WriteElement(4, "Sales", "E3") && writer->WriteElement(4, "Cos", cos) &&
           writer->WriteElement(4, "Sga", "G1") && writer->WriteEndTag(3, "PL") &&
           writer->WriteEndTag(2, "PATTERN");
  if (!ok) return 0;
  Tick();
  if (!writer->WriteEndTag(1, "BASIC")) return 0;
  AdvanceTo(static_cast<std::int16_t>(progressBase_ + 100),
            static_cast<std::int16_t>(progressBase_ + 200));
  return 1;
}

// Sections go in a fixed order: balance sheet, income statement, the cost schedule only when the
// flag is set, changes in net assets, then the notes list only when ReadNotes or SetNotesPresent
// set 1.
int ClKessanshoXml::WriteData(ClXmlWriter* writer, const StDATAINFO* dataInfo) {
  if (!writer->WriteStartTag(1, "DATA")) return 0;
  if (!WriteBalanceSheet(writer)) return 0;
  if (!WriteIncomeStatement(writer)) return 0;
  if (HasMfgCostSchedule(dataInfo) && !WriteScheduleCostGoodsManufactured(writer)) return 0;
  if (!WriteStatementChangesNetAssets(writer)) return 0;
  if (notesPresent_ == 1 && !WriteNotesList(writer)) return 0;
  if (!writer->WriteEndTag(1, "DATA")) return 0;
  // DATA finishes the progress at 1000, whatever progressBase_ was.
  AdvanceTo(static_cast<std::int16_t>(progressBase_ + 200), 1000);
  return 1;
}
