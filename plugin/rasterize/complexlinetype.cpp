// A segment in a linetype whose elements may carry shapes or text: plain
// elements are dashed as the simple patterns are; an element with a style
// places its glyph at the current point. A linetype with glyphs keeps every
// element whole and burns half the spare length solid at each end.
#include <cmath>

#include "host/app/facade.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/dashwalk.h"
#include "plugin/rasterize/linetypeglyphs.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/dbhelpers.h"

namespace {

// The style of the last element whose style is a text style (the line's
// font), or null.
host::ObjectId lineFont(const host::LinetypeRecord *linetype) {
  host::Database *db = WorkingDatabase();
  host::ObjectId found;
  if (db == nullptr) return found;
  for (const host::LinetypeElement &e : linetype->pattern) {
    if (e.style.isNull()) continue;
    if (db->open<host::TextStyleRecord>(e.style, host::OpenMode::ForRead)) found = e.style;
  }
  return found;
}

} // namespace

int ComplexLinetypeLine(const host::LinetypeRecord *linetype, const double from[2], const double to[2],
                        double width, double linetypeScale, const TransformLink *chain) {
  if (width < 1) width = 1;
  double a[2] = {from[0], from[1]}, e[2] = {to[0], to[1]};
  TransformPointByChain(a, chain);
  TransformPointByChain(e, chain);
  const double scale = GlobalLinetypeScale() * linetypeScale;
  const double length = linetype->patternLength() * scale;
  const double dx = e[0] - a[0], dy = e[1] - a[1];
  const double len = std::hypot(dx, dy);
  const double reps = length > 0 && std::isfinite(length) && length * PixelsPerDrawingUnit() >= 1
                          ? std::floor(len / length)
                          : 0;
  if (!linetype->pattern.empty() && reps > 0 && reps <= kMaxDashRepetitions) {
    const double rem = len - reps * length;
    const host::ObjectId fontStyle = lineFont(linetype);
    const bool font = !fontStyle.isNull();
    if (font && !LinetypeFontOpens(fontStyle)) return 2;
    const double angle = std::atan2(dy, dx);
    if (font) {
      const double b[2] = {a[0] + dx * rem / (2 * len), a[1] + dy * rem / (2 * len)};
      if (RasterizeLine(a, b, width, nullptr, 0) == 2) return 2;
      a[0] = b[0], a[1] = b[1];
    }
    const auto n = static_cast<int64_t>(reps);
    for (int64_t r = 0; r < n; ++r) {
      for (size_t k = 0; k < linetype->pattern.size(); ++k) {
        const host::LinetypeElement &element = linetype->pattern[k];
        const double full = std::fabs(element.length) * scale;
        const double step = !font && r == 0 && k == 0 ? (full + rem) / 2 : full;
        const double b[2] = {a[0] + dx * step / len, a[1] + dy * step / len};
        const bool gap = element.length < 0;
        if (gap) a[0] = b[0], a[1] = b[1];
        if (element.style.isNull()) {
          if (!gap && RasterizeLine(a, b, width, nullptr, 0) == 2) return 2;
        } else {
          DrawLinetypeGlyph(element, a, angle, scale, std::trunc(width));
        }
        a[0] = b[0], a[1] = b[1];
      }
    }
  }
  return RasterizeLine(a, e, width, nullptr, 0);
}
