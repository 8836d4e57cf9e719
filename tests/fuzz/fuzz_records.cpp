// Engine records as the system reads them: any selected-data record (period,
// company name, flags) through the search window and the BASIC section, and
// any account entries (names, categories, kinds, amounts) through every
// statement section. What is written is whole lines the document can carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "conditions/months.h"
#include "report/kessansho_xml.h"
#include "report/xml_writer.h"
#include "tests/fuzz/fuzz_host.h"

namespace {

// Categories the sections look for, so that entries land in them.
constexpr std::uint32_t kCategories[] = {
    0x80800000, 0x80880000, 0x80880010, 0x80848000, 0x80848010, 0x80840004, 0x80840008,
    0x80840000, 0x80400000, 0x80480000, 0x80480010, 0x80440000, 0x80200000, 0x80288000,
    0x80282080, 0x80282040, 0x80281080, 0x80281040, 0x80281048, 0x80280800, 0x80248000,
    0x40888000, 0x40888010, 0x40884000, 0x40880008, 0x40882000, 0x40800000, 0x40200080,
    0x40200010, 0x40200002, 0x40200040, 0x40200000, 0x20000000, 0x20800000};

void Text(FuzzedDataProvider& in, char (&field)[31]) {
  const std::string text = in.ConsumeRandomLengthString(30);
  std::memcpy(field, text.data(), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::FuzzHost host;
  StDATAINFO info{};
  const std::string raw = in.ConsumeBytesAsString(sizeof info.raw);
  std::memcpy(info.raw, raw.data(), raw.size());
  const auto startMonth = in.ConsumeIntegralInRange<std::int32_t>(-2, 20);
  const auto endMonth = in.ConsumeIntegralInRange<std::int32_t>(-2, 20);
  StFINDINFO window{};
  BuildSearchWindow(host.env, &window, &info, startMonth, endMonth);

  AccountSumList sums;
  while (in.remaining_bytes() > 0 && sums.size() < 64) {
    auto entry = std::make_unique<AccountSum>();
    entry->key = in.ConsumeIntegral<std::int32_t>();
    Text(in, entry->name);
    Text(in, entry->name2);
    entry->category =
        in.ConsumeBool() ? in.PickValueInArray(kCategories) : in.ConsumeIntegral<std::uint32_t>();
    entry->kind = in.ConsumeIntegralInRange<std::int16_t>(-1, 4);
    entry->opening = in.ConsumeIntegral<std::int64_t>();
    entry->closing = in.ConsumeIntegral<std::int64_t>();
    entry->movement = in.ConsumeIntegral<std::int64_t>();
    sums.push_back(std::move(entry));
  }

  ClKessanshoXml xml(host.env, host.ui);
  xml.SetSums(&sums);
  xml.SetStatementKind(static_cast<std::int16_t>(in.ConsumeIntegralInRange<int>(0, 3)));
  ClXmlWriter writer;
  if (writer.Open(&host.env, "C:\\records.xml") != 0) __builtin_trap();
  if (xml.WriteBasic(&writer, &info)) xml.WriteData(&writer, &info);
  writer.Close();
  if (!fuzz::WritableLines(fuzz::Content(host.env, "C:\\records.xml"))) __builtin_trap();
  return 0;
}
