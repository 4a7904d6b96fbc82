// Text placement shared by extents and drawing.
#include "host/db/textplace.h"

#include <cmath>

namespace host {

// Places the box in three stages: the anchor is chosen from the alignment, aligned and fitted
// texts are then stretched between their two points, and the offsets come last because they use
// the resulting width and height.
TextPlacement placeText(const TextData &t, double naturalWidth) {
  TextPlacement p;
  p.width = naturalWidth;
  p.height = t.height;
  p.rotation = t.rotation;
  const bool spanned = t.hAlign == TextHAlign::Aligned || t.hAlign == TextHAlign::Fit;
  const bool fromFirst = (t.hAlign == TextHAlign::Left && t.vAlign == TextVAlign::Baseline) || spanned;
  p.anchor = fromFirst ? t.position : t.alignmentPoint;
  if (spanned) {
    const double dx = t.alignmentPoint.x - t.position.x, dy = t.alignmentPoint.y - t.position.y;
    const double span = std::hypot(dx, dy);
    // Coinciding points give no direction, so the natural width and the text's own rotation stay.
    if (span > 0) {
      if (naturalWidth > 0) p.stretch = span / naturalWidth;
      // With natural width 4, span 8 and height 2, stretch is 2: Aligned grows to height 4, Fit
      // keeps 2.
      if (t.hAlign == TextHAlign::Aligned) p.height *= p.stretch;
      p.width = span;
      p.rotation = std::atan2(dy, dx);
    }
  }
  if (t.hAlign == TextHAlign::Center || t.hAlign == TextHAlign::Middle) p.x0 = -p.width / 2;
  if (t.hAlign == TextHAlign::Right) p.x0 = -p.width;
  if (t.hAlign == TextHAlign::Middle || t.vAlign == TextVAlign::Middle) p.y0 = -p.height / 2;
  if (t.hAlign != TextHAlign::Middle && t.vAlign == TextVAlign::Top) p.y0 = -p.height;
  if (t.vAlign == TextVAlign::Bottom) p.y0 = 0.2 * p.height; // the descender sits on the point
  return p;
}

} // namespace host
