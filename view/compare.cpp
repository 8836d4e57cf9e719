/*
 * Builds a line-by-line comparison of this year's and last year's statements from two documents.
 * Compare takes each statement that either document has and pairs its top-level sections with
 * Pair. Builder then walks each pair of sections depth-first, emitting a heading, its paired
 * items, its paired subsections and a closing total. Each line carries its path, both years'
 * amounts and whether it is new or gone. The net-assets changes statement gets its own three-level
 * layout, and the balance sheet gets an extra liabilities-plus-net-assets total. Each document's
 * own checks and the checks of the pair then fill the warnings.
 */
#include "view/compare.h"

#include <map>

#include "view/render.h"

namespace view {

std::optional<Yen> CompareLine::change() const {
  if (kind == kHeading) return std::nullopt;
  // A line only one year has still gets a change: a new line of 500 gives 500, and a gone line of
  // 500 gives -500.
  return current.value_or(0) - previous.value_or(0);
}

std::optional<Yen> CompareLine::permille() const {
  if (kind == kHeading || !current || !previous || *previous == 0) return std::nullopt;
  // Dividing by the size of last year's amount keeps the sign of the result that of the change:
  // from -200 to -100 the change is 100 and the result 500, that is +50.0%.
  Yen base = *previous < 0 ? -*previous : *previous;
  Yen scaled = *change() * 1000;
  // From 3 to 5 the change is 2: 2000 / 3 gives 666 with remainder 2, and since 2 * 2 >= 3 the
  // result rounds to 667, that is 66.7%.
  Yen q = scaled / base, r = scaled % base;
  // Half away from zero: the remainder carries the sign of the change.
  if (2 * (r < 0 ? -r : r) >= base) q += scaled < 0 ? -1 : 1;
  return q;
}

// The sign is taken off before grouping so that a value under one percent keeps it: -5 tenths
// gives "-0.5%", and 12345 gives "1,234.5%" with Grouped's separators.
std::string Percent(Yen permille) {
  bool negative = permille < 0;
  Yen v = negative ? -permille : permille;
  std::string whole = Grouped(v / 10);
  return (negative ? "-" : "") + whole + "." + std::to_string(static_cast<int>(v % 10)) + "%";
}

namespace {

// Days since 1970-01-01 of a civil date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day last in the year, so January and February are
  // counted with the year before.
  y -= m <= 2;
  // Eras are 400-year cycles of 146097 days; the subtraction makes the division round down for
  // negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1; (153 * month + 2) / 5 gives the days before each month
  // of the March-based year.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

int CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Year within the era, taking out the leap days that every fourth, hundredth and four-hundredth
  // year adds.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Month back from March-based (0 is March) to January-based; January and February then move into
  // the next year below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  // Packed in the same yyyymmdd form that DayBefore takes.
  return static_cast<int>(y * 10000 + m * 100 + d);
}

}  // namespace

// Splits yyyymmdd, rejects dates not on the calendar, and steps back one day through the day
// count, so 20240301 gives 20240229 and 20230101 gives 20221231.
int DayBefore(int date) {
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (date <= 0 || m < 1 || m > 12 || d < 1) return 0;
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February is listed with 29 days and the leap test cuts it back: 20230229 gives 0, while
  // 20240229 passes.
  if (d > days[m - 1] || (m == 2 && d == 29 && !leap)) return 0;
  return CivilFromDays(DaysFromCivil(y, m, d) - 1);
}

namespace {

// Pairs the entries of two lists by key: the n-th entry with a key in one
// year goes with the n-th entry with that key in the other. This year's order
// leads; an entry only last year has keeps its place after the entries that
// came before it last year.
template <class T, class Key>
std::vector<std::pair<const T*, const T*>> Pair(const std::vector<T>& cur,
                                                const std::vector<T>& prev, Key key) {
  // Each key gets its occurrence number after a '\x1f' separator, so two entries keyed X in one
  // year become X\x1f0 and X\x1f1 and pair with the first and second X of the other year.
  auto keyed = [&](const std::vector<T>& list) {
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    for (const T& e : list) {
      std::string k = key(e);
      keys.push_back(k + '\x1f' + std::to_string(seen[k]++));
    }
    return keys;
  };
  std::vector<std::string> ck = keyed(cur), pk = keyed(prev);
  std::map<std::string, std::size_t> prev_at;
  // After numbering, every key in last year's list is unique, so each maps to one index.
  for (std::size_t j = 0; j < pk.size(); ++j) prev_at[pk[j]] = j;
  std::vector<bool> used(prev.size(), false);
  std::vector<std::pair<const T*, const T*>> out;
  // next_prev is the first index of last year's list not yet passed; entries that only last year
  // has are emitted as this cursor moves.
  std::size_t next_prev = 0;
  // Emits as gone, in last year's order, each entry of last year below upto that no entry of this
  // year has taken.
  auto flush = [&](std::size_t upto) {
    for (; next_prev < upto; ++next_prev)
      if (!used[next_prev]) {
        used[next_prev] = true;
        out.push_back({nullptr, &prev[next_prev]});
      }
  };
  // With this year A, C and last year A, B, C: A pairs with index 0, then C reaches index 2 and
  // first flushes B as gone, giving A, B, C with B only last year.
  for (std::size_t i = 0; i < cur.size(); ++i) {
    auto it = prev_at.find(ck[i]);
    if (it != prev_at.end() && !used[it->second]) {
      if (it->second >= next_prev) flush(it->second);
      used[it->second] = true;
      out.push_back({&cur[i], &prev[it->second]});
    } else {
      out.push_back({&cur[i], nullptr});
    }
  }
  // Whatever is left of last year after this year's entries goes at the end.
  flush(prev.size());
  return out;
}

bool HasContents(const Section& s) {
  if (!s.items.empty()) return true;
  for (const Section& c : s.sections)
    if (!c.empty()) return true;
  return false;
}

// Whether a year shows the section at all, as its own statements do.
bool Shows(const Section* s) {
  if (!s) return false;
  // A total section counts as shown only where its document states the amount.
  if (s->total) return s->stated.has_value();
  // Any other section that is not empty shows where it has items or non-empty subsections, or an
  // amount other than 0.
  return !s->empty() && (HasContents(*s) || s->value() != 0);
}

class Builder {
 public:
  explicit Builder(std::vector<CompareLine>& out) : out_(out) {}

  // Emits the lines of one pair of matched sections, either of which may be null, and recurses
  // into their subsections at depth + 1 with the path extended by the element.
  void Section_(const Section* cur, const Section* prev, int depth, const std::string& path) {
    bool sc = Shows(cur), sp = Shows(prev);
    if (!sc && !sp) return;
    // Element, label and kind come from this year's section when it shows, else last year's; a
    // year that does not show the section gets no amount on any of its lines.
    const Section& any = sc ? *cur : *prev;
    CompareLine head = Line(sc ? cur : nullptr, sp ? prev : nullptr, depth, path);
    if (any.total) {
      head.kind = CompareLine::kTotal;
      // A total line shows the stated amount itself; Shows has already required that there is one.
      if (sc) head.current = Yen(*cur->stated);
      if (sp) head.previous = Yen(*prev->stated);
      out_.push_back(head);
      return;
    }
    bool contents = (sc && HasContents(*cur)) || (sp && HasContents(*prev));
    if (!contents) {
      // A heading with nothing under it in either year is one line with its
      // amount.
      head.kind = CompareLine::kItem;
      Amounts(head, sc ? cur : nullptr, sp ? prev : nullptr);
      out_.push_back(head);
      return;
    }
    head.kind = CompareLine::kHeading;
    out_.push_back(head);
    // A child of a section with element X at path P gets path P/X.
    const std::string inner = path.empty() ? any.element : path + "/" + any.element;
    // A year that does not show the section is paired as an empty list, so every item under it
    // comes out new or gone.
    static const std::vector<Item> none;
    for (auto [c, p] : Pair(sc ? cur->items : none, sp ? prev->items : none,
                            [](const Item& i) { return i.label; })) {
      CompareLine l;
      l.depth = depth + 1;
      l.path = inner;
      l.label = c ? c->label : p->label;
      l.in_current = c != nullptr;
      l.in_previous = p != nullptr;
      if (c) l.current = c->effect();
      if (p) l.previous = p->effect();
      out_.push_back(l);
    }
    static const std::vector<Section> no_sections;
    for (auto [c, p] : Pair(sc ? cur->sections : no_sections, sp ? prev->sections : no_sections,
                            [](const Section& s) { return s.element; }))
      Section_(c, p, depth + 1, inner);
    // The closing total copies the heading's path, depth and presence flags, and appends the total
    // suffix to both labels.
    CompareLine total = head;
    total.kind = CompareLine::kTotal;
    total.label += "合計";
    if (!total.previous_label.empty()) total.previous_label += "合計";
    Amounts(total, sc ? cur : nullptr, sp ? prev : nullptr);
    out_.push_back(total);
  }

 private:
  static CompareLine Line(const Section* cur, const Section* prev, int depth,
                          const std::string& path) {
    CompareLine l;
    l.depth = depth;
    l.path = path;
    l.label = cur ? cur->label : prev->label;
    // previous_label is set only when both years have the section under different labels.
    if (cur && prev && cur->label != prev->label) l.previous_label = prev->label;
    l.in_current = cur != nullptr;
    l.in_previous = prev != nullptr;
    return l;
  }

  static void Amounts(CompareLine& l, const Section* cur, const Section* prev) {
    if (cur) l.current = cur->value();
    if (prev) l.previous = prev->value();
    // Computed only for a year that has the section and states no amount for it; a missing year
    // stays false.
    l.computed_current = cur && !cur->stated;
    l.computed_previous = prev && !prev->stated;
  }

  std::vector<CompareLine>& out_;
};

// Top-level sections are paired by element and built at depth 0 with an empty path; a statement
// that only one document has is compared against an empty list.
ComparedStatement Statement(const char* key, const char* element, const Document& cd,
                            const std::optional<Section>& cur, const std::optional<Section>& prev) {
  ComparedStatement st{key, StatementTitle(element, cd), {}};
  static const std::vector<Section> none;
  Builder b(st.lines);
  for (auto [c, p] : Pair(cur ? cur->sections : none, prev ? prev->sections : none,
                          [](const Section& s) { return s.element; }))
    b.Section_(c, p, 0, "");
  return st;
}

// Adds the values of the top-level Liabilities and NetAssets sections; has is only ever set, never
// cleared, so the caller starts it false and learns whether either section was found.
Yen RightSide(const Section& bs, bool& has) {
  Yen sum = 0;
  for (const Section& s : bs.sections)
    if (s.element == "Liabilities" || s.element == "NetAssets") {
      sum += s.value();
      has = true;
    }
  return sum;
}

// Each row becomes three levels, each paired separately by name or reason: the row with its
// year-end balance at depth 0, its change for the year at depth 1 under the row's name, and the
// reasons at depth 2.
ComparedStatement Changes(const Document& cd, const std::optional<ChangesStatement>& cur,
                          const std::optional<ChangesStatement>& prev) {
  ComparedStatement st{
      "changes_in_net_assets", StatementTitle("StatementChangesNetAssets", cd), {}};
  static const std::vector<ChangesRow> none;
  // A missing figure in a present row is shown as 0, unlike a missing row, which has no amount.
  auto yen = [](const std::optional<std::int64_t>& v) { return Yen(v.value_or(0)); };
  for (auto [c, p] : Pair(cur ? cur->rows : none, prev ? prev->rows : none,
                          [](const ChangesRow& r) { return r.name; })) {
    const std::string name = c ? c->name : p->name;
    // The row by its balance at the end of each year, then the year's
    // changes with their reasons.
    CompareLine row;
    row.label = name;
    row.in_current = c != nullptr;
    row.in_previous = p != nullptr;
    if (c) row.current = yen(c->current);
    if (p) row.previous = yen(p->current);
    st.lines.push_back(row);
    // Copied from the row so that the change line keeps the row's new or gone status.
    CompareLine chg = row;
    chg.depth = 1;
    chg.path = name;
    chg.label = "当期変動額";
    chg.current = c ? std::optional<Yen>(yen(c->changes)) : std::nullopt;
    chg.previous = p ? std::optional<Yen>(yen(p->changes)) : std::nullopt;
    st.lines.push_back(chg);
    static const std::vector<ChangeReason> no_reasons;
    for (auto [cr, pr] : Pair(c ? c->reasons : no_reasons, p ? p->reasons : no_reasons,
                              [](const ChangeReason& r) { return r.reason; })) {
      CompareLine r;
      r.depth = 2;
      r.path = name + "/当期変動額";
      r.label = cr ? cr->reason : pr->reason;
      r.in_current = cr != nullptr;
      r.in_previous = pr != nullptr;
      if (cr) r.current = Yen(cr->amount);
      if (pr) r.previous = Yen(pr->amount);
      st.lines.push_back(r);
    }
  }
  return st;
}

}  // namespace

Comparison Compare(const Document& cur, const Document& prev) {
  Comparison c;
  auto head = [](const Document& d) {
    return DocumentHead{d.company, d.period_from, d.period_to, d.program_name, d.program_version};
  };
  c.current = head(cur);
  c.previous = head(prev);
  // Statements are added in a fixed order, and only where at least one document has them.
  if (cur.balance_sheet || prev.balance_sheet) {
    ComparedStatement bs =
        Statement("balance_sheet", "BalanceSheet", cur, cur.balance_sheet, prev.balance_sheet);
    // The right-hand total is added only if either year has Liabilities or NetAssets, with an
    // amount only for a year that has one of them.
    bool hc = false, hp = false;
    Yen rc = cur.balance_sheet ? RightSide(*cur.balance_sheet, hc) : 0;
    Yen rp = prev.balance_sheet ? RightSide(*prev.balance_sheet, hp) : 0;
    if (hc || hp) {
      CompareLine t;
      t.kind = CompareLine::kTotal;
      t.label = "負債及び純資産合計";
      t.in_current = hc;
      t.in_previous = hp;
      if (hc) t.current = rc;
      if (hp) t.previous = rp;
      bs.lines.push_back(t);
    }
    c.statements.push_back(std::move(bs));
  }
  if (cur.income_statement || prev.income_statement)
    c.statements.push_back(Statement("income_statement", "IncomeStatement", cur,
                                     cur.income_statement, prev.income_statement));
  if (cur.cost_schedule || prev.cost_schedule)
    c.statements.push_back(Statement("cost_schedule", "ScheduleCostGoodsManufactured", cur,
                                     cur.cost_schedule, prev.cost_schedule));
  if (cur.changes || prev.changes) c.statements.push_back(Changes(cur, cur.changes, prev.changes));

  // Each year's own checks come first, this year then last year, each message prefixed with its
  // year.
  for (Warning w : Check(cur)) {
    w.message = "this year: " + w.message;
    c.warnings.push_back(std::move(w));
  }
  for (Warning w : Check(prev)) {
    w.message = "last year: " + w.message;
    c.warnings.push_back(std::move(w));
  }
  if (cur.company != prev.company)
    c.warnings.push_back({"company",
                          "the documents are of different companies: this year " + cur.company +
                              ", last year " + prev.company,
                          {}});
  // The periods follow one another when last year ends the day before this year starts: from
  // 20240401 the previous period must end 20240331. An invalid start date gives 0 and so always
  // warns.
  int day_before = DayBefore(cur.period_from);
  if (day_before == 0 || prev.period_to != day_before)
    c.warnings.push_back({"periods",
                          "the periods do not follow one another: last year " +
                              FormatDate(prev.period_from) + " - " + FormatDate(prev.period_to) +
                              ", this year " + FormatDate(cur.period_from) + " - " +
                              FormatDate(cur.period_to),
                          {}});
  return c;
}

}  // namespace view
