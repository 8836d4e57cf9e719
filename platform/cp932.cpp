/*
 * Classifies and converts CP932 (Shift_JIS) text. Byte-class tests find where a double-byte
 * character starts, and walkers built on CharLength step through text one character at a time. An
 * iconv wrapper converts to and from UTF-8. Every walk starts at the beginning of the text,
 * because a trail byte can hold an ASCII value, so a byte's role depends on the bytes before it.
 * FirstUnreadable checks pairs against a table that is built once by asking iconv which pairs
 * decode. Cp932ToUtf8 converts character by character, and ValidUtf8 replaces each byte that does
 * not start a well-formed UTF-8 sequence.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <bitset>
#include <cerrno>
#include <cstring>

namespace platform {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Returns two only when a lead byte has a trail byte after it. A lead byte at the end of the text,
// or one before a non-trail byte, counts as a single byte.
std::size_t CharLength(std::string_view text, std::size_t index) {
  if (index + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[index])) &&
      IsTrailByte(static_cast<unsigned char>(text[index + 1]))) {
    return 2;
  }
  return 1;
}

// Walks from the start because trail bytes include ASCII values such as the backslash. For the
// bytes 0x95 0x5C, index 1 lies inside a two-byte character, so it is not read as a backslash. An
// index past the end gives false.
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

// Keeps the longest prefix of whole characters that fits in maxBytes. For "a" followed by a
// two-byte character with maxBytes 2, the result is "a". A maxBytes of 0 gives an empty view.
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
class Converter {
 public:
  // A failed iconv_open leaves cd_ at (iconv_t)-1. ok() reports this, and the destructor skips
  // closing it.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts in[0..n); true when all of it converted.
  bool Convert(const char* in, std::size_t n, std::string& out) {
    // Resets the shift state, so one call's input never depends on an earlier call on the same
    // converter.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[64];
    char* src = const_cast<char*>(in);
    std::size_t left = n;
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      // E2BIG only means the 64-byte buffer filled; its bytes are already appended and the loop
      // goes on. An invalid or incomplete sequence ends the call with false, and out keeps what
      // was converted before it.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    char* dst = buf;
    std::size_t room = sizeof buf;
    // A null input makes iconv flush any final shift sequence into the buffer.
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

namespace {

// One bit per byte pair lead 0x81-0xFC, trail 0x40-0xFC: set when the code
// page assigns the pair. Built once, from the same converter the rest of the
// system reads CP932 with.
class PairTable {
 public:
  // A pair sets its bit only when it converts and yields at least one byte. If the converter
  // failed to open, no bit is set and every pair reads as unassigned.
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
  bool Assigned(unsigned char lead, unsigned char trail) const { return bits_[Index(lead, trail)]; }

 private:
  // There are 189 (0xBD) slots per lead byte, covering trails 0x40 through 0xFC. For example, lead
  // 0x82 with trail 0x40 gives 1 * 189 + 0 = 189, and 124 lead values give 23436 bits in all.
  static std::size_t Index(unsigned lead, unsigned trail) {
    return (lead - 0x81) * 0xBD + (trail - 0x40);
  }
  std::bitset<(0xFC - 0x81 + 1) * 0xBD> bits_;
};

}  // namespace

// Returns the offset of the first byte that does not begin a readable character, or npos when
// every byte is readable. The scan stops at bytes 0x80, 0xA0 and 0xFD-0xFF, at a lead byte at the
// end, and at a lead byte with a bad or unassigned trail.
std::size_t FirstUnreadable(std::string_view text) {
  // The table is built on the first call and reused by every later call.
  static const PairTable table;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
    } else if (IsLeadByte(c)) {
      if (i + 1 >= text.size()) return i;
      const auto t = static_cast<unsigned char>(text[i + 1]);
      if (!IsTrailByte(t) || !table.Assigned(c, t)) return i;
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
  // Each thread keeps one converter and reuses it across calls; Convert resets its state each
  // time.
  static thread_local Converter conv("UTF-8", "CP932");
  std::string out;
  std::size_t i = 0;
  while (i < cp932.size()) {
    // Each character, or each lone byte, converts on its own. A byte that iconv rejects becomes
    // one U+FFFD, and the rest of the text still converts.
    std::size_t n = CharLength(cp932, i);
    std::string piece;
    if (conv.ok() && conv.Convert(cp932.data() + i, n, piece)) {
      out += piece;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
    }
    i += n;
  }
  return out;
}

// Converts the whole text in one call with a fresh converter. Any character without a CP932 form
// makes the result nullopt rather than partial text.
std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  Converter conv("CP932", "UTF-8");
  if (!conv.ok()) return std::nullopt;
  std::string out;
  if (!conv.Convert(utf8.data(), utf8.size(), out)) return std::nullopt;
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
    // A lead byte outside every range (0x80-0xC1 or 0xF5-0xFF) leaves n at 0, so it fails. A
    // sequence cut short by the end of the text also fails.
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
      // Only the first byte is replaced, and the scan resumes at the next byte. For example, E0 80
      // 80 fails because 0x80 < 0xA0, and it yields three U+FFFD, one per byte.
      ++i;
    }
  }
  return out;
}

}  // namespace platform
