// What the windows need of the toolkit beneath wxWidgets (GTK, Pango).
#pragma once
#include <wx/font.h>
#include <wx/gauge.h>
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

}  // namespace platform::gui
