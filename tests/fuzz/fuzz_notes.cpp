// The three saved notes texts: the settings through the flag reader, the
// general text for the switch, the notes text through the line split and
// the notes list, written by the line writer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/kessansho_xml.h"
#include "report/notes_lines.h"
#include "report/notes_source.h"
#include "report/xml_writer.h"
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::FuzzHost host;
  const std::string settings = in.ConsumeRandomLengthString(4000);
  const std::string general = in.ConsumeRandomLengthString(200);
  const std::string notes = in.ConsumeRemainingBytesAsString();
  unsigned char flags[kNoteDisplayFlagCount] = {};
  ClNotesSource::ParseNotesInputMode(settings);
  ClNotesSource::ParseNotesEnabled(general);
  ClNotesSource::ParseNoteDisplayFlags(settings, flags);
  UnsupportedNotesWarning(flags);
  NotesLines lines;
  BuildNotesLines(notes, lines);

  ClKessanshoXml xml(host.env, host.ui);
  xml.SetNoteDisplayFlags(flags);
  xml.SetNotesLines(std::move(lines));
  ClXmlWriter writer;
  if (writer.Open(&host.env, "C:\\notes.xml") != 0) __builtin_trap();
  const int written = xml.WriteNotesList(&writer);
  writer.Close();
  // Whatever the notes hold, what was written is whole lines the document
  // can carry.
  if (!fuzz::WritableLines(fuzz::Content(host.env, "C:\\notes.xml"))) __builtin_trap();
  (void)written;
  return 0;
}
