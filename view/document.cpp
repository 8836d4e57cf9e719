/*
 * Turns a statements document into the view model. Parse reads the bytes with libxml2, routing
 * every Shift_JIS encoding name to CP932, and rejects malformed input and document type
 * declarations. Convert then requires the REPORT root and its DATA part, and walks the tree into a
 * Document of nested Sections, a changes statement and notes. All amounts go through one strict
 * digit reader, which throws ReadError with the element's line. Validate shares the same Parse
 * step and then runs an XML Schema over the tree, keeping only the first violation. The libxml
 * tree lives only inside each call; the returned model holds its own strings.
 */
#include "view/document.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace view {

// Adds each item's signed effect and the value of each nested heading, leaving out total lines so
// that a subtotal is not added on top of the lines it stands for. Example: an item of 500, a
// deduction of 100, a nested heading stated at 300 and a total of 700 give 500 − 100 + 300 = 700.
Yen Section::computed() const {
  Yen sum = 0;
  for (const Item& item : items) sum += item.effect();
  for (const Section& s : sections)
    if (!s.total) sum += s.value();
  return sum;
}

// Looks only at direct child headings and returns the first whose element matches. It returns null
// when none does, even if the name appears deeper down.
const Section* Section::find(const std::string& name) const {
  for (const Section& s : sections)
    if (s.element == name) return &s;
  return nullptr;
}

// Serves headings written without a Label. An element that is not listed gives an empty string,
// and ReadSection then falls back to the element name itself.
std::string UsualName(const std::string& element) {
  static const std::map<std::string, std::string> names = {
      {"BalanceSheet", "貸借対照表"},
      {"Assets", "資産の部"},
      {"CurrentAssets", "流動資産"},
      {"NoncurrentAssets", "固定資産"},
      {"PropertyPlantAndEquipment", "有形固定資産"},
      {"IntangibleAssets", "無形固定資産"},
      {"InvestmentsAndOtherAssets", "投資その他の資産"},
      {"DeferredAssets", "繰延資産"},
      {"Liabilities", "負債の部"},
      {"CurrentLiabilities", "流動負債"},
      {"NoncurrentLiabilities", "固定負債"},
      {"NetAssets", "純資産の部"},
      {"IncomeStatement", "損益計算書"},
      {"NetSales", "売上高"},
      {"CostOfSales", "売上原価"},
      {"GrossProfit", "売上総利益"},
      {"SellingGeneralAndAdministrativeExpenses", "販売費及び一般管理費"},
      {"OperatingIncome", "営業利益"},
      {"NonOperatingIncome", "営業外収益"},
      {"NonOperatingExpenses", "営業外費用"},
      {"OrdinaryIncome", "経常利益"},
      {"ExtraordinaryIncome", "特別利益"},
      {"ExtraordinaryLoss", "特別損失"},
      {"IncomeBeforeIncomeTaxes", "税引前当期純利益"},
      {"IncomeTaxes", "法人税等"},
      {"NetIncome", "当期純利益"},
      {"ScheduleCostGoodsManufactured", "製造原価報告書"},
      {"MaterialCost", "材料費"},
      {"LaborCost", "労務費"},
      {"SubcontractCost", "外注加工費"},
      {"OverheadExpenses", "経費"},
      {"TotalProductionCostUtilized", "当期総製造費用"},
      {"WorkProcessBeginningInventories", "期首仕掛品棚卸高"},
      {"SubtotalScheduleCostGoodsManufactured", "合計"},
      {"WorkProcessClosingInventories", "期末仕掛品棚卸高"},
      {"CostFinishedGoods", "当期製品製造原価"},
  };
  auto it = names.find(element);
  return it == names.end() ? std::string() : it->second;
}

// Has the same lookup shape for note titles; the HTML renderer shows the element name when this
// returns empty.
std::string NoteTitle(const std::string& element) {
  static const std::map<std::string, std::string> titles = {
      {"NotesGoingConcernAssumption", "継続企業の前提に関する注記"},
      {"NotesSignificantAccountingPolicy", "重要な会計方針に係る事項に関する注記"},
      {"ValuationBasisValuationMethodAssets", "資産の評価基準及び評価方法"},
      {"ValuationBasisValuationMethodMarketableSecurities", "有価証券の評価基準及び評価方法"},
      {"ValuationBasisValuationMethodInventories", "棚卸資産の評価基準及び評価方法"},
      {"DepreciationMethodFixedAssets", "固定資産の減価償却の方法"},
      {"RecordingBasisReserves", "引当金の計上基準"},
      {"RecordingBasisRevenueExpense", "収益及び費用の計上基準"},
      {"OtherSignificantMattersFundamentalsPreparingFinancialStatements",
       "その他計算書類の作成のための基本となる重要な事項"},
      {"InclusionInterestExpenseAcquisitionCost", "支払利息の取得原価算入"},
      {"SignificantAccountingPoliciesOther", "その他"},
      {"PledgedAssets", "担保に供している資産"},
      {"AllowanceDoubtfulAccountsDeductedDirectlyAssets", "資産から直接控除した貸倒引当金"},
      {"DepreciationTangibleAssets", "有形固定資産の減価償却累計額"},
      {"AmountGuaranties", "保証債務"},
      {"AmountNotesReceivableDiscounted", "受取手形割引高"},
      {"AmountNotesReceivableEndorsed", "受取手形裏書譲渡高"},
      {"MonetaryReceivablesPayablesAffiliates", "関係会社に対する金銭債権及び金銭債務"},
      {"MonetaryReceivablesPayablesDirectors", "取締役等に対する金銭債権及び金銭債務"},
      {"AccountingMethodConsumptionTaxes", "消費税等の会計処理"},
      {"OthersNotesBalanceSheet", "その他の貸借対照表に関する注記"},
      {"TransactionsAffiliates", "関係会社との取引高"},
      {"OtherNotesIncomeStatement", "その他の損益計算書に関する注記"},
      {"MattersTypesTotalNumberSharesIssued", "発行済株式の種類及び総数に関する事項"},
      {"MattersTypesTotalNumberTreasuryStock", "自己株式の種類及び株式数に関する事項"},
      {"MattersSubscriptionRightsSharesTreasurySubscriptionRightsShares", "新株予約権に関する事項"},
      {"MattersDividends", "配当に関する事項"},
      {"MajorCauseDeferredTaxAssets", "繰延税金資産の発生の主な原因"},
      {"MajorCauseDeferredTaxLiabilities", "繰延税金負債の発生の主な原因"},
      {"NetAssetsPerShare", "一株当たり純資産額"},
      {"NetIncomeNetLossPerShare", "一株当たり当期純利益"},
      {"ChangesAccountingPrincipleProcedure", "会計方針の変更に関する注記"},
      {"ChangesPresentation", "表示方法の変更に関する注記"},
      {"NoteBalanceSheet", "貸借対照表に関する注記"},
      {"NoteIncomeStatement", "損益計算書に関する注記"},
      {"NotesStatementChangesNetAssets", "株主資本等変動計算書に関する注記"},
      {"NotesTaxEffectAccounting", "税効果会計に関する注記"},
      {"NotesFixedAssetsUsingFinanceLease", "リースにより使用する固定資産に関する注記"},
      {"NotesRelatedPartyTransactions", "関連当事者との取引に関する注記"},
      {"NotesPerShareInformation", "一株当たり情報に関する注記"},
      {"NotesMaterialSubsequentEvents", "重要な後発事象に関する注記"},
      {"ItemsOtherNotes", "その他の注記"},
  };
  auto it = titles.find(element);
  return it == titles.end() ? std::string() : it->second;
}

namespace {

// The programs write CP932 bytes under the declared name Shift_JIS. Plain
// Shift_JIS converters refuse the NEC and IBM extension characters (①, ㈱)
// and map a few characters differently (～), so every Shift_JIS name is
// resolved to the system converter for CP932.
void Silent(void*, const char*, ...) {}

// A function-local static is initialised once, and thread-safely, so the aliases and the silent
// error handler are installed before the first parse and never again. The error handler is
// process-wide.
void UseCp932ForShiftJis() {
  static const bool done = [] {
    // Every error reaches the caller through the parser context; nothing is
    // printed on the way.
    xmlSetGenericErrorFunc(nullptr, Silent);
    for (const char* alias :
         {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "WINDOWS-31J", "X-SJIS"})
      xmlAddEncodingAlias("CP932", alias);
    return true;
  }();
  (void)done;
}

std::string Name(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::string Text(const xmlNode* n) {
  std::string out;
  // xmlNodeGetContent joins the text of the node and all its descendants into a new buffer that
  // the caller must free. A null result leaves the string empty.
  xmlChar* t = xmlNodeGetContent(n);
  if (t) {
    out = reinterpret_cast<const char*>(t);
    xmlFree(t);
  }
  return out;
}

std::optional<std::string> Attr(const xmlNode* n, const char* name) {
  // A missing attribute gives nullopt, which keeps it apart from one written as an empty string;
  // ReadSection treats the two differently.
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return std::nullopt;
  std::string out = reinterpret_cast<const char*>(v);
  xmlFree(v);
  return out;
}

int Line(const xmlNode* n) { return static_cast<int>(xmlGetLineNo(n)); }

std::vector<const xmlNode*> Children(const xmlNode* n) {
  std::vector<const xmlNode*> out;
  // Only element nodes are kept, so whitespace text and comments between elements never reach the
  // readers.
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// Whole yen in base 10 with an optional minus sign; an amount of more than
// 18 digits is not one the programs can write.
std::int64_t Amount(const std::string& text, const xmlNode* n, const std::string& what) {
  // A leading minus is skipped here and restored at the end. The 18-digit cap keeps v below 10^18,
  // well within int64, so the loop cannot overflow. Example: "-1200" gives i = 1 and v = 1200, so
  // the result is −1200. "", "-", "+5", "1,000" and a 19-digit string all throw.
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  bool ok = i < text.size() && text.size() - i <= 18;
  std::int64_t v = 0;
  for (std::size_t k = i; ok && k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9')
      ok = false;
    else
      v = v * 10 + (text[k] - '0');
  }
  // The message quotes the offending text and carries the line of element n, so the caller can
  // report file:line.
  if (!ok)
    throw ReadError(Line(n), "the " + what + " of " + Name(n) + " is \"" + text +
                                 "\", not a whole number of yen");
  return i ? -v : v;
}

enum class Side { None, Assets, NetAssets };

// Matches by substring of the item label. Under Assets, a label containing 引当金 or 累計額 counts
// against its heading. Under NetAssets, a label containing 自己株式 does, unless it also contains
// 申込証拠金. Under Side::None, nothing is a deduction.
bool IsDeduction(Side side, const std::string& label) {
  auto has = [&](const char* s) { return label.find(s) != std::string::npos; };
  if (side == Side::Assets) return has("引当金") || has("累計額");
  if (side == Side::NetAssets) return has("自己株式") && !has("申込証拠金");
  return false;
}

// Matching is exact and case-sensitive. A section named here is a total line, which
// Section::computed leaves out of its parent's sum.
bool IsTotal(const std::string& e) {
  static const char* const totals[] = {"GrossProfit",
                                       "OperatingIncome",
                                       "OrdinaryIncome",
                                       "IncomeBeforeIncomeTaxes",
                                       "NetIncome",
                                       "TotalProductionCostUtilized",
                                       "SubtotalScheduleCostGoodsManufactured",
                                       "CostFinishedGoods"};
  for (const char* t : totals)
    if (e == t) return true;
  return false;
}

// Builds one heading and everything below it by recursion. side is passed by value, so entering
// Assets or NetAssets changes it only for that subtree. Liabilities and other headings keep the
// side they inherit, which is None from the top.
Section ReadSection(const xmlNode* n, Side side) {
  Section s;
  s.element = Name(n);
  s.line = Line(n);
  if (s.element == "Assets") side = Side::Assets;
  if (s.element == "NetAssets") side = Side::NetAssets;
  s.total = IsTotal(s.element);
  auto label = Attr(n, "Label");
  auto amount = Attr(n, "Amount");
  // has_entry is set when either attribute is present, even if it is empty, so a start tag
  // carrying only Label keeps Section::empty false.
  s.has_entry = label.has_value() || amount.has_value();
  // The label falls back in order: a non-empty Label, then the usual name, then the element name.
  // Example: CurrentAssets without a Label gets 流動資産, while an unlisted Foo gets Foo.
  s.label = label && !label->empty() ? *label : UsualName(s.element);
  if (s.label.empty()) s.label = s.element;
  // With no Amount attribute, stated stays unset and value() falls back to computed(). An empty
  // Amount becomes 0 rather than unset, and a malformed one throws.
  if (amount) s.stated = amount->empty() ? 0 : Amount(*amount, n, "Amount");
  for (const xmlNode* c : Children(n)) {
    // Item children become line items. Every other element child, whatever its name, is read as a
    // nested heading.
    if (Name(c) == "Item") {
      Item item;
      item.label = Attr(c, "Label").value_or("");
      // An item's text must be a whole number. An empty item throws here, unlike an empty Amount
      // attribute.
      item.amount = Amount(Text(c), c, "amount");
      item.deduction = IsDeduction(side, item.label);
      item.line = Line(c);
      s.items.push_back(std::move(item));
    } else {
      s.sections.push_back(ReadSection(c, side));
    }
  }
  return s;
}

// Parses the first direct child with that name as an amount. It returns nullopt when no such child
// exists; a child that is present but malformed throws.
std::optional<std::int64_t> Leaf(const xmlNode* n, const char* name) {
  for (const xmlNode* c : Children(n))
    if (Name(c) == name) return Amount(Text(c), c, "amount");
  return std::nullopt;
}

ChangesStatement ReadChanges(const xmlNode* n) {
  ChangesStatement st;
  for (const xmlNode* c : Children(n)) {
    if (Name(c) == "Select") {
      // The Select text goes through Amount, so it must be digits and cannot be empty. It is then
      // narrowed to int.
      st.kind = static_cast<int>(Amount(Text(c), c, "kind"));
    } else if (Name(c) == "ChangesNetAssetsItem") {
      ChangesRow row;
      row.line = Line(c);
      for (const xmlNode* f : Children(c))
        if (Name(f) == "AccountList") row.name = Text(f);
      row.previous = Leaf(c, "BalanceEndPreviousPeriod");
      row.current = Leaf(c, "BalanceEndCurrentPeriod");
      // Reasons are gathered from every ChangesItemsDuringPeriod child in order, while changes
      // takes its total from the last such child.
      for (const xmlNode* f : Children(c)) {
        if (Name(f) != "ChangesItemsDuringPeriod") continue;
        row.changes = Leaf(f, "TotalChangesItemsDuringPeriod");
        for (const xmlNode* ci : Children(f)) {
          if (Name(ci) != "ChangesItem") continue;
          ChangeReason r;
          for (const xmlNode* g : Children(ci))
            if (Name(g) == "Reason") r.reason = Text(g);
          // A reason without an Amount child counts as 0 rather than being dropped.
          r.amount = Leaf(ci, "Amount").value_or(0);
          row.reasons.push_back(std::move(r));
        }
      }
      st.rows.push_back(std::move(row));
    }
  }
  return st;
}

// Line children become the note's text lines in order. Any other element child becomes a nested
// note read the same way, so notes nest as deeply as the document does.
Note ReadNote(const xmlNode* n) {
  Note note;
  note.element = Name(n);
  for (const xmlNode* c : Children(n)) {
    if (Name(c) == "Line")
      note.lines.push_back(Text(c));
    else
      note.notes.push_back(ReadNote(c));
  }
  return note;
}

const xmlNode* Child(const xmlNode* n, const char* name) {
  for (const xmlNode* c : Children(n))
    if (Name(c) == name) return c;
  return nullptr;
}

// Accepts a null parent, so Convert can read the SYSTEM and BASIC fields without first checking
// that they exist.
std::string ChildText(const xmlNode* n, const char* name) {
  const xmlNode* c = n ? Child(n, name) : nullptr;
  return c ? Text(c) : std::string();
}

// A missing parent or child gives 0. Text that is present must be digits, or Amount throws.
int Date(const xmlNode* n, const char* name) {
  const xmlNode* c = n ? Child(n, name) : nullptr;
  return c ? static_cast<int>(Amount(Text(c), c, "date")) : 0;
}

Document Convert(const xmlNode* root) {
  // The root and DATA checks come first, so a foreign XML file is rejected before any statement is
  // read.
  if (Name(root) != "REPORT")
    throw ReadError(Line(root), "the root element is " + Name(root) +
                                    ", not REPORT: not a statements document");
  const xmlNode* data = Child(root, "DATA");
  if (!data) throw ReadError(Line(root), "REPORT has no DATA section: not a statements document");
  Document d;
  const xmlNode* system = Child(root, "SYSTEM");
  const xmlNode* basic = Child(root, "BASIC");
  d.program_name = ChildText(system, "PROGRAMNAME");
  d.program_version = ChildText(system, "PROGRAMVER");
  d.company = ChildText(basic, "KOMONSAKINAME");
  d.period_from = Date(basic, "JIGYOUNENDOFROM");
  d.period_to = Date(basic, "JIGYOUNENDOTO");
  // Becomes true only when BASIC, PATTERN, PL and Cos all exist and the Cos text is exactly F3.
  // Any missing level leaves it false.
  if (const xmlNode* pattern = basic ? Child(basic, "PATTERN") : nullptr)
    if (const xmlNode* pl = Child(pattern, "PL"))
      d.cost_schedule_flag = ChildText(pl, "Cos") == "F3";
  // Each known statement element fills its slot. A repeated element replaces the earlier one, and
  // unknown elements are skipped.
  for (const xmlNode* c : Children(data)) {
    std::string e = Name(c);
    if (e == "BalanceSheet")
      d.balance_sheet = ReadSection(c, Side::None);
    else if (e == "IncomeStatement")
      d.income_statement = ReadSection(c, Side::None);
    else if (e == "ScheduleCostGoodsManufactured")
      d.cost_schedule = ReadSection(c, Side::None);
    else if (e == "StatementChangesNetAssets")
      d.changes = ReadChanges(c);
    else if (e == "ListNotesNonConsolidated") {
      // The list is created before reading, so a ListNotesNonConsolidated with no children still
      // gives an empty but present notes list.
      d.notes.emplace();
      for (const xmlNode* n : Children(c)) d.notes->push_back(ReadNote(n));
    }
  }
  // The document must give at least one of the two main statements; the error points at the DATA
  // element.
  if (!d.balance_sheet && !d.income_statement)
    throw ReadError(Line(data), "DATA holds no balance sheet and no income statement");
  return d;
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// libxml2 messages end with a newline. Trailing newlines and spaces are cut so that the message
// fits on one reported line.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

namespace {

// Parses the bytes as the programs' documents are read: the declared
// encoding, CP932 for every Shift_JIS name, no network, no document type.
std::unique_ptr<xmlDoc, DocFree> Parse(const std::string& bytes, const std::string& name) {
  // Must run before the first parse, so the aliases are in place when the XML declaration names
  // its encoding.
  UseCp932ForShiftJis();
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw ReadError(0, "out of memory");
  // No network, no external entities; errors are collected, not printed.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // A null encoding lets the XML declaration choose. name is passed as the document's base URL.
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(
      ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), name.c_str(), nullptr, options));
  const xmlError* err = xmlCtxtGetLastError(ctxt.get());
  // The input is rejected when there is no tree, when the context marks it as not well-formed, or
  // when the last error is at error level or above. Warnings alone pass. The reported line is that
  // error's line, or 0 when none was recorded.
  if (!doc || !ctxt->wellFormed || (err && err->level >= XML_ERR_ERROR)) {
    int line = err ? err->line : 0;
    std::string msg = err && err->message ? Trim(err->message) : "not a readable XML document";
    throw ReadError(line, msg);
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) throw ReadError(1, "the document has no root element");
  // The programs never write a document type declaration; one can only
  // bring entities from elsewhere.
  if (doc->intSubset || doc->extSubset)
    throw ReadError(Line(root), "a document type declaration: not a statements document");
  return doc;
}

std::string FileBytes(const std::string& path) {
  std::error_code ec;
  // The error_code form keeps is_directory from throwing on a missing path; opening the stream
  // then reports that case.
  if (std::filesystem::is_directory(path, ec)) throw ReadError(0, "a folder, not a document");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ReadError(0, std::string("cannot open the file: ") + std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The cap is the largest int, because Parse hands the size to libxml2 as an int.
  if (bytes.str().size() > 0x7fffffff) throw ReadError(0, "the file is too large");
  return bytes.str();
}

struct SchemaParserFree {
  void operator()(xmlSchemaParserCtxt* c) const { xmlSchemaFreeParserCtxt(c); }
};
struct SchemaFree {
  void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};
struct ValidFree {
  void operator()(xmlSchemaValidCtxt* c) const { xmlSchemaFreeValidCtxt(c); }
};

// Acts as the structured error callback. It stores the first error into the optional passed as
// user data and ignores every later one.
void FirstError(void* into, xmlErrorPtr error) {
  auto* first = static_cast<std::optional<Violation>*>(into);
  if (*first || !error) return;
  *first = Violation{error->line, error->message ? Trim(error->message) : "not valid"};
}

}  // namespace

// doc is freed when this returns, after Convert has copied what it needs into the Document.
Document ReadDocument(const std::string& bytes, const std::string& name) {
  std::unique_ptr<xmlDoc, DocFree> doc = Parse(bytes, name);
  return Convert(xmlDocGetRootElement(doc.get()));
}

std::optional<Violation> Validate(const std::string& bytes, const std::string& name,
                                  std::string_view schema) {
  // Parsing first makes unreadable input throw ReadError exactly as ReadDocument would, before the
  // schema is used.
  std::unique_ptr<xmlDoc, DocFree> doc = Parse(bytes, name);
  std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
      xmlSchemaNewMemParserCtxt(schema.data(), static_cast<int>(schema.size())));
  // A failed parser context and a failed schema parse both end in the same runtime_error, which is
  // not a ReadError.
  std::unique_ptr<xmlSchema, SchemaFree> compiled(parser ? xmlSchemaParse(parser.get()) : nullptr);
  if (!compiled) throw std::runtime_error("the document schema cannot be compiled");
  std::unique_ptr<xmlSchemaValidCtxt, ValidFree> valid(xmlSchemaNewValidCtxt(compiled.get()));
  if (!valid) throw std::runtime_error("out of memory");
  std::optional<Violation> first;
  xmlSchemaSetValidStructuredErrors(valid.get(), FirstError, &first);
  int r = xmlSchemaValidateDoc(valid.get(), doc.get());
  if (r != 0 && !first) first = Violation{0, "not valid"};
  return first;
}

std::optional<Violation> ValidateFile(const std::string& path, std::string_view schema) {
  return Validate(FileBytes(path), path, schema);
}

Document ReadDocumentFile(const std::string& path) { return ReadDocument(FileBytes(path), path); }

}  // namespace view
