#include "ui/dialog_units.h"

#include <cstdint>

namespace platform {

namespace {
// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  const std::int64_t q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(q);
}
}  // namespace

BaseUnits BaseUnitsOf(int alphabetWidth, int fontHeight) {
  // The average of the 52 letters, rounded up from a half.
  return BaseUnits{(alphabetWidth / 26 + 1) / 2, fontHeight};
}

int HorizontalPixels(int units, const BaseUnits& base) { return MulDiv(units, base.cx, 4); }
int VerticalPixels(int units, const BaseUnits& base) { return MulDiv(units, base.cy, 8); }

PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, const BaseUnits& base) {
  return PixelRect{HorizontalPixels(x, base), VerticalPixels(y, base), HorizontalPixels(cx, base),
                   VerticalPixels(cy, base)};
}

}  // namespace platform
