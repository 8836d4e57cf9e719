/*
 * Renders statements for a terminal as plain text, with optional ANSI styling. Every text from the
 * document passes through Clean first, and column widths come from DisplayWidth over decoded code
 * points, so double-width Japanese characters line up. Layout pads each row of a statement to a
 * common block width, and Emit strips trailing spaces. RenderText and RenderCompareText each build
 * their whole output in one string: the company and period, each statement, a footnote when any
 * amount was computed, and the checks.
 */
#include <algorithm>
#include <array>

#include "view/render.h"

namespace view {

namespace {

// Decodes one UTF-8 sequence at i; a malformed byte stands for itself.
char32_t Next(std::string_view s, std::size_t& i) {
  // n is the count of continuation bytes, read from the lead byte's pattern: 110xxxxx gives 1,
  // 1110xxxx gives 2, 11110xxx gives 3. Any other byte of 0x80 or above gives -1, and a malformed
  // or truncated sequence consumes a single byte and yields U+FFFD.
  unsigned char c = static_cast<unsigned char>(s[i]);
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n == 0) {
    ++i;
    return c;
  }
  if (n < 0 || i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. For
  // example, E3 81 82 gives 0x03, then 0xC1, then 0x3042.
  char32_t cp = c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  i += n + 1;
  return cp;
}

// Counts a code point as two columns when it falls in any of these closed ranges, found by a
// linear scan.
bool Wide(char32_t c) {
  static const std::pair<char32_t, char32_t> ranges[] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},  {0x2E80, 0x303E},
      {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},  {0xA000, 0xA4CF},
      {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},  {0xFE10, 0xFE19},
      {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},  {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  for (auto [lo, hi] : ranges)
    if (c >= lo && c <= hi) return true;
  return false;
}

// Code points that take no column: U+0300–U+036F combining diacritics, U+200B–U+200F, U+3099,
// U+309A and the U+FE00–U+FE0F variation selectors.
bool Zero(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0x3099 ||
         c == 0x309A || (c >= 0xFE00 && c <= 0xFE0F);
}

// Text from the document reaches the terminal without control characters,
// which could move the cursor or change colours.
std::string Clean(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t c = Next(s, i);
    // C0 controls, DEL, C1 controls and undecodable bytes are replaced by the UTF-8 bytes of
    // U+FFFD, and a tab becomes one space. Every other code point is copied as its original bytes.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD)
      out += c == '\t' ? " " : "\xEF\xBF\xBD";
    else
      out.append(s.substr(start, i - start));
  }
  return out;
}

// A negative count, such as a label wider than its block, gives no padding rather than failing.
std::string Pad(int n) { return std::string(std::max(n, 0), ' '); }

struct Style {
  bool on;
  // Wraps the text in an SGR code and a reset only when styling is on and the text is non-empty,
  // so empty cells stay empty.
  std::string operator()(const char* code, const std::string& text) const {
    return on && !text.empty() ? std::string("\x1b[") + code + "m" + text + "\x1b[0m" : text;
  }
};

// A statement side as lines of exactly `width` columns.
struct Block {
  std::vector<std::string> lines;
  int width = 0;
};

// A computed amount ends in "*" and a stated one in a space, so the digits of both line up.
std::string Amount(const Row& r) {
  if (!r.has_amount) return "";
  return Grouped(r.amount) + (r.computed ? "*" : " ");
}

// Measures before styling, so escape codes never count as columns. The width is the widest
// indented label, plus two, plus the widest amount, or min_width if that is larger; each gap
// right-aligns the amount. Example: label_w 10 and amount_w 8 give width 20, and a depth-1 row
// with a 6-column label and a 6-column amount gets a gap of 20-2-6-6=6.
Block Layout(const std::vector<Row>& rows, const Style& st, int min_width = 0) {
  int label_w = 0, amount_w = 0;
  for (const Row& r : rows) {
    label_w = std::max(label_w, 2 * r.depth + DisplayWidth(Clean(r.label)));
    amount_w = std::max(amount_w, DisplayWidth(Amount(r)));
  }
  Block b;
  b.width = std::max(label_w + 2 + amount_w, min_width);
  for (const Row& r : rows) {
    std::string label = Clean(r.label);
    std::string amount = Amount(r);
    int gap = b.width - 2 * r.depth - DisplayWidth(label) - DisplayWidth(amount);
    std::string shown_label = r.kind == Row::kItem ? label : st("1", label);
    std::string shown_amount = amount;
    if (r.has_amount && r.amount < 0)
      shown_amount = st("31", amount);
    else if (r.kind == Row::kTotal)
      shown_amount = st("1", amount);
    b.lines.push_back(Pad(2 * r.depth) + shown_label + Pad(gap) + shown_amount);
  }
  return b;
}

void Title(std::string& out, const std::string& title, const Style& st) {
  out += "\n" + st("1;4", title) + "\n\n";
}

// Each line is copied so its trailing padding can be removed without touching the block.
void Emit(std::string& out, const Block& b) {
  for (std::string l : b.lines) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out += l + "\n";
  }
}

void BalanceSheet(std::string& out, const Document& doc, const Section& bs, const TextOptions& o,
                  const Style& st) {
  Title(out, StatementTitle("BalanceSheet", doc), st);
  std::vector<Row> left, right;
  BalanceSheetSides(bs, left, right);
  Block l = Layout(left, st), r = Layout(right, st);
  // The sides stand next to each other when both, plus the four-column "  │ " separator, fit the
  // terminal width. When the left side runs out first, its slot is padded to its width so the
  // separator stays in place.
  if (l.width + 4 + r.width <= o.width) {
    std::size_t n = std::max(l.lines.size(), r.lines.size());
    for (std::size_t i = 0; i < n; ++i) {
      std::string a = i < l.lines.size() ? l.lines[i] : Pad(l.width);
      std::string b = i < r.lines.size() ? r.lines[i] : "";
      std::string line = a + (b.empty() ? "" : "  │ " + b);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  } else {
    // One under the other, both sides share their amount column.
    int w = std::max(l.width, r.width);
    Emit(out, Layout(left, st, w));
    out += "\n";
    Emit(out, Layout(right, st, w));
  }
}

void Statement(std::string& out, const Document& doc, const Section& s, const Style& st) {
  Title(out, StatementTitle(s.element, doc), st);
  std::vector<Row> rows;
  for (const Section& part : s.sections) AppendRows(part, 0, rows);
  Emit(out, Layout(rows, st));
}

std::string Cell(const std::optional<std::int64_t>& v) { return v ? Grouped(*v) : ""; }

// The first Line is the column header: it is bold and takes part in the width measurement. Reason
// lines are indented two spaces and shown dim.
void Changes(std::string& out, const Document& doc, const ChangesStatement& c, const Style& st) {
  Title(out, StatementTitle("StatementChangesNetAssets", doc), st);
  struct Line {
    std::string label, prev, chg, cur;
    bool sub;
  };
  std::vector<Line> lines = {{"", "前期末残高", "当期変動額", "当期末残高", false}};
  for (const ChangesRow& r : c.rows) {
    lines.push_back({Clean(r.name), Cell(r.previous), Cell(r.changes), Cell(r.current), false});
    for (const ChangeReason& why : r.reasons)
      lines.push_back({"  " + Clean(why.reason), "", Grouped(why.amount), "", true});
  }
  if (c.rows.empty()) {
    out += "(no items)\n";
    return;
  }
  int w[4] = {0, 0, 0, 0};
  for (const Line& l : lines) {
    w[0] = std::max(w[0], DisplayWidth(l.label));
    w[1] = std::max(w[1], DisplayWidth(l.prev));
    w[2] = std::max(w[2], DisplayWidth(l.chg));
    w[3] = std::max(w[3], DisplayWidth(l.cur));
  }
  bool head = true;
  for (const Line& l : lines) {
    std::string line = l.label + Pad(w[0] - DisplayWidth(l.label));
    const std::string* cells[3] = {&l.prev, &l.chg, &l.cur};
    for (int k = 0; k < 3; ++k) {
      const std::string& t = *cells[k];
      // A cell starting with '-' is shown red; on the header line the other cells are shown bold.
      std::string shown = !t.empty() && t[0] == '-' ? st("31", t) : head ? st("1", t) : t;
      line += "  " + Pad(w[k + 1] - DisplayWidth(t)) + shown;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += (l.sub ? st("2", line) : line) + "\n";
    head = false;
  }
}

// Each note level indents the heading by two columns and its text by four more. Blank text lines
// stay empty rather than being padded.
void Notes(std::string& out, const Note& n, int depth, const Style& st) {
  std::string title = NoteTitle(n.element);
  out += Pad(2 * depth) + st("1", title.empty() ? n.element : title) + "\n";
  for (const std::string& l : n.lines)
    out += (l.empty() ? "" : Pad(2 * depth + 4) + Clean(l)) + "\n";
  for (const Note& c : n.notes) Notes(out, c, depth + 1, st);
}

bool AnyComputed(const std::vector<Row>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.computed; });
}

}  // namespace

// Decodes with Next, so each malformed byte counts as one column for U+FFFD.
int DisplayWidth(std::string_view s) {
  int w = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = Next(s, i);
    w += Zero(c) ? 0 : Wide(c) ? 2 : 1;
  }
  return w;
}

std::string RenderText(const Document& doc, const std::vector<Warning>& warnings,
                       const TextOptions& o) {
  Style st{o.color};
  std::string out = st("1", Clean(doc.company)) + "\n";
  out += "Fiscal period " + FormatDate(doc.period_from) + " - " + FormatDate(doc.period_to) + "\n";
  // Walks the three statements once beforehand, only to find out whether any amount is computed,
  // so the footnote explaining "*" can be printed after them.
  bool computed = false;
  for (const auto* s : {&doc.balance_sheet, &doc.income_statement, &doc.cost_schedule})
    if (*s) {
      std::vector<Row> rows;
      for (const Section& part : (*s)->sections) AppendRows(part, 0, rows);
      computed = computed || AnyComputed(rows);
    }
  if (doc.balance_sheet) BalanceSheet(out, doc, *doc.balance_sheet, o, st);
  if (doc.income_statement) Statement(out, doc, *doc.income_statement, st);
  if (doc.cost_schedule) Statement(out, doc, *doc.cost_schedule, st);
  if (doc.changes) Changes(out, doc, *doc.changes, st);
  if (doc.notes) {
    Title(out, "個別注記表", st);
    if (doc.notes->empty()) out += "(no notes shown)\n";
    for (const Note& n : *doc.notes) Notes(out, n, 0, st);
  }
  if (computed) out += "\n* no amount in the document for this heading: the sum of its lines\n";
  Title(out, "Checks", st);
  if (warnings.empty()) out += st("32", "All figures add up.") + "\n";
  for (const Warning& w : warnings) out += st("33", "warning: " + Clean(w.message)) + "\n";
  return out;
}

namespace {

// A compared line's label: this year's, with last year's where it differs.
std::string CompareLabel(const CompareLine& l) {
  return Clean(l.label) +
         (l.previous_label.empty() ? "" : " (last year: " + Clean(l.previous_label) + ")");
}

std::string Shown(const std::optional<Yen>& v) { return v ? Grouped(*v) : ""; }

}  // namespace

// A line counts as new when it has no figure last year and as gone when it has none this year,
// going by the is_new and is_gone methods.
const char* Status(const CompareLine& l) { return l.is_new() ? "new" : l.is_gone() ? "gone" : ""; }

std::string RenderCompareText(const Comparison& c, const TextOptions& o) {
  Style st{o.color};
  const DocumentHead& cur = c.current;
  const DocumentHead& prev = c.previous;
  std::string out = st("1", Clean(cur.company)) + "\n";
  if (prev.company != cur.company) out += "Last year: " + Clean(prev.company) + "\n";
  out += "This year " + FormatDate(cur.period_from) + " - " + FormatDate(cur.period_to) +
         ", last year " + FormatDate(prev.period_from) + " - " + FormatDate(prev.period_to) + "\n";
  bool computed = false;
  for (const ComparedStatement& s : c.statements) {
    Title(out, s.title, st);
    // label, this year, last year, change, percent, status
    std::vector<std::array<std::string, 6>> cells;
    // The trailing spaces in the amount heads match the "*" or space suffix of the amount cells,
    // so heads and digits right-align together.
    cells.push_back({"", "当期 ", "前期 ", "増減 ", "増減率", ""});
    for (const CompareLine& l : s.lines) {
      std::optional<Yen> chg = l.change(), pm = l.permille();
      computed = computed || l.computed_current || l.computed_previous;
      cells.push_back({Pad(2 * l.depth) + CompareLabel(l),
                       Shown(l.current) + (!l.current           ? ""
                                           : l.computed_current ? "*"
                                                                : " "),
                       Shown(l.previous) + (!l.previous           ? ""
                                            : l.computed_previous ? "*"
                                                                  : " "),
                       Shown(chg) + (chg ? " " : ""), pm ? Percent(*pm) : "", Status(l)});
    }
    int w[6] = {0, 0, 0, 0, 0, 0};
    for (const auto& row : cells)
      for (int k = 0; k < 6; ++k) w[k] = std::max(w[k], DisplayWidth(row[k]));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto& row = cells[i];
      // Row 0 is the header, so cells[i] belongs to s.lines[i-1]. The header counts as strong, but
      // its empty label is left unstyled.
      const CompareLine* l = i ? &s.lines[i - 1] : nullptr;
      bool strong = !l || l->kind != CompareLine::kItem;
      std::string line =
          (strong && l ? st("1", row[0]) : row[0]) + Pad(w[0] - DisplayWidth(row[0]));
      // Columns 1 to 4 are right-aligned. The status column is not padded, and it is added in
      // yellow only when non-empty, so trailing padding never appears.
      for (int k = 1; k < 5; ++k) {
        const std::string& t = row[k];
        std::string shown = !t.empty() && t[0] == '-' ? st("31", t) : strong ? st("1", t) : t;
        line += "  " + Pad(w[k] - DisplayWidth(t)) + shown;
      }
      if (!row[5].empty()) line += "  " + st("33", row[5]);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  }
  if (computed) out += "\n* no amount in the document for this heading: the sum of its lines\n";
  Title(out, "Checks", st);
  if (c.warnings.empty()) out += st("32", "All figures add up.") + "\n";
  for (const Warning& w : c.warnings) out += st("33", "warning: " + Clean(w.message)) + "\n";
  return out;
}

}  // namespace view
