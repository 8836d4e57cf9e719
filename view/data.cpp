/*
 * Writes documents and comparisons as JSON text and as sets of CSV files. The JSON is built by
 * string appends with fixed indentation. Str escapes each text and Num writes a figure without
 * separators, while Sec and NoteJson recurse through sections and notes. AppendWarningsAndEnd
 * writes the warnings and closes the top-level object, so it must come last. The CSV renderers
 * return a map from file name to contents, one file per statement plus checks.csv, with CRLF line
 * ends and every text passed through CsvField.
 */
#include "view/render.h"

namespace view {

namespace {

std::string Str(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else
      out += c;
  }
  return out + "\"";
}

// Figures go out as plain JSON numbers: Grouped's -1,234,567 becomes -1234567.
std::string Num(Yen v) {
  std::string g = Grouped(v);
  std::string out;
  for (char c : g)
    if (c != ',') out += c;
  return out;
}

// An absent figure is written as null rather than 0, so a reader can tell the two apart.
std::string Opt(const std::optional<std::int64_t>& v) { return v ? Num(*v) : "null"; }

// A total section is written with its stated amount only. Any other section gets its stated amount
// or null, its computed sum, its items and its subsections, with each nested level indented two
// spaces more.
void Sec(std::string& out, const Section& s, const std::string& ind) {
  out += "{\"element\": " + Str(s.element) + ", \"label\": " + Str(s.label);
  if (s.total) {
    out += ", \"total\": true, \"amount\": " + Opt(s.stated) + "}";
    return;
  }
  out += ", \"amount\": " + Opt(s.stated) + ", \"sum\": " + Num(s.computed());
  out += ", \"items\": [";
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const Item& it = s.items[i];
    // The deduction member appears only when it is true.
    out += (i ? ", " : "") + std::string("{\"label\": ") + Str(it.label) +
           ", \"amount\": " + Num(it.amount) + (it.deduction ? ", \"deduction\": true" : "") + "}";
  }
  out += "], \"sections\": [";
  for (std::size_t i = 0; i < s.sections.size(); ++i) {
    out += (i ? ",\n" : "\n") + ind + "  ";
    Sec(out, s.sections[i], ind + "  ");
  }
  // An empty sections list closes on the same line; otherwise the bracket goes on its own line at
  // the section's indent.
  out += s.sections.empty() ? "]}" : "\n" + ind + "]}";
}

void NoteJson(std::string& out, const Note& n) {
  out += "{\"element\": " + Str(n.element) + ", \"title\": " + Str(NoteTitle(n.element)) +
         ", \"lines\": [";
  for (std::size_t i = 0; i < n.lines.size(); ++i) out += (i ? ", " : "") + Str(n.lines[i]);
  out += "], \"notes\": [";
  for (std::size_t i = 0; i < n.notes.size(); ++i) {
    if (i) out += ", ";
    NoteJson(out, n.notes[i]);
  }
  out += "]}";
}

// The "warnings" member, last in both JSON documents, and the document's end.
void AppendWarningsAndEnd(std::string& out, const std::vector<Warning>& warnings) {
  // The leading comma takes for granted that a member has already been written, as both callers
  // do.
  out += ",\n  \"warnings\": [";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const Warning& w = warnings[i];
    out += (i ? ",\n    " : "\n    ") + std::string("{\"check\": ") + Str(w.check) +
           ", \"message\": " + Str(w.message) + ", \"figures\": [";
    for (std::size_t k = 0; k < w.figures.size(); ++k)
      out += (k ? ", " : "") + std::string("{\"name\": ") + Str(w.figures[k].name) +
             ", \"amount\": " + Num(w.figures[k].amount) + "}";
    out += "]}";
  }
  // Closes the array and the top-level object, with a final newline.
  out += warnings.empty() ? "]\n}\n" : "\n  ]\n}\n";
}

}  // namespace

// Spreadsheet programs take a cell that starts with = + - @, a tab or a
// carriage return for a formula even when it is quoted; a single quote in
// front keeps such a text a text. Figures are written unquoted and stay
// numbers.
std::string CsvField(std::string_view s) {
  std::string out = "\"";
  // The label -5 goes out as "'-5", while a label such as Cash stays as it is; quotes inside are
  // doubled.
  if (!s.empty() && std::string_view("=+-@\t\r").find(s[0]) != std::string_view::npos) out += '\'';
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

namespace {

// Depth-first: each section's row, then its items, then its subsections, each row carrying the
// path of elements down to its section; a section without a stated amount leaves the amount cell
// empty.
void CsvRows(std::string& out, const Section& s, const std::string& path) {
  for (const Section& h : s.sections) {
    std::string p = path.empty() ? h.element : path + "/" + h.element;
    out += CsvField(p) + "," + CsvField(h.total ? "total" : "heading") + "," + CsvField(h.label) +
           "," + (h.stated ? Num(*h.stated) : "") + "\r\n";
    for (const Item& i : h.items)
      out += CsvField(p) + "," + CsvField(i.deduction ? "deduction" : "item") + "," +
             CsvField(i.label) + "," + Num(i.amount) + "\r\n";
    CsvRows(out, h, p);
  }
}

}  // namespace

std::string RenderJson(const Document& doc, const std::vector<Warning>& warnings) {
  std::string out = "{\n  \"company\": " + Str(doc.company) +
                    ",\n  \"period\": {\"from\": " + std::to_string(doc.period_from) +
                    ", \"to\": " + std::to_string(doc.period_to) +
                    "},\n  \"program\": {\"name\": " + Str(doc.program_name) +
                    ", \"version\": " + Str(doc.program_version) + "}";
  // Each statement is an array of its top-level sections, or null when the document lacks it.
  auto statement = [&](const char* key, const std::optional<Section>& s) {
    out += ",\n  \"" + std::string(key) + "\": ";
    if (!s) {
      out += "null";
      return;
    }
    out += "[";
    for (std::size_t i = 0; i < s->sections.size(); ++i) {
      out += i ? ",\n    " : "\n    ";
      Sec(out, s->sections[i], "    ");
    }
    out += s->sections.empty() ? "]" : "\n  ]";
  };
  statement("balanceSheet", doc.balance_sheet);
  statement("incomeStatement", doc.income_statement);
  statement("costSchedule", doc.cost_schedule);
  out += ",\n  \"changesInNetAssets\": ";
  if (!doc.changes) {
    out += "null";
  } else {
    out += "{\"kind\": " + std::to_string(doc.changes->kind) +
           ", \"title\": " + Str(StatementTitle("StatementChangesNetAssets", doc)) +
           ", \"items\": [";
    for (std::size_t i = 0; i < doc.changes->rows.size(); ++i) {
      const ChangesRow& r = doc.changes->rows[i];
      // Row figures that the document does not give are written as null.
      out += (i ? ",\n    " : "\n    ") + std::string("{\"name\": ") + Str(r.name) +
             ", \"previous\": " + Opt(r.previous) + ", \"changes\": " + Opt(r.changes) +
             ", \"current\": " + Opt(r.current) + ", \"reasons\": [";
      for (std::size_t k = 0; k < r.reasons.size(); ++k)
        out += (k ? ", " : "") + std::string("{\"reason\": ") + Str(r.reasons[k].reason) +
               ", \"amount\": " + Num(r.reasons[k].amount) + "}";
      out += "]}";
    }
    out += doc.changes->rows.empty() ? "]}" : "\n  ]}";
  }
  out += ",\n  \"notes\": ";
  if (!doc.notes) {
    out += "null";
  } else {
    out += "[";
    for (std::size_t i = 0; i < doc.notes->size(); ++i) {
      out += i ? ",\n    " : "\n    ";
      NoteJson(out, (*doc.notes)[i]);
    }
    out += doc.notes->empty() ? "]" : "\n  ]";
  }
  AppendWarningsAndEnd(out, warnings);
  return out;
}

std::map<std::string, std::string> RenderCsv(const Document& doc,
                                             const std::vector<Warning>& warnings) {
  std::map<std::string, std::string> files;
  const std::string head = "section,kind,label,amount\r\n";
  // Assigning the header and passing the same string on lets CsvRows append straight into the
  // file's contents.
  if (doc.balance_sheet) CsvRows(files["balance_sheet.csv"] = head, *doc.balance_sheet, "");
  if (doc.income_statement)
    CsvRows(files["income_statement.csv"] = head, *doc.income_statement, "");
  if (doc.cost_schedule) CsvRows(files["cost_schedule.csv"] = head, *doc.cost_schedule, "");
  // One line per row with its three figures, then one line per reason with only the changes column
  // filled.
  if (doc.changes) {
    std::string& f = files["changes_in_net_assets.csv"] =
        "item,reason,previous,changes,current\r\n";
    for (const ChangesRow& r : doc.changes->rows) {
      auto v = [](const std::optional<std::int64_t>& x) { return x ? Num(*x) : std::string(); };
      f += CsvField(r.name) + ",," + v(r.previous) + "," + v(r.changes) + "," + v(r.current) +
           "\r\n";
      for (const ChangeReason& why : r.reasons)
        f += CsvField(r.name) + "," + CsvField(why.reason) + ",," + Num(why.amount) + ",\r\n";
    }
  }
  // checks.csv is written even when there are no warnings, then holding only its header.
  std::string& c = files["checks.csv"] = "check,message\r\n";
  for (const Warning& w : warnings) c += CsvField(w.check) + "," + CsvField(w.message) + "\r\n";
  return files;
}

namespace {

std::string OptYen(const std::optional<Yen>& v) { return v ? Num(*v) : "null"; }

// Tenths of a percent as a plain decimal number: -12.5, 20.0.
std::string PercentNumber(Yen permille) {
  // Reuses Percent and drops separators and the percent sign: 12345 gives "1,234.5%", written as
  // 1234.5, and -125 gives -12.5.
  std::string p = Percent(permille);
  std::string out;
  for (char c : p)
    if (c != ',' && c != '%') out += c;
  return out;
}

std::string DocumentJson(const DocumentHead& d) {
  return "{\"company\": " + Str(d.company) +
         ", \"period\": {\"from\": " + std::to_string(d.period_from) +
         ", \"to\": " + std::to_string(d.period_to) +
         "}, \"program\": {\"name\": " + Str(d.program_name) +
         ", \"version\": " + Str(d.program_version) + "}}";
}

const char* KindName(const CompareLine& l) {
  return l.kind == CompareLine::kHeading ? "heading"
         : l.kind == CompareLine::kTotal ? "total"
                                         : "item";
}

}  // namespace

std::string RenderCompareJson(const Comparison& c) {
  // Both document heads come first, then each statement with its lines, then the warnings.
  std::string out = "{\n  \"current\": " + DocumentJson(c.current) +
                    ",\n  \"previous\": " + DocumentJson(c.previous) + ",\n  \"statements\": [";
  for (std::size_t i = 0; i < c.statements.size(); ++i) {
    const ComparedStatement& s = c.statements[i];
    out += std::string(i ? "," : "") + "\n    {\"key\": " + Str(s.key) +
           ", \"title\": " + Str(s.title) + ", \"lines\": [";
    for (std::size_t k = 0; k < s.lines.size(); ++k) {
      const CompareLine& l = s.lines[k];
      std::optional<Yen> pm = l.permille();
      out += std::string(k ? "," : "") + "\n      {\"kind\": \"" + KindName(l) +
             "\", \"depth\": " + std::to_string(l.depth) + ", \"path\": " + Str(l.path) +
             ", \"label\": " + Str(l.label);
      if (!l.previous_label.empty()) out += ", \"previousLabel\": " + Str(l.previous_label);
      // A line that is neither new nor gone is written as both.
      out += ", \"status\": \"" +
             std::string(l.is_new()    ? "new"
                         : l.is_gone() ? "gone"
                                       : "both") +
             "\"";
      // A heading line carries no amount fields at all, while another line writes a missing amount
      // or percent as null.
      if (l.kind != CompareLine::kHeading)
        out += ", \"current\": " + OptYen(l.current) + ", \"previous\": " + OptYen(l.previous) +
               ", \"change\": " + OptYen(l.change()) +
               ", \"changePercent\": " + (pm ? PercentNumber(*pm) : "null");
      out += "}";
    }
    out += s.lines.empty() ? "]}" : "\n    ]}";
  }
  out += c.statements.empty() ? "]" : "\n  ]";
  AppendWarningsAndEnd(out, c.warnings);
  return out;
}

std::map<std::string, std::string> RenderCompareCsv(const Comparison& c) {
  std::map<std::string, std::string> files;
  // One file per compared statement, named by its key; empty cells stand for absent amounts, and
  // for the percent where last year is missing or 0.
  for (const ComparedStatement& s : c.statements) {
    std::string& f = files[s.key + ".csv"] =
        "section,kind,label,previous_label,current,previous,change,change_percent,status\r\n";
    for (const CompareLine& l : s.lines) {
      auto v = [](const std::optional<Yen>& x) { return x ? Num(*x) : std::string(); };
      std::optional<Yen> pm = l.permille();
      f += CsvField(l.path) + "," + CsvField(KindName(l)) + "," + CsvField(l.label) + "," +
           CsvField(l.previous_label) + "," + v(l.current) + "," + v(l.previous) + "," +
           v(l.change()) + "," + (pm ? PercentNumber(*pm) : "") + "," +
           CsvField(l.is_new()    ? "new"
                    : l.is_gone() ? "gone"
                                  : "both") +
           "\r\n";
    }
  }
  // The comparison's warnings, both years' and the pair's, go into one checks.csv.
  std::string& f = files["checks.csv"] = "check,message\r\n";
  for (const Warning& w : c.warnings) f += CsvField(w.check) + "," + CsvField(w.message) + "\r\n";
  return files;
}

}  // namespace view
