// The escape and the line writer on any values: a value is either refused
// or written as a line the document can carry, and the escape reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/xml_writer.h"
#include "tests/fuzz/fuzz_host.h"

namespace {
std::string Unescaped(std::string text) {
  static const char* const kRefs[][2] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& r : kRefs) {
      if (text.compare(i, std::char_traits<char>::length(r[0]), r[0]) == 0) {
        out += r[1];
        i += std::char_traits<char>::length(r[0]);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::FuzzHost host;
  const std::string label = in.ConsumeRandomLengthString(300);
  const std::string amount = in.ConsumeRandomLengthString(40);
  const std::string text = in.ConsumeRemainingBytesAsString();
  ClXmlWriter writer;
  if (writer.Open(&host.env, "C:\\out.xml") != 0) __builtin_trap();
  const std::string plain = text.substr(0, text.find('\0'));
  if (Unescaped(writer.Escape(plain.c_str())) != plain) __builtin_trap();
  writer.WriteStartTag(1, "Head", "Label", label.c_str(), "Amount", amount.c_str());
  const int ok = writer.WriteElement(2, "Item", text.c_str(), "Label", label.c_str());
  writer.WriteEndTag(1, "Head");
  writer.Close();
  if (!fuzz::WritableLines(fuzz::Content(host.env, "C:\\out.xml"))) __builtin_trap();
  // A refusal always names what it refused.
  if (ok == 0 && writer.Refusal().empty()) __builtin_trap();
  return 0;
}
