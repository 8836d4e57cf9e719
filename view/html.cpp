/*
 * Renders a Document, or a Comparison of two, as one self-contained HTML page with an embedded
 * stylesheet. Each page shows the check warnings first, then one section per statement present.
 * The statements are built from Row or CompareLine lists whose label cells are indented by depth,
 * and notes are written recursively as nested divs. Labels, names and messages pass through Esc,
 * and amounts pass through Money, so negatives are marked and coloured the same way in every
 * table.
 */
#include "view/render.h"

namespace view {

namespace {

// Works byte by byte. The five characters that are special in HTML become entities, and bytes
// below 0x20 other than tab are replaced, including newlines. Bytes from 0x80 up pass unchanged,
// so UTF-8 sequences survive.
std::string Esc(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters have no place in the page.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
  return out;
}

// Negative amounts carry the triangle that Japanese statements use.
std::string Money(Yen v) {
  // Grouped always receives a non-negative value; the sign is shown by △ and the neg class
  // instead.
  if (v < 0) return "<span class=\"neg\">△" + Grouped(-v) + "</span>";
  return Grouped(v);
}

// The comparison page appends its own column rules after this stylesheet. The .computed::after
// rule adds the asterisk that the footnote explains, and .bs lays the balance sheet out in two
// columns.
const char kStyle[] = R"(
@page { size: A4; margin: 15mm 12mm; }
* { box-sizing: border-box; }
body { font-family: "IPAGothic", "IPAPGothic", "Noto Sans CJK JP", sans-serif; font-size: 10pt;
       color: #111; margin: 0 auto; max-width: 186mm; padding: 8mm 0; }
header h1 { font-size: 15pt; margin: 0 0 1mm 0; }
header p { margin: 0 0 4mm 0; color: #444; }
h2 { font-size: 12.5pt; border-bottom: 1.5pt solid #333; padding-bottom: 1mm; margin: 7mm 0 3mm 0;
     break-after: avoid; }
table { border-collapse: collapse; width: 100%; }
td, th { padding: 0.6mm 1.5mm; vertical-align: top; }
th { font-weight: normal; color: #444; border-bottom: 0.5pt solid #999; text-align: right; }
td.amt { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; width: 28mm; }
tr.heading td { font-weight: bold; padding-top: 1.6mm; }
tr.total td { font-weight: bold; border-top: 0.5pt solid #999; }
tr.reason td { color: #555; }
.neg { color: #b00000; }
.computed::after { content: "*"; color: #888; }
.bs { display: grid; grid-template-columns: 1fr 1fr; gap: 6mm; }
.notes .note { margin: 1.5mm 0 1.5mm 0; }
.notes .note .note { margin-left: 5mm; }
.notes h3 { font-size: 10.5pt; margin: 2mm 0 1mm 0; }
.notes p { margin: 0 0 0 4mm; white-space: pre-wrap; }
.checks li.warn { color: #8a4b00; }
.checks li.ok { color: #1d6b1d; list-style: none; }
.foot { color: #666; font-size: 8.5pt; }
section.statement { break-inside: avoid; }
@media print {
  body { padding: 0; max-width: none; }
  section.statement { break-before: auto; }
  tr { break-inside: avoid; }
}
)";

void Rows(std::string& out, const std::vector<Row>& rows) {
  out += "<table>\n";
  for (const Row& r : rows) {
    // The row kind picks the CSS class: headings are set bold, and totals get a rule above them.
    const char* cls = r.kind == Row::kHeading ? "heading"
                      : r.kind == Row::kTotal ? "total"
                                              : "item";
    out += "<tr class=\"";
    out += cls;
    // The indent is 2 mm plus 4 mm per depth level, so depth 2 gives 10 mm. A row without an
    // amount still gets an empty amount cell, which keeps the columns aligned.
    out += "\"><td style=\"padding-left:" + std::to_string(2 + 4 * r.depth) + "mm\">" +
           Esc(r.label) + "</td><td class=\"amt" + (r.computed ? " computed" : "") + "\">" +
           (r.has_amount ? Money(r.amount) : "") + "</td></tr>\n";
  }
  out += "</table>\n";
}

std::vector<Row> PartRows(const Section& s) {
  std::vector<Row> rows;
  // Starts from the nested headings at depth 0 and never from s itself, whose title is the
  // section's h2. Items placed directly under s are not passed on.
  for (const Section& part : s.sections) AppendRows(part, 0, rows);
  return rows;
}

// An absent value gives an empty cell, which keeps a missing figure apart from 0.
std::string Cell(const std::optional<std::int64_t>& v) { return v ? Money(*v) : ""; }

void Note_(std::string& out, const Note& n) {
  std::string title = NoteTitle(n.element);
  // Uses the element name when NoteTitle has none. Nested notes are written inside this div, so
  // the .note .note rule indents each level 5 mm further.
  out += "<div class=\"note\"><h3>" + Esc(title.empty() ? n.element : title) + "</h3>\n";
  for (const std::string& l : n.lines) out += "<p>" + Esc(l) + "</p>\n";
  for (const Note& c : n.notes) Note_(out, c);
  out += "</div>\n";
}

}  // namespace

std::string RenderHtml(const Document& doc, const std::vector<Warning>& warnings) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      Esc(doc.company) + " 決算書</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  out += "<header><h1>" + Esc(doc.company) + "</h1><p>" + FormatDate(doc.period_from) + " – " +
         FormatDate(doc.period_to) + "</p></header>\n";
  out += "<section class=\"checks\"><h2>Checks</h2><ul>\n";
  // With no warnings, a single ok line is shown instead of an empty list.
  if (warnings.empty()) out += "<li class=\"ok\">All figures add up.</li>\n";
  for (const Warning& w : warnings)
    out += "<li class=\"warn\" data-check=\"" + w.check + "\">" + Esc(w.message) + "</li>\n";
  out += "</ul></section>\n";
  if (doc.balance_sheet) {
    std::vector<Row> left, right;
    // BalanceSheetSides fills the two row lists, which go into the two grid cells of .bs.
    BalanceSheetSides(*doc.balance_sheet, left, right);
    out += "<section class=\"statement\" id=\"balance-sheet\"><h2>" +
           StatementTitle("BalanceSheet", doc) + "</h2>\n<div class=\"bs\"><div>\n";
    Rows(out, left);
    out += "</div><div>\n";
    Rows(out, right);
    out += "</div></div></section>\n";
  }
  if (doc.income_statement) {
    out += "<section class=\"statement\" id=\"income-statement\"><h2>" +
           StatementTitle("IncomeStatement", doc) + "</h2>\n";
    Rows(out, PartRows(*doc.income_statement));
    out += "</section>\n";
  }
  if (doc.cost_schedule) {
    out += "<section class=\"statement\" id=\"cost-schedule\"><h2>" +
           StatementTitle("ScheduleCostGoodsManufactured", doc) + "</h2>\n";
    Rows(out, PartRows(*doc.cost_schedule));
    out += "</section>\n";
  }
  if (doc.changes) {
    out += "<section class=\"statement\" id=\"changes\"><h2>" +
           StatementTitle("StatementChangesNetAssets", doc) +
           "</h2>\n<table>\n<tr><th></th><th>前期末残高</th><th>当期変動額</th><th>当期末残高</"
           "th></tr>\n";
    // Each account gets one row with its three balances, followed by its reasons. A reason's
    // amount goes in the middle column, under 当期変動額.
    for (const ChangesRow& r : doc.changes->rows) {
      out += "<tr class=\"item\"><td>" + Esc(r.name) + "</td><td class=\"amt\">" +
             Cell(r.previous) + "</td><td class=\"amt\">" + Cell(r.changes) +
             "</td><td class=\"amt\">" + Cell(r.current) + "</td></tr>\n";
      for (const ChangeReason& why : r.reasons)
        out += "<tr class=\"reason\"><td style=\"padding-left:5.5mm\">" + Esc(why.reason) +
               "</td><td></td><td class=\"amt\">" + Money(why.amount) + "</td><td></td></tr>\n";
    }
    out += "</table></section>\n";
  }
  if (doc.notes) {
    out += "<section class=\"notes\" id=\"notes\"><h2>個別注記表</h2>\n";
    for (const Note& n : *doc.notes) Note_(out, n);
    out += "</section>\n";
  }
  out +=
      "<p class=\"foot\">* no amount in the document for this heading: the sum of its lines. "
      "△ marks a negative amount.</p>\n</body>\n</html>\n";
  return out;
}

std::string RenderCompareHtml(const Comparison& c) {
  const DocumentHead& cur = c.current;
  const DocumentHead& prev = c.previous;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      Esc(cur.company) + " 決算書 前期比較</title>\n<style>" + kStyle +
      "td.pct { width: 18mm; } td.status { width: 12mm; color: #8a4b00; }\n"
      "</style>\n</head>\n<body>\n";
  // The previous company is added in brackets only when it differs from the current one.
  out += "<header><h1>" + Esc(cur.company) + "</h1><p>当期 " + FormatDate(cur.period_from) + " – " +
         FormatDate(cur.period_to) + "、前期 " + FormatDate(prev.period_from) + " – " +
         FormatDate(prev.period_to) +
         (prev.company != cur.company ? "（前期: " + Esc(prev.company) + "）" : "") +
         "</p></header>\n";
  out += "<section class=\"checks\"><h2>Checks</h2><ul>\n";
  if (c.warnings.empty()) out += "<li class=\"ok\">All figures add up.</li>\n";
  for (const Warning& w : c.warnings)
    out += "<li class=\"warn\" data-check=\"" + w.check + "\">" + Esc(w.message) + "</li>\n";
  out += "</ul></section>\n";
  for (const ComparedStatement& s : c.statements) {
    out += "<section class=\"statement compare\" id=\"" + s.key + "\"><h2>" + Esc(s.title) +
           "</h2>\n<table>\n<tr><th></th><th>当期</th><th>前期</th><th>増減</th><th>増減率</"
           "th><th></th></tr>\n";
    for (const CompareLine& l : s.lines) {
      const char* cls = l.kind == CompareLine::kHeading ? "heading"
                        : l.kind == CompareLine::kTotal ? "total"
                                                        : "item";
      // Builds one amount cell. A computed figure gets the computed class, so it carries the
      // asterisk that the footnote explains.
      auto amount = [](const std::optional<Yen>& v, bool computed) {
        return std::string("<td class=\"amt") + (computed ? " computed" : "") + "\">" +
               (v ? Money(*v) : "") + "</td>";
      };
      // When permille() gives nothing, the rate cell is left empty; otherwise Percent formats it.
      std::optional<Yen> pm = l.permille();
      // The previous year's label is shown beside the label only when it is non-empty.
      out += std::string("<tr class=\"") + cls +
             "\"><td style=\"padding-left:" + std::to_string(2 + 4 * l.depth) + "mm\">" +
             Esc(l.label) +
             (l.previous_label.empty() ? "" : "（前期: " + Esc(l.previous_label) + "）") + "</td>" +
             amount(l.current, l.computed_current) + amount(l.previous, l.computed_previous) +
             amount(l.change(), false) + "<td class=\"amt pct\">" + (pm ? Percent(*pm) : "") +
             "</td><td class=\"status\">" + Status(l) + "</td></tr>\n";
    }
    out += "</table></section>\n";
  }
  out +=
      "<p class=\"foot\">* no amount in the document for this heading: the sum of its lines. "
      "△ marks a negative amount. 増減 is this year less last year; 増減率 is that in percent of "
      "last year's amount, where last year has one other than 0.</p>\n</body>\n</html>\n";
  return out;
}

}  // namespace view
