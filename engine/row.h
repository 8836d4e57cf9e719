// Reading one row's columns into the engine's records, checked against the
// records' limits, and the form of the faults found.
#pragma once
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine::detail {

// Reads the columns of one row, checking each against its record's limits.
// The first fault is kept; later reads then do nothing. The caller names the
// row only when a fault is found.
class Row {
 public:
  explicit Row(sqlite3_stmt* st) : st_(st) {}

  bool failed() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }
  void Fail(const std::string& what) {
    if (fault_.empty()) fault_ = what;
  }

  // A text column: TEXT is UTF-8 and converted to CP932, BLOB is raw CP932,
  // a number is its decimal text. NULL gives nullopt.
  std::optional<std::string> Text(int col, const char* name, std::size_t maxBytes);

  // Whether Text would read the column without a fault, found without
  // holding a second copy of a long text; a fault is kept as Text keeps it.
  bool CheckText(int col, const char* name, std::size_t maxBytes);

  // A text column that NULL leaves empty.
  std::string TextOrEmpty(int col, const char* name, std::size_t maxBytes);

  // An integer column within [lo, hi]; a NULL gives fallback when one is
  // given, else a fault.
  std::int64_t Int(int col, const char* name, std::int64_t lo, std::int64_t hi,
                   std::optional<std::int64_t> fallback = std::nullopt);

 private:
  sqlite3_stmt* st_;
  std::string fault_;
};

constexpr std::int64_t kI8Max = 255;
constexpr std::int64_t kI16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kI16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

// Longest texts the engine's records and buffers hold (terminator excluded).
constexpr std::size_t kDataIdMax = 15;
constexpr std::size_t kIdTextMax = 34;
constexpr std::size_t kCompanyNameMax = 259;
constexpr std::size_t kAccountNameMax = 56;
constexpr std::size_t kAccountName2Max = 32;
constexpr std::size_t kUserIdMax = 64;
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// Converts UTF-8 to CP932 a slice at a time, each slice ending where a
// character starts, and hands each converted slice to put. *used tells how
// much of utf8 was converted: all of it when last, else up to the start of
// its last character, which may be incomplete. False when a character has
// no CP932 form or the text holds a zero byte; Text then tells which.
bool Cp932Slices(std::string_view utf8, bool last, std::size_t* used,
                 const std::function<void(std::string_view)>& put);

// As Cp932Slices, converting into dest, which has room for utf8.size() + 1
// bytes; *written tells how many it got.
bool Cp932Into(std::string_view utf8, bool last, std::size_t* used, char* dest,
               std::size_t* written);

// A CP932 text as a fault quotes it: in UTF-8, in single quotes.
std::string Quoted(const std::string& cp932);

// "<where>: <what>", the form of every fault.
std::string At(std::string where, const std::string& what);

}  // namespace engine::detail
