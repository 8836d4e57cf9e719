// Dialog units to pixels, as the dialog manager lays out a template: from
// the dialog font's base units (the average width of the 52 Latin letters,
// rounded as the platform rounds it, and the font's height).
#pragma once

namespace platform {

struct BaseUnits {
  int cx = 0;  // pixels per 4 horizontal dialog units
  int cy = 0;  // pixels per 8 vertical dialog units
};

struct PixelRect {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const PixelRect&) const = default;
};

// alphabetWidth: the extent of "A".."Z" followed by "a".."z" in the font;
// fontHeight: the font's height (ascent plus descent).
BaseUnits BaseUnitsOf(int alphabetWidth, int fontHeight);

// One coordinate: units * base / 4 (horizontal) or / 8 (vertical), rounded
// to the nearest pixel, halves away from zero.
int HorizontalPixels(int units, const BaseUnits& base);
int VerticalPixels(int units, const BaseUnits& base);

PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, const BaseUnits& base);

}  // namespace platform
