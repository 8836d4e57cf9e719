/*
 * Checks the arithmetic of a parsed set of financial statements and returns a warning wherever a
 * stated figure disagrees with what its parts make. Run visits the balance sheet, income
 * statement, cost schedule and statement of changes in that order. The order matters: the income
 * statement pass stores net income, which the changes pass compares with the net income reasons of
 * the statement of changes. Each warning carries a check name, a message with amounts formatted by
 * Grouped, and the figures involved.
 */
#include "view/checks.h"

namespace view {

std::string Grouped(Yen amount) {
  bool negative = amount < 0;
  // The magnitude is taken as unsigned __int128, so negating the most negative amount cannot
  // overflow. For example, -1234567 gives digits "1234567" and then "-1,234,567".
  unsigned __int128 v = negative ? -static_cast<unsigned __int128>(amount) : amount;
  std::string digits;
  // The do-while makes zero come out as "0" rather than an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three. With
    // 7 digits, commas go before indexes 1 and 4.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

namespace {

class Checker {
 public:
  explicit Checker(const Document& doc) : doc_(doc) {}

  // Each statement is optional, and an absent one adds no warnings.
  std::vector<Warning> Run() {
    if (doc_.balance_sheet) {
      Headings(*doc_.balance_sheet, "balance sheet");
      Balance(*doc_.balance_sheet);
    }
    if (doc_.income_statement) {
      Headings(*doc_.income_statement, "income statement");
      Income(*doc_.income_statement);
    }
    if (doc_.cost_schedule) {
      Headings(*doc_.cost_schedule, "cost schedule");
      CostSchedule(*doc_.cost_schedule);
    }
    if (doc_.changes) Changes(*doc_.changes);
    // Check makes a fresh Checker for each call, so out_ holds only this run's warnings.
    return std::move(out_);
  }

 private:
  void Warn(std::string check, std::string message, std::vector<Figure> figures) {
    out_.push_back({std::move(check), std::move(message), std::move(figures)});
  }

  // A heading whose entry states an amount should equal its items and nested
  // headings; one without an entry states nothing to compare.
  void Headings(const Section& s, const std::string& where) {
    for (const Section& h : s.sections) {
      // Totals are skipped, and so are headings with nothing beneath them.
      if (h.stated && !h.total && (!h.items.empty() || !h.sections.empty()) &&
          Yen(*h.stated) != h.computed()) {
        Warn("heading",
             where + ": " + h.label + " is " + Grouped(*h.stated) + " but its items add up to " +
                 Grouped(h.computed()),
             {{h.label, *h.stated}, {"items", h.computed()}});
      }
      // Recursion goes on whatever the comparison found, so headings at every depth are checked.
      Headings(h, where);
    }
  }

  void Balance(const Section& bs) {
    const Section* a = bs.find("Assets");
    const Section* l = bs.find("Liabilities");
    const Section* n = bs.find("NetAssets");
    // Without all three top sections there is no equation to check, and nothing is reported.
    if (!a || !l || !n) return;
    Yen assets = a->value(), liabilities = l->value(), net = n->value();
    if (assets != liabilities + net)
      Warn("balance",
           "balance sheet: assets " + Grouped(assets) + " differ from liabilities " +
               Grouped(liabilities) + " + net assets " + Grouped(net) + " = " +
               Grouped(liabilities + net),
           {{a->label, assets}, {l->label, liabilities}, {n->label, net}});
  }

  Yen Part(const Section& st, const char* element) {
    const Section* s = st.find(element);
    // A missing element counts as zero, so an absent line simply drops out of the formula.
    return s ? s->value() : 0;
  }

  // Compares a subtotal line with what its parts make, and gives the figure
  // that the next subtotal builds on: the stated one where there is one, so
  // that each warning points at one step.
  Yen Subtotal(const Section& st, const char* element, Yen reckoned, const std::string& formula,
               const std::string& where) {
    const Section* t = st.find(element);
    // With no stated line the reckoned figure passes on unchanged to the next step.
    if (!t || !t->stated) return reckoned;
    if (Yen(*t->stated) != reckoned)
      Warn(where == "income statement" ? "income" : "cost-schedule",
           where + ": " + t->label + " is " + Grouped(*t->stated) + " but " + formula + " = " +
               Grouped(reckoned),
           {{t->label, *t->stated}, {formula, reckoned}});
    // Returning the stated figure keeps one error from spreading. If gross profit is stated as 100
    // but reckons to 90, operating income is checked against 100 minus expenses, and only gross
    // profit is warned about.
    return *t->stated;
  }

  // Names a term of a formula: the document's own label when the element exists, otherwise the
  // name UsualName gives it.
  std::string L(const Section& st, const char* element) {
    const Section* s = st.find(element);
    return s ? s->label : UsualName(element);
  }

  void Income(const Section& is) {
    const std::string w = "income statement";
    Yen gp = Subtotal(is, "GrossProfit", Part(is, "NetSales") - Part(is, "CostOfSales"),
                      L(is, "NetSales") + " - " + L(is, "CostOfSales"), w);
    Yen op = Subtotal(
        is, "OperatingIncome", gp - Part(is, "SellingGeneralAndAdministrativeExpenses"),
        L(is, "GrossProfit") + " - " + L(is, "SellingGeneralAndAdministrativeExpenses"), w);
    Yen ord = Subtotal(is, "OrdinaryIncome",
                       op + Part(is, "NonOperatingIncome") - Part(is, "NonOperatingExpenses"),
                       L(is, "OperatingIncome") + " + " + L(is, "NonOperatingIncome") + " - " +
                           L(is, "NonOperatingExpenses"),
                       w);
    Yen before = Subtotal(is, "IncomeBeforeIncomeTaxes",
                          ord + Part(is, "ExtraordinaryIncome") - Part(is, "ExtraordinaryLoss"),
                          L(is, "OrdinaryIncome") + " + " + L(is, "ExtraordinaryIncome") + " - " +
                              L(is, "ExtraordinaryLoss"),
                          w);
    // Kept for the changes pass. It stays 0 without an income statement, and Changes returns
    // before using it in that case.
    net_income_ = Subtotal(is, "NetIncome", before - Part(is, "IncomeTaxes"),
                           L(is, "IncomeBeforeIncomeTaxes") + " - " + L(is, "IncomeTaxes"), w);
  }

  void CostSchedule(const Section& cs) {
    const std::string w = "cost schedule";
    Yen total = Subtotal(cs, "TotalProductionCostUtilized",
                         Part(cs, "MaterialCost") + Part(cs, "LaborCost") +
                             Part(cs, "SubcontractCost") + Part(cs, "OverheadExpenses"),
                         L(cs, "MaterialCost") + " + " + L(cs, "LaborCost") + " + " +
                             L(cs, "SubcontractCost") + " + " + L(cs, "OverheadExpenses"),
                         w);
    Yen sub = Subtotal(
        cs, "SubtotalScheduleCostGoodsManufactured",
        total + Part(cs, "WorkProcessBeginningInventories"),
        L(cs, "TotalProductionCostUtilized") + " + " + L(cs, "WorkProcessBeginningInventories"), w);
    Yen finished =
        Subtotal(cs, "CostFinishedGoods", sub - Part(cs, "WorkProcessClosingInventories"),
                 L(cs, "SubtotalScheduleCostGoodsManufactured") + " - " +
                     L(cs, "WorkProcessClosingInventories"),
                 w);
    // The cost of finished goods is an account under cost of sales: the
    // income statement lists it among the cost of sales items by its label.
    if (!doc_.income_statement) return;
    // Matching is by exact label text, and the last matching item wins.
    const std::string label = L(cs, "CostFinishedGoods");
    const Section* cos = doc_.income_statement->find("CostOfSales");
    const Item* found = nullptr;
    if (cos)
      for (const Item& i : cos->items)
        if (i.label == label) found = &i;
    // There are two outcomes: the label is missing from cost of sales, or it is there with a
    // different amount.
    if (!found)
      Warn("cost-finished-goods",
           "cost schedule: " + label + " " + Grouped(finished) +
               " is not among the cost of sales items of the income statement",
           {{label, finished}});
    else if (Yen(found->amount) != finished)
      Warn("cost-finished-goods",
           "cost schedule: " + label + " is " + Grouped(finished) +
               " but the income statement's cost of sales lists " + Grouped(found->amount),
           {{label, finished}, {"cost of sales item", found->amount}});
  }

  void Changes(const ChangesStatement& st) {
    bool reported = false;
    Yen shown = 0;
    for (const ChangesRow& r : st.rows) {
      // A missing cell counts as zero: previous 100 with no changes must show current 100.
      Yen prev = r.previous.value_or(0), chg = r.changes.value_or(0), cur = r.current.value_or(0);
      if (prev + chg != cur)
        Warn("changes-row",
             "statement of changes: " + r.name + ": previous " + Grouped(prev) + " + changes " +
                 Grouped(chg) + " = " + Grouped(prev + chg) + ", but current is " + Grouped(cur),
             {{"previous", prev}, {"changes", chg}, {"current", cur}});
      // Every reason with exactly this text adds to the shown total, across all rows.
      for (const ChangeReason& c : r.reasons)
        if (c.reason == "当期純利益") {
          reported = true;
          shown += c.amount;
        }
    }
    if (!doc_.income_statement) return;
    // A warning is raised only when the statement of changes reports that reason or net income is
    // non-zero, and the totals differ. Net income 500 with nothing reported is warned about, with
    // the message saying "none".
    if ((reported || net_income_ != 0) && shown != net_income_)
      Warn("changes-net-income",
           "net income " + Grouped(net_income_) + " of the income statement differs from " +
               (reported ? Grouped(shown) : std::string("none")) + " in the statement of changes",
           {{"income statement", net_income_}, {"statement of changes", shown}});
  }

  const Document& doc_;
  std::vector<Warning> out_;
  Yen net_income_ = 0;
};

}  // namespace

std::vector<Warning> Check(const Document& doc) { return Checker(doc).Run(); }

}  // namespace view
