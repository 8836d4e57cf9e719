// The statements as an A4 PDF to file: cairo draws, pango lays the Japanese
// text out in IPA Gothic, which cairo embeds. A line of a statement is never
// split between pages; each page repeats the statement's title and column
// heads and carries its number.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "view/render.h"

namespace view {

namespace {

// One line as printed: a label, indented by depth, and its cells.
struct PrintRow {
  // kText rows come from notes and checks and carry no cells; kTotal rows get a thin rule above
  // them when drawn.
  enum Kind { kHeading, kItem, kTotal, kText };
  Kind kind = kItem;
  int depth = 0;
  std::string label;
  std::vector<std::string> cells;
  // Drawn with the double-struck bold and measured the same way, in Columns as well as in
  // RowHeight.
  bool strong = false;
};

// With empty heads a table has no cell columns: Columns gives nothing and the label spans the
// whole body width.
struct PrintTable {
  std::string title;
  std::vector<std::string> heads;  // the cells' column heads
  std::vector<PrintRow> rows;
};

constexpr double kPageWidth = 595.276, kPageHeight = 841.89;  // A4 in points
// kIndent is per depth level, kGap separates columns, and kRowPad is added to each row's height,
// half of it above the text.
constexpr double kMargin = 42, kIndent = 11, kGap = 10, kRowPad = 2.2;
constexpr double kFooter = 24;  // below the body: the page number
// Family name handed to pango, which resolves it through fontconfig.
constexpr const char* kFont = "IPAGothic";

// A negative amount gets a leading △ instead of a minus sign; Row checks for this prefix to print
// the cell in red.
std::string Money(Yen v) { return v < 0 ? "△" + Grouped(-v) : Grouped(v); }
// An absent value gives an empty cell, which Row leaves undrawn.
std::string Money(const std::optional<Yen>& v) { return v ? Money(*v) : ""; }

PrintRow FromRow(const Row& r) {
  PrintRow p;
  p.kind = r.kind == Row::kHeading ? PrintRow::kHeading
           : r.kind == Row::kTotal ? PrintRow::kTotal
                                   : PrintRow::kItem;
  p.depth = r.depth;
  p.label = r.label;
  p.strong = r.kind != Row::kItem;
  // A statement row has exactly one cell; a row with no amount gets an empty one, and a computed
  // amount ends in "*".
  p.cells = {r.has_amount ? Money(r.amount) + (r.computed ? "*" : "") : ""};
  return p;
}

PrintTable Statement(const std::string& title, const std::vector<Row>& rows) {
  PrintTable t{title, {"金額"}, {}};
  for (const Row& r : rows) t.rows.push_back(FromRow(r));
  return t;
}

// The heading falls back to the element name when NoteTitle gives nothing. Text lines go two
// levels deeper than the heading and child notes one level deeper, so a child's lines sit at
// depth+3.
void NoteRows(std::vector<PrintRow>& out, const Note& n, int depth) {
  std::string title = NoteTitle(n.element);
  out.push_back({PrintRow::kHeading, depth, title.empty() ? n.element : title, {}, true});
  for (const std::string& l : n.lines) out.push_back({PrintRow::kText, depth + 2, l, {}, false});
  for (const Note& c : n.notes) NoteRows(out, c, depth + 1);
}

// A table with no heads, made of text lines only: one confirmation when there are no warnings, or
// else one line per warning.
PrintTable Checks(const std::vector<Warning>& warnings) {
  PrintTable t{"Checks", {}, {}};
  if (warnings.empty()) t.rows.push_back({PrintRow::kText, 0, "All figures add up.", {}, false});
  for (const Warning& w : warnings)
    t.rows.push_back({PrintRow::kText, 0, "warning: " + w.message, {}, false});
  return t;
}

// Tables come in a fixed order, taking each optional statement only when present: balance sheet,
// income statement, cost schedule, changes in net assets, notes. The checks table always comes
// last.
std::vector<PrintTable> Tables(const Document& doc, const std::vector<Warning>& warnings) {
  std::vector<PrintTable> out;
  // Flattens each top-level section of a statement, starting at depth 0.
  auto parts = [](const Section& s) {
    std::vector<Row> rows;
    for (const Section& part : s.sections) AppendRows(part, 0, rows);
    return rows;
  };
  if (doc.balance_sheet) {
    // Assets, then liabilities and net assets, in one column.
    std::vector<Row> left, right;
    BalanceSheetSides(*doc.balance_sheet, left, right);
    // Appending the right side after the left gives one column: assets, then liabilities and net
    // assets closed by their total.
    left.insert(left.end(), right.begin(), right.end());
    out.push_back(Statement(StatementTitle("BalanceSheet", doc), left));
  }
  if (doc.income_statement)
    out.push_back(Statement(StatementTitle("IncomeStatement", doc), parts(*doc.income_statement)));
  if (doc.cost_schedule)
    out.push_back(
        Statement(StatementTitle("ScheduleCostGoodsManufactured", doc), parts(*doc.cost_schedule)));
  if (doc.changes) {
    PrintTable t{StatementTitle("StatementChangesNetAssets", doc),
                 {"前期末残高", "当期変動額", "当期末残高"},
                 {}};
    auto cell = [](const std::optional<std::int64_t>& v) {
      return v ? Money(Yen(*v)) : std::string();
    };
    for (const ChangesRow& r : doc.changes->rows) {
      t.rows.push_back({PrintRow::kItem,
                        0,
                        r.name,
                        {cell(r.previous), cell(r.changes), cell(r.current)},
                        false});
      // Each reason sits one level under its row, with its amount only in the middle column, the
      // changes in the period.
      for (const ChangeReason& why : r.reasons)
        t.rows.push_back({PrintRow::kItem, 1, why.reason, {"", Money(Yen(why.amount)), ""}, false});
    }
    out.push_back(std::move(t));
  }
  if (doc.notes) {
    PrintTable t{"個別注記表", {}, {}};
    for (const Note& n : *doc.notes) NoteRows(t.rows, n, 0);
    // Notes that are present but empty still get a table, holding one placeholder line.
    if (doc.notes->empty()) t.rows.push_back({PrintRow::kText, 0, "(no notes shown)", {}, false});
    out.push_back(std::move(t));
  }
  out.push_back(Checks(warnings));
  return out;
}

std::vector<PrintTable> Tables(const Comparison& c) {
  std::vector<PrintTable> out;
  for (const ComparedStatement& s : c.statements) {
    // Five cell columns; the last holds the status word and has an empty head.
    PrintTable t{s.title, {"当期", "前期", "増減", "増減率", ""}, {}};
    for (const CompareLine& l : s.lines) {
      PrintRow p;
      p.kind = l.kind == CompareLine::kHeading ? PrintRow::kHeading
               : l.kind == CompareLine::kTotal ? PrintRow::kTotal
                                               : PrintRow::kItem;
      p.depth = l.depth;
      p.strong = l.kind != CompareLine::kItem;
      // Last year's label is appended in brackets only when it is set, that is where it differs.
      p.label = l.label + (l.previous_label.empty() ? "" : "（前期: " + l.previous_label + "）");
      std::optional<Yen> pm = l.permille();
      p.cells = {Money(l.current) + (l.computed_current ? "*" : ""),
                 Money(l.previous) + (l.computed_previous ? "*" : ""), Money(l.change()),
                 pm ? Percent(*pm) : "", Status(l)};
      t.rows.push_back(std::move(p));
    }
    out.push_back(std::move(t));
  }
  out.push_back(Checks(c.warnings));
  return out;
}

// Deleters that let unique_ptr release the cairo and pango objects on every exit path, exceptions
// included.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct LayoutFree {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
struct FontFree {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};

// cairo's write callback: each chunk is appended to the std::string given as the closure, and
// success is always reported.
cairo_status_t Append(void* into, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Lays the tables out on pages, and draws them when asked; gives the number
// of pages.
class Printer {
 public:
  // One layout is reused for every measurement and every draw, so each call first resets its font,
  // width and text. Wrapping at word or character boundaries lets long Japanese labels break where
  // there are no spaces.
  Printer(cairo_t* cr, std::string head) : cr_(cr), head_(std::move(head)) {
    layout_.reset(pango_cairo_create_layout(cr));
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
  }

  // Runs twice over the same tables. With draw false, only y_ and page_ advance, which counts the
  // pages; the drawing pass then knows the total for the "n / total" footers. Both passes must
  // measure alike, or the counts disagree.
  int Run(const std::vector<PrintTable>& tables, bool draw, int pages) {
    draw_ = draw;
    pages_ = pages;
    page_ = 0;
    NewPage();
    Text(head_, 11, true, kMargin, y_, kBody, PANGO_ALIGN_LEFT);
    y_ += Height(head_, 11, true, kBody) + 4;
    for (const PrintTable& t : tables) Table(t);
    Finish();
    return page_;
  }

 private:
  // kBody is the printable width; kBottom is the lowest y a row may reach, which leaves room for
  // the footer.
  static constexpr double kBody = kPageWidth - 2 * kMargin;
  static constexpr double kBottom = kPageHeight - kMargin - kFooter;

  // The size is absolute, in points scaled by PANGO_SCALE.
  void Font(double size, bool bold) {
    std::unique_ptr<PangoFontDescription, FontFree> f(pango_font_description_new());
    pango_font_description_set_family(f.get(), kFont);
    pango_font_description_set_absolute_size(f.get(), size * PANGO_SCALE);
    // Bold is drawn by striking the regular face twice, a hair apart: a
    // bold weight would make cairo embed a synthetic font of its own beside
    // IPA Gothic.
    (void)bold;
    pango_layout_set_font_description(layout_.get(), f.get());
  }

  void Set(const std::string& text, double size, bool bold, double width, PangoAlignment align) {
    Font(size, bold);
    pango_layout_set_width(layout_.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_alignment(layout_.get(), align);
    pango_layout_set_text(layout_.get(), text.c_str(), -1);
  }

  // Empty text is measured as one space, so an empty label still takes a line's height. The result
  // is the wrapped height, in points.
  double Height(const std::string& text, double size, bool bold, double width) {
    Set(text.empty() ? " " : text, size, bold, width, PANGO_ALIGN_LEFT);
    int w = 0, h = 0;
    pango_layout_get_size(layout_.get(), &w, &h);
    return double(h) / PANGO_SCALE;
  }

  // A width of -1 turns wrapping off, so the result is the natural single-line width.
  double Width(const std::string& text, double size, bool bold) {
    Font(size, bold);
    pango_layout_set_width(layout_.get(), -1);
    pango_layout_set_text(layout_.get(), text.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_size(layout_.get(), &w, &h);
    return double(w) / PANGO_SCALE;
  }

  // In the counting pass nothing is drawn; callers still advance y_ by the measured height. Bold
  // draws the layout a second time, shifted right by 4% of the font size.
  void Text(const std::string& text, double size, bool bold, double x, double y, double width,
            PangoAlignment align) {
    if (!draw_) return;
    Set(text, size, bold, width, align);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout_.get());
    if (bold) {
      cairo_move_to(cr_, x + size * 0.04, y);
      pango_cairo_show_layout(cr_, layout_.get());
    }
  }

  void Rule(double y, double width) {
    if (!draw_) return;
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, kMargin, y);
    cairo_line_to(cr_, kMargin + kBody, y);
    cairo_stroke(cr_);
  }

  // Puts the footer at a fixed height, then emits the page. In the counting pass it does nothing,
  // so page_ alone carries the count.
  void Finish() {
    if (!draw_) return;
    std::string number = std::to_string(page_) + " / " + std::to_string(pages_);
    Text(number, 8, false, kMargin, kPageHeight - kMargin - 10, kBody, PANGO_ALIGN_CENTER);
    cairo_show_page(cr_);
  }

  // Closes the current page except before the first one, then starts the pen at the top margin.
  void NewPage() {
    if (page_ > 0) Finish();
    ++page_;
    y_ = kMargin;
    // Every page after the first names the company and the period on top.
    if (page_ > 1) {
      Text(head_, 8, false, kMargin, y_, kBody, PANGO_ALIGN_LEFT);
      y_ += Height(head_, 8, false, kBody) + 4;
    }
  }

  // The cells' widths: each as wide as its widest text, at least 46 points.
  std::vector<double> Columns(const PrintTable& t) {
    std::vector<double> w(t.heads.size(), 0);
    for (std::size_t k = 0; k < t.heads.size(); ++k) {
      // Heads are measured at 8.5 points regular and cells at 9 points, bold when the row is
      // strong, matching how Heads and Row draw them. Rows with fewer cells are skipped for
      // missing columns.
      w[k] = std::max(46.0, Width(t.heads[k], 8.5, false));
      for (const PrintRow& r : t.rows)
        if (k < r.cells.size()) w[k] = std::max(w[k], Width(r.cells[k], 9, r.strong));
    }
    return w;
  }

  // Continuation pages add （続き） to the title. The title gets a thick rule under it, the heads are
  // set right-aligned from the right margin leftwards, and y_ advances by the tallest head.
  void Heads(const PrintTable& t, const std::vector<double>& w, bool continued) {
    std::string title = t.title + (continued ? "（続き）" : "");
    Text(title, 12, true, kMargin, y_, kBody, PANGO_ALIGN_LEFT);
    y_ += Height(title, 12, true, kBody) + 2;
    Rule(y_, 1.2);
    y_ += 3;
    if (t.heads.empty()) return;
    double x = kMargin + kBody;
    double h = 0;
    // k-- > 0 counts an unsigned index down through 0 without wrapping, from the last column to
    // the first.
    for (std::size_t k = w.size(); k-- > 0;) {
      x -= w[k];
      Text(t.heads[k], 8.5, false, x, y_, w[k], PANGO_ALIGN_RIGHT);
      h = std::max(h, Height(t.heads[k], 8.5, false, w[k]));
      x -= kGap;
    }
    y_ += h + 1;
    Rule(y_, 0.4);
    y_ += 2;
  }

  // Estimates the height Heads will take, from the title and the first head only, for the
  // page-break test in Table.
  double HeadsHeight(const PrintTable& t) {
    double h = Height(t.title, 12, true, kBody) + 5;
    if (!t.heads.empty()) h += Height(t.heads[0], 8.5, false, kBody) + 3;
    return h;
  }

  void Table(const PrintTable& t) {
    std::vector<double> w = Columns(t);
    double cells = 0;
    // The total width of the cell columns, each with its gap, taken from the label's space.
    for (double c : w) cells += c + kGap;
    // Ten points between one table and the next.
    y_ += 10;
    // The title and the heads never stand alone at the foot of a page.
    double first = t.rows.empty() ? 0 : RowHeight(t.rows[0], cells);
    if (y_ + HeadsHeight(t) + first > kBottom) NewPage();
    Heads(t, w, false);
    for (const PrintRow& r : t.rows) {
      double h = RowHeight(r, cells);
      // A row that would pass kBottom starts a new page, on which the title and heads are
      // repeated.
      if (y_ + h > kBottom) {
        NewPage();
        Heads(t, w, true);
      }
      Row(r, w, cells);
      y_ += h;
    }
  }

  // The label gets what is left of the body after the columns and the indent, never less than 60
  // points. Example: two 46-point columns make cells 112, so at depth 1 the label gets
  // 511.276-112-11 = 388.276.
  double LabelWidth(const PrintRow& r, double cells) {
    return std::max(60.0, kBody - cells - kIndent * r.depth);
  }

  double RowHeight(const PrintRow& r, double cells) {
    return Height(r.label, 9, r.strong, LabelWidth(r, cells)) + kRowPad;
  }

  void Row(const PrintRow& r, const std::vector<double>& w, double cells) {
    if (r.kind == PrintRow::kTotal) Rule(y_ + 0.5, 0.3);
    double top = y_ + kRowPad / 2;
    Text(r.label, 9, r.strong, kMargin + kIndent * r.depth, top, LabelWidth(r, cells),
         PANGO_ALIGN_LEFT);
    double x = kMargin + kBody;
    for (std::size_t k = w.size(); k-- > 0;) {
      x -= w[k];
      if (k < r.cells.size() && !r.cells[k].empty()) {
        // The source colour is shared cairo state, so it is set to dark red for a △ cell and back
        // to black right after it.
        bool negative = r.cells[k].rfind("△", 0) == 0;
        if (draw_ && negative) cairo_set_source_rgb(cr_, 0.7, 0, 0);
        Text(r.cells[k], 9, r.strong, x, top, w[k], PANGO_ALIGN_RIGHT);
        if (draw_ && negative) cairo_set_source_rgb(cr_, 0, 0, 0);
      }
      x -= kGap;
    }
  }

  // Not owned; Print creates and destroys the context.
  cairo_t* cr_;
  std::string head_;
  std::unique_ptr<PangoLayout, LayoutFree> layout_;
  bool draw_ = false;
  // pages_ is the total from the counting pass, used only in footers.
  int page_ = 0, pages_ = 0;
  double y_ = 0;
};

// The PDF bytes are gathered into a string through Append. The context lives in an inner scope, so
// it is destroyed before cairo_surface_finish, which flushes the rest of the file into the string.
// Any cairo error becomes std::runtime_error.
std::string Print(const std::vector<PrintTable>& tables, const std::string& head,
                  const std::string& title) {
  std::string bytes;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_pdf_surface_create_for_stream(Append, &bytes, kPageWidth, kPageHeight));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "stmtlink-view");
  {
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    Printer p(cr.get(), head);
    int pages = p.Run(tables, false, 0);
    p.Run(tables, true, pages);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(cairo_status_to_string(cairo_status(cr.get())));
  }
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(cairo_status_to_string(cairo_surface_status(surface.get())));
  return bytes;
}

// The font map, cairo's font caches and fontconfig's configuration live for
// the process unless they are let go; a viewer prints once, so they go when
// the PDF is made, and a leak checker sees nothing left.
struct Fonts {
  // Lets go of pango's font map and cairo's caches before ending fontconfig, which they use.
  ~Fonts() {
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    FcFini();
  }
};

}  // namespace

std::string RenderPdf(const Document& doc, const std::vector<Warning>& warnings) {
  // Declared first, so the font state is let go only after the PDF bytes are made.
  Fonts fonts;
  // The page head: the company, a full-width space, then the period's dates.
  std::string head =
      doc.company + "　" + FormatDate(doc.period_from) + " – " + FormatDate(doc.period_to);
  return Print(Tables(doc, warnings), head, doc.company + " 決算書");
}

std::string RenderComparePdf(const Comparison& c) {
  Fonts fonts;
  std::string head = c.current.company + "　当期 " + FormatDate(c.current.period_from) + " – " +
                     FormatDate(c.current.period_to) + "　前期 " +
                     FormatDate(c.previous.period_from) + " – " + FormatDate(c.previous.period_to);
  return Print(Tables(c), head, c.current.company + " 決算書 前期比較");
}

}  // namespace view
