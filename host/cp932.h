// CP932 (Shift_JIS) text: lead-byte classification, double-byte-aware helpers
// and conversion to and from UTF-8 at the edges a Linux person or tool reads.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC),
// as the C runtime's _ismbblead classifies it under code page 932.
bool IsLeadByte(unsigned char c);

// True for a byte that may follow a lead byte (0x40-0x7E, 0x80-0xFC).
bool IsTrailByte(unsigned char c);

// Length in bytes of the character that starts at text[index]: 2 for a lead
// byte followed by a valid trail byte, otherwise 1 (a lone lead byte at the
// end, or before a byte that cannot trail, counts as one byte).
std::size_t CharLength(std::string_view text, std::size_t index);

// ASCII letters folded to upper case; every other byte as it is.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Names (of files, shares, sections, keys) compare without regard to the case
// of single-byte letters; the bytes of a double-byte character, whose trail
// byte may look like a letter, compare exactly.
bool SameName(std::string_view a, std::string_view b);

// True when text[index] is the first or the second byte of a double-byte
// character, scanning character by character from the start.
bool IsInDoubleByteChar(std::string_view text, std::size_t index);

// True when the last byte of text is a backslash that is not the trail byte of
// a double-byte character.
bool EndsInBackslash(std::string_view text);

// The longest prefix of text of at most maxBytes bytes that does not split a
// double-byte character.
std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes);

// The offset of the first character of text that has no CP932 reading: a
// lead byte without a trail byte, a pair the code page leaves unassigned, or
// one of the single bytes it does not use (0x80, 0xA0, 0xFD-0xFF).
// std::string_view::npos when every character reads. Allocates nothing.
std::size_t FirstUnreadable(std::string_view text);

// Appends Unicode code point cp as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// CP932 to UTF-8. Bytes without a CP932 reading become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932; nullopt when a character has no CP932 form or the input is
// not valid UTF-8.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// Host text (file names, arguments, script lines) made fit for a UTF-8 reader
// such as a terminal: valid UTF-8 is kept, every byte that does not belong to
// a well-formed sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

// The platform's full-width mapping (LCMAP_FULLWIDTH under the Japanese
// locale): half-width ASCII letters, digits, signs and the blank become their
// full-width forms, half-width katakana become full-width katakana (with a
// following voiced or semi-voiced mark joined where a combined form exists).
// Everything else is copied unchanged.
std::string MapFullWidth(std::string_view cp932);

}  // namespace platform
