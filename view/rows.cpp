/*
 * Turns a statement's tree of sections into flat Row lines that the text and PDF renderers lay
 * out. AppendRows walks a section depth first, giving its heading, its items, its subsections one
 * level deeper and a closing total. BalanceSheetSides uses it to split the balance sheet's top
 * sections into two sides. The file also gives statement titles and formats yyyymmdd dates.
 */
#include <cstdio>

#include "view/render.h"

namespace view {

// Only sections whose element is "Liabilities" or "NetAssets" go right; every other section goes
// left. The right-hand total is added only when one of them is there, and its amount is the sum of
// their value(), not a stated figure.
void BalanceSheetSides(const Section& bs, std::vector<Row>& left, std::vector<Row>& right) {
  Yen right_sum = 0;
  bool right_has = false;
  for (const Section& s : bs.sections) {
    bool liab = s.element == "Liabilities" || s.element == "NetAssets";
    AppendRows(s, 0, liab ? right : left);
    if (liab) {
      right_sum += s.value();
      right_has = true;
    }
  }
  if (right_has) {
    Row r;
    r.kind = Row::kTotal;
    r.label = "負債及び純資産合計";
    r.has_amount = true;
    r.amount = right_sum;
    right.push_back(r);
  }
}

void AppendRows(const Section& s, int depth, std::vector<Row>& out) {
  Row head;
  head.depth = depth;
  head.label = s.label;
  // A total section yields one line, and only when the document states its amount; with no stated
  // amount it yields nothing.
  if (s.total) {
    if (!s.stated) return;
    head.kind = Row::kTotal;
    head.has_amount = true;
    head.amount = *s.stated;
    out.push_back(head);
    return;
  }
  if (s.empty()) return;
  bool contents = !s.items.empty();
  for (const Section& c : s.sections) contents = contents || !c.empty();
  head.kind = Row::kHeading;
  if (!contents) {
    // A heading with nothing under it is one line with its amount; with no
    // amount either, it has nothing to show.
    if (s.value() == 0) return;
    head.has_amount = true;
    head.amount = s.value();
    head.computed = !s.stated;
    out.push_back(head);
    return;
  }
  out.push_back(head);
  for (const Item& i : s.items) {
    Row r;
    r.depth = depth + 1;
    r.label = i.label;
    r.has_amount = true;
    r.amount = i.effect();
    out.push_back(r);
  }
  for (const Section& c : s.sections) AppendRows(c, depth + 1, out);
  Row total;
  total.kind = Row::kTotal;
  total.depth = depth;
  // The closing total is flagged computed when the section has no stated amount, so renderers can
  // mark it with "*".
  total.label = s.label + "合計";
  total.has_amount = true;
  total.amount = s.value();
  total.computed = !s.stated;
  out.push_back(total);
}

std::string StatementTitle(const std::string& element, const Document& doc) {
  if (element == "StatementChangesNetAssets")
    return doc.changes && doc.changes->kind == 2 ? "社員資本等変動計算書" : "株主資本等変動計算書";
  return UsualName(element);
}

// Splits the integer by division, for example 20240331 gives "2024/03/31"; zero or a negative
// value gives "?".
std::string FormatDate(int d) {
  if (d <= 0) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d / 10000, d / 100 % 100, d % 100);
  return buf;
}

}  // namespace view
