#include "host/cp932.h"

#include <bitset>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/text_converter.h"

namespace platform {

using detail::Converter;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

std::size_t CharLength(std::string_view text, std::size_t index) {
  if (index + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[index])) &&
      IsTrailByte(static_cast<unsigned char>(text[index + 1]))) {
    return 2;
  }
  return 1;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    std::size_t n = CharLength(a, i);
    if (n == 2 ? a.compare(i, 2, b, i, 2) != 0 : AsciiUpper(a[i]) != AsciiUpper(b[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

bool IsInDoubleByteChar(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = CharLength(text, i);
    if (index < i + n) return n == 2;
    i += n;
  }
  return false;
}

bool EndsInBackslash(std::string_view text) {
  return !text.empty() && text.back() == '\\' && !IsInDoubleByteChar(text, text.size() - 1);
}

std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = CharLength(text, i);
    if (i + n > maxBytes) break;
    i += n;
  }
  return text.substr(0, i);
}

namespace {

// Converts one character (or one undecodable byte) at a time so that a byte
// without a reading costs only itself.
// The next well-formed UTF-8 character of text at i (advancing i), or
// nullopt for a byte that does not start one.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return std::nullopt;
  }
  if (i + n > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(text[i + k]);
    if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return std::nullopt;
    cp = (cp << 6) | (t & 0x3F);
  }
  i += n;
  return cp;
}

// Both directions answered from tables, each entry filled from the system's
// converter the first time it is asked for: a run's texts then cost a lookup
// per character, and every answer is the system converter's own.
class Cp932Tables {
 public:
  static Cp932Tables& Get() {
    static thread_local Cp932Tables t;
    return t;
  }

  // The UTF-8 reading of a CP932 character of one or two bytes, appended to
  // out; false when it has none.
  bool Decode(const char* p, std::size_t n, std::string& out) {
    const unsigned idx =
        n == 1
            ? static_cast<unsigned char>(p[0])
            : 0x100u + (static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]));
    char32_t& cp = decoded_[idx];
    if (cp == kUnknown) {
      std::string utf8;
      std::size_t i = 0;
      std::optional<char32_t> one;
      if (toUtf8_.ok() && toUtf8_.Convert(p, n, utf8) && !utf8.empty() &&
          (one = NextUtf8(utf8, i)) && i == utf8.size()) {
        cp = *one;
      } else {
        cp = kNone;
      }
    }
    if (cp == kNone) return false;
    AppendUtf8(out, cp);
    return true;
  }

  // The CP932 bytes of code point cp appended to out; false when it has none.
  bool Encode(char32_t cp, std::string& out) {
    if (cp >= 0x10000) {
      std::string utf8, cp932;
      AppendUtf8(utf8, cp);
      if (!fromUtf8_.ok() || !fromUtf8_.Convert(utf8.data(), utf8.size(), cp932)) return false;
      out += cp932;
      return true;
    }
    std::uint32_t& e = encoded_[cp];
    if (e == kUnknown) {
      std::string utf8, cp932;
      AppendUtf8(utf8, cp);
      if (fromUtf8_.ok() && fromUtf8_.Convert(utf8.data(), utf8.size(), cp932) &&
          (cp932.size() == 1 || cp932.size() == 2)) {
        e = cp932.size() == 1 ? static_cast<unsigned char>(cp932[0])
                              : 0x10000u | static_cast<unsigned char>(cp932[0]) << 8 |
                                    static_cast<unsigned char>(cp932[1]);
      } else {
        e = kNone;
      }
    }
    if (e == kNone) return false;
    if (e & 0x10000u) {
      out += static_cast<char>((e >> 8) & 0xFF);
      out += static_cast<char>(e & 0xFF);
    } else {
      out += static_cast<char>(e);
    }
    return true;
  }

  // True when every ASCII character is its own CP932 byte.
  bool AsciiIsItself() {
    if (asciiIsItself_ == -1) {
      asciiIsItself_ = 1;
      for (char32_t c = 0; c < 0x80 && asciiIsItself_ == 1; ++c) {
        std::string one;
        if (!Encode(c, one) || one != std::string(1, static_cast<char>(c))) asciiIsItself_ = 0;
      }
    }
    return asciiIsItself_ == 1;
  }

 private:
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
  static constexpr std::uint32_t kNone = 0xFFFFFFFEu;

  Cp932Tables()
      : toUtf8_("UTF-8", "CP932"),
        fromUtf8_("CP932", "UTF-8"),
        decoded_(0x100 + 0x10000, kUnknown),
        encoded_(0x10000, kUnknown) {}

  Converter toUtf8_;
  Converter fromUtf8_;
  std::vector<char32_t> decoded_;       // single bytes, then lead << 8 | trail
  std::vector<std::uint32_t> encoded_;  // by BMP code point
  int asciiIsItself_ = -1;              // not yet known
};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// One bit per byte pair lead 0x81-0xFC, trail 0x40-0xFC: set when the code
// page assigns the pair. Built once, from the same converter the rest of the
// system reads CP932 with.
class PairTable {
 public:
  PairTable() {
    Converter conv("UTF-8", "CP932");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        std::string out;
        if (conv.ok() && conv.Convert(pair, 2, out) && !out.empty()) {
          bits_[Index(lead, trail)] = true;
        }
      }
    }
  }
  // False for a byte that cannot trail.
  bool Assigned(unsigned char lead, unsigned char trail) const { return bits_[Index(lead, trail)]; }

 private:
  // Every pair has its bit (8 KiB), so that a lookup needs no range check.
  static std::size_t Index(unsigned lead, unsigned trail) { return lead << 8 | trail; }
  std::bitset<0x10000> bits_;
};

}  // namespace

std::size_t FirstUnreadable(std::string_view text) {
  static const PairTable table;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
    } else if (IsLeadByte(c)) {
      if (i + 1 >= text.size()) return i;
      if (!table.Assigned(c, static_cast<unsigned char>(text[i + 1]))) return i;
      i += 2;
    } else if (c >= 0xA1 && c <= 0xDF) {
      ++i;  // half-width katakana
    } else {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  Cp932Tables& t = Cp932Tables::Get();
  std::string out;
  out.reserve(cp932.size() + cp932.size() / 2);
  std::size_t i = 0;
  while (i < cp932.size()) {
    std::size_t n = CharLength(cp932, i);
    if (!t.Decode(cp932.data() + i, n, out)) out += "\xEF\xBF\xBD";  // U+FFFD
    i += n;
  }
  return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  Cp932Tables& t = Cp932Tables::Get();
  std::string out;
  out.reserve(utf8.size());
  const bool asciiSame = t.AsciiIsItself();
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (asciiSame) {
      // A run of ASCII is copied whole.
      std::size_t j = i;
      while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
      out.append(utf8, i, j - i);
      i = j;
      if (i == utf8.size()) break;
    }
    std::optional<char32_t> cp = NextUtf8(utf8, i);
    if (!cp || !t.Encode(*cp, out)) return std::nullopt;
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0x80) {
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    bool ok = n > 0 && i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      ok = k == 1 ? (t >= lo && t <= hi) : (t >= 0x80 && t <= 0xBF);
    }
    if (ok) {
      out.append(text, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace platform
