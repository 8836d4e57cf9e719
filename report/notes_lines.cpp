// The notes text cut into lines, and the warning about note groups the
// document cannot carry.
#include "report/notes_lines.h"

#include <cstring>
#include <string_view>

namespace {

struct Entity {
  const char* text;
  char ch;
};
constexpr Entity kEntities[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'},
};

// Appends the text with the five entity references decoded, in one pass: a
// character produced by decoding is never read again.
void AppendDecoded(std::string_view text, std::string& out) {
  // Decoding never lengthens the text.
  out.reserve(out.size() + text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The text up to the next ampersand is copied whole.
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) amp = text.size();
    out.append(text, i, amp - i);
    i = amp;
    if (i == text.size()) break;
    bool decoded = false;
    for (const Entity& e : kEntities) {
      std::size_t n = std::strlen(e.text);
      if (text.compare(i, n, e.text) == 0) {
        out += e.ch;
        i += n;
        decoded = true;
        break;
      }
    }
    if (!decoded) out += text[i++];
  }
}

struct UnsupportedGroup {
  int position;
  const char* line;
};
// In the order they are tested and listed.
constexpr UnsupportedGroup kUnsupported[] = {
    {32, "・会計上の見積もりに関する注記\n"}, {20, "・会計上の見積もりの変更に関する注記\n"},
    {21, "・誤謬の訂正に関する注記\n"},       {16, "・金融商品に関する注記\n"},
    {17, "・賃貸等不動産に関する注記\n"},     {33, "・収益認識に関する注記\n"},
};

}  // namespace

void BuildNotesLines(std::string_view text, NotesLines& lines) {
  lines.clear();
  // A reference never holds a CR or an LF, nor decodes to one, so each line
  // is decoded on its own: the text is never copied whole.
  std::size_t count = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos;
       end = text.find("\r\n", end + 2))
    ++count;
  if (count == 0) {
    if (!text.empty()) AppendDecoded(text, lines.emplace_back());
    return;
  }
  // Every CR LF ends a line; text after the last one is a line of its own.
  const bool tail = text.size() < 2 || text.substr(text.size() - 2) != "\r\n";
  lines.reserve(count + (tail ? 1 : 0));
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos;
       end = text.find("\r\n", start)) {
    AppendDecoded(text.substr(start, end - start), lines.emplace_back());
    start = end + 2;
  }
  if (tail) AppendDecoded(text.substr(start), lines.emplace_back());
}

std::string UnsupportedNotesWarning(const unsigned char* flags) {
  if (flags == nullptr) return std::string();
  std::string body;
  for (const UnsupportedGroup& g : kUnsupported) {
    if (flags[g.position] != 0) body += g.line;
  }
  if (body.empty()) return std::string();
  return "以下の注記は連動に対応していません。\nこれらの注記はZeimark上で手入力してください。\n\n" +
         body + "\nこれらの注記を除いて処理を続行します。";
}
