/*
 * Reads message boxes from a run's journal and picks out two fixed warning texts by their opening
 * words, and the text of the last other exclamation box as the reason the run stopped. It also
 * lays out rows of cells as a terminal table, where cell widths count East Asian wide characters
 * as two columns by decoding UTF-8 code points one at a time. FormatPeriod turns two integer dates
 * into one period string.
 */
#include "launch/report_table.h"

#include <algorithm>
#include <cstdio>

namespace launch {

namespace {

// The journal is UTF-8; the build turns narrow literals into CP932, so the
// texts to look for are kept as UTF-8 literals.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare clamps the count to the text's length, so a text shorter than the prefix compares
  // unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

const std::string& NotesWarning() {
  // Built once on first use and then shared by every call.
  static const std::string s = U8(u8"以下の注記は連動に対応していません。");
  return s;
}

const std::string& AccountWarning() {
  static const std::string s = U8(u8"以下の科目は、正しい分類に出力することができません。");
  return s;
}

unsigned DecodeOne(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte decides how many continuation bytes follow. For E3 81 82: extra is 2 and cp
  // starts at 3, then becomes 0xC1, then 0x3042. Stray continuation bytes count as one-byte code
  // points, and a sequence cut short at the end stops early.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
  ++i;
  for (int k = 0; k < extra && i < s.size(); ++k, ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

}  // namespace

std::vector<std::string> WarningsShown(const std::vector<MessageBox>& boxes) {
  std::vector<std::string> out;
  const std::string codeLabel = U8(u8"科目コード\t： ");
  for (const MessageBox& b : boxes) {
    if (StartsWith(b.text, NotesWarning())) {
      out.push_back("unsupported notes");
    } else if (StartsWith(b.text, AccountWarning())) {
      std::string w = "unclassified account";
      std::size_t at = b.text.find(codeLabel);
      if (at != std::string::npos) {
        std::size_t from = at + codeLabel.size();
        // Without a line break after the code, npos makes substr take the rest of the text.
        std::size_t to = b.text.find_first_of("\r\n", from);
        w += " " + b.text.substr(from, to == std::string::npos ? to : to - from);
      }
      out.push_back(w);
    }
  }
  return out;
}

std::string StopReason(const std::vector<MessageBox>& boxes) {
  // Searches from the end, so the last qualifying box wins.
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (it->icon != "exclamation" || StartsWith(it->text, NotesWarning()) ||
        StartsWith(it->text, AccountWarning()))
      continue;
    return it->text.substr(0, it->text.find_first_of("\r\n"));
  }
  return std::string();
}

std::size_t DisplayWidth(std::string_view s) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned cp = DecodeOne(s, i);
    // Code points outside these ranges, combining marks included, count as one column.
    bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
  }
  return width;
}

std::string FormatTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; widths grows to the longest row, and shorter rows leave later
    // columns alone.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  }
  std::string out;
  auto line = [&](const std::vector<std::string>& row) {
    std::string text;
    for (std::size_t c = 0; c < row.size(); ++c) {
      text += row[c];
      // Pads every cell except a row's last to its column's width plus two: with a width of 5,
      // "ab" gets 5 blanks.
      if (c + 1 < row.size()) text += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
    }
    out += text + "\n";
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    line(rows[r]);
    if (r == 0) {
      std::vector<std::string> rule;
      // The rule covers only as many columns as the heading row has.
      for (std::size_t c = 0; c < rows[0].size(); ++c) rule.emplace_back(widths[c], '-');
      line(rule);
    }
  }
  return out;
}

std::string FormatPeriod(long long start, long long end) {
  char buf[64];
  // Each value is split by decimal digits as yyyymmdd: 12345678 gives 1234/56/78.
  std::snprintf(buf, sizeof buf, "%04lld/%02lld/%02lld-%04lld/%02lld/%02lld", start / 10000,
                start / 100 % 100, start % 100, end / 10000, end / 100 % 100, end % 100);
  return buf;
}

}  // namespace launch
