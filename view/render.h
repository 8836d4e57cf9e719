// The renderers: the statements for a terminal, as an HTML page, as JSON and
// as CSV files. Each takes the document and the warnings of the checks.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/checks.h"
#include "view/compare.h"
#include "view/document.h"

namespace view {

// Columns a UTF-8 text takes on a terminal: East Asian wide and full-width
// characters take two, combining marks none.
int DisplayWidth(std::string_view utf8);

// One line of a statement as people read it: a heading, an item or a total.
struct Row {
  enum Kind { kHeading, kItem, kTotal };
  Kind kind = kItem;
  int depth = 0;
  std::string label;
  bool has_amount = false;
  Yen amount = 0;
  bool computed = false;  // the document states no amount: this is the sum
};

// The lines of one part of a statement (a top-level heading or total line).
void AppendRows(const Section& s, int depth, std::vector<Row>& out);
// The balance sheet's two sides: assets on the left; liabilities and net
// assets on the right, closed by their total when either is there.
void BalanceSheetSides(const Section& bs, std::vector<Row>& left, std::vector<Row>& right);

std::string StatementTitle(const std::string& element, const Document& doc);
std::string FormatDate(int yyyymmdd);

struct TextOptions {
  int width = 80;
  bool color = false;
};
std::string RenderText(const Document& doc, const std::vector<Warning>& warnings,
                       const TextOptions& options);

std::string RenderHtml(const Document& doc, const std::vector<Warning>& warnings);

std::string RenderJson(const Document& doc, const std::vector<Warning>& warnings);

// One quoted CSV text cell; a text that a spreadsheet would take for a
// formula keeps a leading single quote.
std::string CsvField(std::string_view text);

// File name to content, one CSV file per statement and one for the checks.
std::map<std::string, std::string> RenderCsv(const Document& doc,
                                             const std::vector<Warning>& warnings);

// Last year beside this year, in the same four outputs.
std::string RenderCompareText(const Comparison& c, const TextOptions& options);
std::string RenderCompareHtml(const Comparison& c);
std::string RenderCompareJson(const Comparison& c);
std::map<std::string, std::string> RenderCompareCsv(const Comparison& c);

// The statements as an A4 PDF, the IPA Gothic font embedded; the bytes of
// the file. Throws std::runtime_error when cairo cannot make it.
std::string RenderPdf(const Document& doc, const std::vector<Warning>& warnings);
std::string RenderComparePdf(const Comparison& c);

// The status word of a compared line: "new", "gone" or empty.
const char* Status(const CompareLine& l);

}  // namespace view
