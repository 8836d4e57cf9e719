/*
 * Turns UTF-8 data IDs into file names that both Windows and Linux accept. SafeFileStem replaces
 * forbidden characters and reserved device names. DistinctFileName then keeps the names apart,
 * comparing them the way Windows does, through a set of upper-cased names shared by every call of
 * one run.
 */
#include "launch/file_names.h"

#include <algorithm>
#include <cctype>

#include "host/cp932.h"

namespace launch {

namespace {

// Upper-cases ASCII letters only. Other bytes, including each byte of a multi-byte UTF-8
// character, stay as they are.
std::string UpperAscii(std::string s) {
  for (char& c : s) c = platform::AsciiUpper(c);
  return s;
}

// Example: "nul.txt" gives base "NUL", so it is reserved; "CON .xml" trims to "CON", so it is
// reserved too. "COM0" and "COM10" are not reserved.
bool IsReservedDevice(const std::string& stem) {
  // Windows reserves the device names with any extension as well.
  std::string base = UpperAscii(stem.substr(0, stem.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // Checked against the upper-cased base, so "Aux" matches as well.
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* n : kNames)
    if (base == n) return true;
  // A digit from 1 to 9 after COM or LPT, with exactly four characters.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

// Works byte by byte. Non-ASCII UTF-8 bytes pass unchanged, while each three-byte U+FFFD becomes a
// single '_'. Example: "A/B:1" becomes "A_B_1".
std::string SafeFileStem(std::string_view id) {
  static const std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  for (std::size_t i = 0; i < id.size();) {
    // The three-byte replacement character is matched whole before any single byte is looked at,
    // so it yields one '_' and not three.
    if (id.substr(i, kReplacement.size()) == kReplacement) {
      out += '_';
      i += kReplacement.size();
      continue;
    }
    unsigned char c = static_cast<unsigned char>(id[i]);
    // Control bytes, DEL and the nine characters Windows forbids become '_'.
    if (c < 0x20 || c == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
      out += '_';
    else
      out += static_cast<char>(c);
    ++i;
  }
  // An empty ID, with nothing to keep, becomes "_".
  if (out.empty()) out = "_";
  // Only the last character is replaced: "ab." gives "ab_", and "a.." gives "a._".
  if (out.back() == '.' || out.back() == ' ') out.back() = '_';
  if (out == "." || out == "..") out = "_";
  // The leading '_' turns "CON" into "_CON" and "nul.txt" into "_nul.txt".
  if (IsReservedDevice(out)) out.insert(out.begin(), '_');
  return out;
}

// `taken` holds upper-case forms. With "A01.XML" taken, stem "a01" and ext ".xml" give
// "a01-2.xml", and "A01-2.XML" is added to the set.
std::string DistinctFileName(const std::string& stem, const std::string& ext,
                             std::set<std::string>& taken) {
  std::string name = stem + ext;
  // Suffixes start at 2 and count up until the upper-cased name is free.
  for (int n = 2; taken.count(UpperAscii(name)); ++n) name = stem + "-" + std::to_string(n) + ext;
  taken.insert(UpperAscii(name));
  return name;
}

}  // namespace launch
