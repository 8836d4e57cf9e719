/*
 * Answers --help and --version for the edition chosen at build time. Any other argument count or
 * text returns false, so the caller's run goes on.
 */
#include "app/usage.h"

#include <cstdio>
#include <cstring>

#include "host/cp932.h"
#include "res/edition.h"

bool PrintInfoOption(int argc, char** argv) {
  // Only exactly one argument can be an info option. The program name alone, or several arguments,
  // never count.
  if (argc != 2) return false;
  const EditionProfile& e = CurrentEdition();
  if (std::strcmp(argv[1], "--version") == 0) {
    // The product title and file version are converted from CP932, so the terminal receives UTF-8.
    std::printf("%s (stmtlink) %s\n%s %s\n", e.programName, STMTLINK_VERSION,
                platform::Cp932ToUtf8(e.version.productTitle).c_str(),
                platform::Cp932ToUtf8(e.version.fileVersion).c_str());
    return true;
  }
  // Any other single argument, such as a caller's command line, is left to the run.
  if (std::strcmp(argv[1], "--help") != 0) return false;
  // Only the program name is substituted into the text.
  std::printf(
      "Usage: %s [HANDLE,MESSAGE,WPARAM[,PATH]]\n"
      "Carries the selected company's financial statements from the accounting\n"
      "engine into one CP932 XML document. The arguments, joined with blanks, are\n"
      "the caller's command line: the caller window's handle, the message posted to\n"
      "it at the end, its wParam and the output path the caller fixes. Without\n"
      "them the run has no caller and the conditions dialog asks for the path.\n"
      "\n"
      "Environment:\n"
      "  STMTLINK_ENGINE_DB    the engine database (default ledgora.db in the\n"
      "                        program folder)\n"
      "  STMTLINK_PROGRAM_DIR  the program folder, with ZeimarkDef.ini and\n"
      "                        SUPPORT.INF (default the executable's folder)\n"
      "  STMTLINK_DRIVES       the drive map, LETTER=TYPE:HOSTROOT;... (default\n"
      "                        C=fixed:/)\n"
      "  STMTLINK_SHARES       network shares, \\\\SERVER\\SHARE=HOSTROOT;...\n"
      "  STMTLINK_UI           script, gui or auto (default auto)\n"
      "  STMTLINK_UI_SCRIPT    the answer script that drives the dialogs\n"
      "  STMTLINK_JOURNAL      the journal the run appends to\n"
      "  STMTLINK_WINDOWS      the folder of the caller windows' sockets\n"
      "\n"
      "Exit status: 0 the document was written, 1 stopped without an error,\n"
      "2 stopped on an error, 3 the engine connection could not be initiated.\n"
      "\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n",
      e.programName);
  return true;
}
