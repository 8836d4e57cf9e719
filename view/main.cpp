// stmtlink-view: shows a statements document as statements and checks that
// its figures add up. Exit status 0 all hold, 1 a warning, 2 unreadable.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "view/checks.h"
#include "view/compare.h"
#include "view/document.h"
#include "view/render.h"

namespace {

// Printed to stdout on --help, and to stderr after every argument error.
const char kUsage[] =
    "usage: stmtlink-view [--width N] [--no-color] [--html FILE] [--json] [--csv DIR]\n"
    "                     [--pdf FILE]\n"
    "                     [--previous LAST-YEAR] DOCUMENT\n"
    "       stmtlink-view --validate DOCUMENT\n"
    "  shows the statements of a document and checks that their figures add up;\n"
    "  with --previous, last year's document beside this one, line by line;\n"
    "  exit status 0 all hold, 1 a warning was given, 2 a document is unreadable;\n"
    "  --validate checks the document against the document schema: exit status\n"
    "  0 valid, 1 the first violation is told with its line, 2 unreadable\n";

// Returns 2 so that each caller can end main with return Usage(...), which gives the same status
// as an unreadable document.
int Usage(const std::string& why) {
  std::fprintf(stderr, "stmtlink-view: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// COLUMNS wins when it parses to a positive number; a non-numeric value makes atoi give 0 and
// falls through. Next the terminal behind stdout is asked, and 80 is used when that fails too, as
// when output goes to a pipe.
int TerminalWidth() {
  if (const char* c = std::getenv("COLUMNS")) {
    int n = std::atoi(c);
    if (n > 0) return n;
  }
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

// Writes beside the target and replaces it only when complete, so that a
// failed write never leaves half a file; the document itself is never a
// target.
bool WriteFile(const std::filesystem::path& path, const std::string& text,
               const std::vector<std::string>& documents) {
  std::error_code ec;
  // equivalent with an error code gives false when the target does not exist yet, so only an
  // existing file that is one of the inputs is refused. Index 0 is this year's document and index
  // 1 last year's.
  for (std::size_t i = 0; i < documents.size(); ++i)
    if (std::filesystem::equivalent(path, documents[i], ec)) {
      std::fprintf(stderr, "stmtlink-view: %s is %s; it is left as it is\n", path.c_str(),
                   i == 0 ? "the document itself" : "last year's document");
      return false;
    }
  std::filesystem::path temp = path;
  // The process id keeps the temporary names of concurrent runs apart; rename then replaces the
  // target in one step.
  temp += ".tmp-" + std::to_string(getpid());
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // errno is saved straight after close, so a failed write reports its own cause. When the write
  // succeeded but rename failed, rename's errno is taken instead.
  int err = errno;
  if (out && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  if (out) err = errno;
  // The temporary file is removed on every failure path, and errors from the removal are ignored.
  std::filesystem::remove(temp, ec);
  std::fprintf(stderr, "stmtlink-view: cannot write %s: %s\n", path.c_str(), std::strerror(err));
  return false;
}

// Reads a document, or tells why not on stderr.
std::optional<view::Document> Read(const std::string& path) {
  try {
    return view::ReadDocumentFile(path);
  } catch (const view::ReadError& e) {
    // The file:line form is used only when the error carries a line above 0.
    if (e.line() > 0)
      std::fprintf(stderr, "stmtlink-view: %s:%d: %s\n", path.c_str(), e.line(), e.what());
    else
      std::fprintf(stderr, "stmtlink-view: %s: %s\n", path.c_str(), e.what());
    return std::nullopt;
  }
}

int Validate(const std::string& path) {
  try {
    std::optional<view::Violation> v = view::ValidateFile(path, view::kDocumentSchema);
    if (!v) {
      std::printf("%s: valid\n", path.c_str());
      // Even a valid document gives status 2 if the message cannot be flushed to stdout.
      return std::fflush(stdout) == 0 ? 0 : 2;
    }
    std::fprintf(stderr, "stmtlink-view: %s:%d: %s\n", path.c_str(), v->line, v->message.c_str());
    return 1;
  } catch (const view::ReadError& e) {
    if (e.line() > 0)
      std::fprintf(stderr, "stmtlink-view: %s:%d: %s\n", path.c_str(), e.line(), e.what());
    else
      std::fprintf(stderr, "stmtlink-view: %s: %s\n", path.c_str(), e.what());
  } catch (const std::exception& e) {
    // Other exceptions, such as a schema that cannot be compiled, end in status 2 as well.
    std::fprintf(stderr, "stmtlink-view: %s: %s\n", path.c_str(), e.what());
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string document, html, csv, previous, pdf;
  bool json = false, no_color = false, validate = false;
  int width = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and advances i past it. It returns false when
    // the option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--no-color") {
      no_color = true;
    } else if (a == "--validate") {
      validate = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--html") {
      if (!value(html) || html.empty()) return Usage("--html needs a file");
    } else if (a == "--pdf") {
      if (!value(pdf) || pdf.empty()) return Usage("--pdf needs a file");
    } else if (a == "--csv") {
      if (!value(csv) || csv.empty()) return Usage("--csv needs a folder");
    } else if (a == "--previous") {
      if (!value(previous) || previous.empty())
        return Usage("--previous needs last year's document");
    } else if (a == "--width") {
      std::string w;
      if (!value(w)) return Usage("--width needs a number");
      char* end = nullptr;
      long n = std::strtol(w.c_str(), &end, 10);
      // strtol must consume the whole string, so a value like 80x or an empty value is refused.
      // The number must also lie between 20 and 1000.
      if (w.empty() || *end || n < 20 || n > 1000) return Usage("--width takes 20 to 1000");
      width = static_cast<int>(n);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (document.empty()) {
      document = a;
    } else {
      return Usage("one document at a time");
    }
  }
  if (document.empty()) return Usage("no document given");
  if (validate) {
    // An argc of exactly 3 means the program name, --validate and the document, so any other
    // option given alongside is refused.
    if (argc != 3) return Usage("--validate takes one document and no other option");
    return Validate(document);
  }

  // Both documents are read before anything is written, so that an
  // unreadable one leaves no output behind.
  std::optional<view::Document> doc = Read(document), last;
  if (!previous.empty()) last = Read(previous);
  if (!doc || (!previous.empty() && !last)) return 2;
  // The order matters, because WriteFile names index 0 as the document itself and index 1 as last
  // year's.
  const std::vector<std::string> documents = previous.empty()
                                                 ? std::vector<std::string>{document}
                                                 : std::vector<std::string>{document, previous};

  std::optional<view::Comparison> comparison;
  std::vector<view::Warning> warnings;
  // With a previous year, the comparison supplies both the warnings and every output; otherwise
  // the document is checked on its own.
  if (last) {
    comparison = view::Compare(*doc, *last);
    warnings = comparison->warnings;
  } else {
    warnings = view::Check(*doc);
  }

  // Any file output suppresses the text report, while JSON is printed to stdout in every case.
  bool files = !html.empty() || !csv.empty() || !pdf.empty();
  if (!html.empty() && !WriteFile(html,
                                  comparison ? view::RenderCompareHtml(*comparison)
                                             : view::RenderHtml(*doc, warnings),
                                  documents))
    return 2;
  if (!pdf.empty()) {
    std::string bytes;
    try {
      bytes = comparison ? view::RenderComparePdf(*comparison) : view::RenderPdf(*doc, warnings);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "stmtlink-view: cannot make the PDF: %s\n", e.what());
      return 2;
    }
    if (!WriteFile(pdf, bytes, documents)) return 2;
  }
  if (!csv.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(csv, ec);
    if (ec) {
      std::fprintf(stderr, "stmtlink-view: cannot create %s: %s\n", csv.c_str(),
                   ec.message().c_str());
      return 2;
    }
    // Each named text from the CSV renderer is written as its own file in the folder. The first
    // failure stops the loop and exits with 2.
    for (const auto& [name, text] :
         comparison ? view::RenderCompareCsv(*comparison) : view::RenderCsv(*doc, warnings))
      if (!WriteFile(std::filesystem::path(csv) / name, text, documents)) return 2;
  }
  if (json) {
    std::fputs(
        (comparison ? view::RenderCompareJson(*comparison) : view::RenderJson(*doc, warnings))
            .c_str(),
        stdout);
  } else if (!files) {
    const char* nc = std::getenv("NO_COLOR");
    view::TextOptions o;
    o.width = width ? width : TerminalWidth();
    // Colour needs all three conditions: no --no-color, NO_COLOR unset or empty, and stdout a
    // terminal.
    o.color = !no_color && !(nc && *nc) && isatty(STDOUT_FILENO);
    std::fputs(
        (comparison ? view::RenderCompareText(*comparison, o) : view::RenderText(*doc, warnings, o))
            .c_str(),
        stdout);
  }
  // Text output shows the warnings itself; the other outputs leave them on
  // stderr as well, so that a script sees them.
  if (json || files)
    for (const view::Warning& w : warnings)
      std::fprintf(stderr, "stmtlink-view: warning: %s\n", w.message.c_str());
  // A write error on stdout found at the final flush exits with 2, whatever the warnings.
  if (std::fflush(stdout) != 0) return 2;
  return warnings.empty() ? 0 : 1;
}
