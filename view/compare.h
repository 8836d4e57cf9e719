// Last year beside this year: the statements of two documents of one company
// line by line, with the change and the change in percent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "view/checks.h"
#include "view/document.h"

namespace view {

// One line of a compared statement. A line is the same in both years when its
// heading path (the elements above it) and its label are the same; an item is
// matched by its label under the same heading, a heading or total line by its
// element. A line that only one year has is new or gone.
struct CompareLine {
  enum Kind { kHeading, kItem, kTotal };
  Kind kind = kItem;
  int depth = 0;
  std::string path;            // the elements above the line, joined by "/"
  std::string label;           // this year's label, else last year's
  std::string previous_label;  // last year's label where it differs
  bool in_current = false, in_previous = false;
  // The amounts; a heading line has none. A year without the line has none.
  std::optional<Yen> current, previous;
  // The year's document states no amount for the heading: its sum of lines.
  bool computed_current = false, computed_previous = false;

  bool is_new() const { return in_current && !in_previous; }
  bool is_gone() const { return in_previous && !in_current; }
  // This year minus last year, a missing figure counting 0; none for a
  // heading line.
  std::optional<Yen> change() const;
  // The change in tenths of a percent of last year's amount, rounded half
  // away from zero; none where last year is missing or 0.
  std::optional<Yen> permille() const;
};

struct ComparedStatement {
  std::string key;    // balance_sheet, income_statement, cost_schedule, changes_in_net_assets
  std::string title;  // this year's title
  std::vector<CompareLine> lines;
};

// What a comparison shows of each document besides its statements.
struct DocumentHead {
  std::string company;
  int period_from = 0, period_to = 0;
  std::string program_name, program_version;
};

struct Comparison {
  DocumentHead current, previous;
  std::vector<ComparedStatement> statements;
  // The checks of both documents, each message naming its year, then the
  // checks of the pair: "company" and "periods".
  std::vector<Warning> warnings;
};

Comparison Compare(const Document& current, const Document& previous);

// The day before a date yyyymmdd; 0 for a date that is not one.
int DayBefore(int yyyymmdd);

// "12.3%" from tenths of a percent.
std::string Percent(Yen permille);

}  // namespace view
