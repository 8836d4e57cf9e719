#include "engine/row.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/cp932.h"

namespace engine::detail {

std::optional<std::string> Row::Text(int col, const char* name, std::size_t maxBytes) {
  if (failed()) return std::nullopt;
  std::string out;
  switch (sqlite3_column_type(st_, col)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(st_, col);
      int n = sqlite3_column_bytes(st_, col);
      if (p && n > 0) out.assign(static_cast<const char*>(p), static_cast<std::size_t>(n));
      break;
    }
    case SQLITE_TEXT: {
      const unsigned char* p = sqlite3_column_text(st_, col);
      int n = sqlite3_column_bytes(st_, col);
      std::string_view utf8(p ? reinterpret_cast<const char*>(p) : "", static_cast<std::size_t>(n));
      auto cp = platform::Utf8ToCp932(utf8);
      if (!cp) {
        std::string what(name);
        what += " has a character without a CP932 form (text \"";
        what += utf8;
        what += "\")";
        Fail(what);
        return std::nullopt;
      }
      out = std::move(*cp);
      break;
    }
    default: {
      const unsigned char* p = sqlite3_column_text(st_, col);
      out = p ? reinterpret_cast<const char*>(p) : "";
      break;
    }
  }
  if (out.find('\0') != std::string::npos) {
    Fail(std::string(name) + " contains a zero byte");
    return std::nullopt;
  }
  if (out.size() > maxBytes) {
    Fail(std::string(name) + " is " + std::to_string(out.size()) + " bytes, at most " +
         std::to_string(maxBytes));
    return std::nullopt;
  }
  return out;
}

bool Row::CheckText(int col, const char* name, std::size_t maxBytes) {
  if (failed()) return false;
  const int type = sqlite3_column_type(st_, col);
  if (type == SQLITE_TEXT) {
    const unsigned char* p = sqlite3_column_text(st_, col);
    std::string_view utf8(p ? reinterpret_cast<const char*>(p) : "",
                          static_cast<std::size_t>(sqlite3_column_bytes(st_, col)));
    std::size_t used = 0, size = 0;
    if (Cp932Slices(utf8, true, &used, [&size](std::string_view s) { size += s.size(); }) &&
        size <= maxBytes)
      return true;
  } else if (type == SQLITE_BLOB) {
    const void* p = sqlite3_column_blob(st_, col);
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st_, col));
    if (n <= maxBytes && (n == 0 || std::memchr(p, 0, n) == nullptr)) return true;
  }
  // Anything else is short, and a fault is told as Text tells it.
  Text(col, name, maxBytes);
  return !failed();
}

std::string Row::TextOrEmpty(int col, const char* name, std::size_t maxBytes) {
  return Text(col, name, maxBytes).value_or(std::string());
}

std::int64_t Row::Int(int col, const char* name, std::int64_t lo, std::int64_t hi,
                      std::optional<std::int64_t> fallback) {
  if (failed()) return 0;
  int type = sqlite3_column_type(st_, col);
  if (type == SQLITE_NULL && fallback) return *fallback;
  if (type != SQLITE_INTEGER) {
    std::string what(name);
    what += " is not an integer (";
    if (type == SQLITE_NULL) {
      what += "NULL";
    } else {
      const unsigned char* p = sqlite3_column_text(st_, col);
      what += '"';
      what += p ? reinterpret_cast<const char*>(p) : "";
      what += '"';
    }
    what += ')';
    Fail(what);
    return 0;
  }
  std::int64_t v = sqlite3_column_int64(st_, col);
  if (v < lo || v > hi) {
    Fail(std::string(name) + " is " + std::to_string(v) + ", outside " + std::to_string(lo) +
         " to " + std::to_string(hi));
    return 0;
  }
  return v;
}

namespace {

// The CP932 bytes of each code point below U+10000 that a slice met, as the
// host's converter gives them: looked up once (FindForm), so that a long
// text costs a table lookup per character. 0 not known yet, kNoForm none,
// else the bytes, the first in the lowest eight bits, with kTwoBytes marking
// a double-byte character.
constexpr std::uint32_t kNoForm = 1u << 24;
constexpr std::uint32_t kTwoBytes = 1u << 16;
constexpr std::uint32_t kOneByte = 1u << 17;

std::uint32_t* Forms() {
  thread_local std::vector<std::uint32_t> forms(0x10000, 0);
  return forms.data();
}

std::uint32_t FindForm(std::string_view utf8Char, std::uint32_t& f) {
  auto cp932 = platform::Utf8ToCp932(utf8Char);
  if (cp932 && cp932->size() == 1) {
    f = kOneByte | static_cast<unsigned char>((*cp932)[0]);
  } else if (cp932 && cp932->size() == 2) {
    f = kTwoBytes | static_cast<unsigned char>((*cp932)[1]) << 8 |
        static_cast<unsigned char>((*cp932)[0]);
  } else {
    f = kNoForm;
  }
  return f;
}

// Whether every ASCII character but the zero byte is its own CP932 form, so
// that runs of them can be copied as they are.
bool AsciiIsItself() {
  thread_local const bool same = [] {
    std::uint32_t* forms = Forms();
    for (unsigned cp = 1; cp < 0x80; ++cp) {
      const char c = static_cast<char>(cp);
      std::uint32_t f = forms[cp];
      if (f == 0) f = FindForm(std::string_view(&c, 1), forms[cp]);
      if (f != (kOneByte | cp)) return false;
    }
    return true;
  }();
  return same;
}

// Converts a slice of well-formed UTF-8 of the basic plane through FormOf,
// with the host's own reading of UTF-8 (no overlong forms, no surrogates).
// False for anything else; the host's converter then decides.
// dest has room for utf8.size() + 1 bytes (CP932 is never longer than its
// UTF-8); *written tells how many it got.
bool FastCp932(std::string_view utf8, char* const dest, std::size_t* written) {
  char* put = dest;
  std::uint32_t* forms = Forms();
  const bool ascii = AsciiIsItself();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = p[i];
    std::size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      // A zero byte is left to the host's converter, and then refused: no
      // other character has a zero byte in its form.
      if (c == 0) return false;
      if (ascii) {
        // Eight characters at a time while none is above 0x7F nor zero.
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        while (i + 8 <= size) {
          std::uint64_t w;
          std::memcpy(&w, p + i, 8);
          if ((w & kHighs) != 0 || ((w - kOnes) & ~w & kHighs) != 0) break;
          std::memcpy(put, &w, 8);
          put += 8;
          i += 8;
        }
        while (i < size && p[i] < 0x80 && p[i] != 0) *put++ = static_cast<char>(p[i++]);
        continue;
      }
      n = 1;
      cp = c;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 3 > size) return false;
      const unsigned b1 = p[i + 1] ^ 0x80u, b2 = p[i + 2] ^ 0x80u;
      if ((b1 | b2) >= 0x40) return false;  // not both continuation bytes
      n = 3;
      cp = static_cast<char32_t>((c & 0x0F) << 12 | b1 << 6 | b2);
      // Neither an overlong form nor a surrogate.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 2 > size) return false;
      const unsigned char b1 = p[i + 1];
      if (b1 < 0x80 || b1 > 0xBF) return false;
      n = 2;
      cp = static_cast<char32_t>((c & 0x1F) << 6 | (b1 & 0x3F));
    } else {
      return false;
    }
    std::uint32_t f = forms[cp];
    if (f == 0) f = FindForm(utf8.substr(i, n), forms[cp]);
    if (f == kNoForm) return false;
    // Both bytes are stored whatever the length: the destination has room.
    put[0] = static_cast<char>(f & 0xFF);
    put[1] = static_cast<char>((f >> 8) & 0xFF);
    put += (f & kTwoBytes) ? 2 : 1;
    i += n;
  }
  *written = static_cast<std::size_t>(put - dest);
  return true;
}

std::string& SliceBuffer() {
  thread_local std::string buffer;
  return buffer;
}

// Where the conversion of utf8 ends: all of it when last, else the start of
// its last character, which may be incomplete.
std::size_t ConvertedEnd(std::string_view utf8, bool last) {
  auto isStart = [&utf8](std::size_t i) {
    return (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  };
  std::size_t end = utf8.size();
  if (!last) {
    // A character is at most 4 bytes: its start is among the last four.
    std::size_t i = end;
    while (i > 0 && end - i < 4 && !isStart(i - 1)) --i;
    if (i > 0 && isStart(i - 1)) end = i - 1;
  }
  return end;
}

}  // namespace

bool Cp932Slices(std::string_view utf8, bool last, std::size_t* used,
                 const std::function<void(std::string_view)>& put) {
  constexpr std::size_t kSlice = 64 * 1024;
  auto isStart = [&utf8](std::size_t i) {
    return (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  };
  const std::size_t end = ConvertedEnd(utf8, last);
  std::size_t from = 0;
  while (from < end) {
    std::size_t to = std::min(end, from + kSlice);
    while (to < end && !isStart(to)) ++to;
    const std::string_view slice = utf8.substr(from, to - from);
    std::string& out = SliceBuffer();
    out.resize(slice.size() + 1);
    std::size_t written = 0;
    if (FastCp932(slice, out.data(), &written)) {
      out.resize(written);
    } else {
      auto cp = platform::Utf8ToCp932(slice);
      if (!cp || cp->find('\0') != std::string::npos) return false;
      out = std::move(*cp);
    }
    put(out);
    from = to;
  }
  *used = end;
  return true;
}

bool Cp932Into(std::string_view utf8, bool last, std::size_t* used, char* dest,
               std::size_t* written) {
  const std::size_t end = ConvertedEnd(utf8, last);
  if (FastCp932(utf8.substr(0, end), dest, written)) {
    *used = end;
    return true;
  }
  // The host's converter decides, a slice at a time.
  *written = 0;
  return Cp932Slices(utf8, last, used, [&](std::string_view s) {
    std::memcpy(dest + *written, s.data(), s.size());
    *written += s.size();
  });
}

std::string Quoted(const std::string& cp932) {
  std::string out = "'";
  out += platform::Cp932ToUtf8(cp932);
  out += '\'';
  return out;
}

// "<where>: <what>", the form of every fault.
std::string At(std::string where, const std::string& what) {
  where += ": ";
  where += what;
  return where;
}

}  // namespace engine::detail
