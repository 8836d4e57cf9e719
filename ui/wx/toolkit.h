// What the windows need of the toolkit beneath wxWidgets (GTK, Pango).
#pragma once
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/string.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace platform::gui {

// The family Pango actually loads for a font, and how many characters of
// `texts` it has no glyph for.
std::string LoadedFamily(const wxFont& font, const std::vector<wxString>& texts, int* unknown);
// A bar as tall as its cell: the theme draws a thin bar in the middle.
void FillCellHeight(wxGauge* gauge, int height);
// The accelerator letters stay underlined, as on the original, rather than
// only while Alt is held.
void KeepMnemonicsVisible(wxTopLevelWindow* window);
// Controls as small as the templates make them: the theme's minimum sizes
// and paddings would push the text out of its cell.
void CompactTheme();
// The folder of the loaded module.
std::string ModuleFolder();
// Sets the C library's messages and character handling from the
// environment when its character set is UTF-8 (the toolkit's translations
// are found through them); leaves the C locale otherwise.
void UseUserLanguage();
// GSETTINGS_BACKEND=memory unless it is set or a session bus can be reached.
void KeepSettingsInMemoryWithoutSessionBus();
// Edits leave their selection to the dialog rules when they get the focus.
void DialogManagerFocus();
// The texts of every label inside a toolkit window (for the layout dump).
std::vector<std::string> LabelsOf(wxWindow* window);
// The width an edit has for its text and the width its text takes, in
// pixels; false for a widget that is no single-line edit.
bool EditExtents(wxWindow* edit, int* areaWidth, int* textWidth);
// The program's own icons (the .ico beside it); empty when it has none.
const wxIconBundle& ProgramIcons();

}  // namespace platform::gui
