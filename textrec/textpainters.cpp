// The painters of the verification dialog's panel: the picture around the
// character or word asked about, its highlighted pixels, and a reference
// glyph under review, each drawn as runs through the dialog's span drawer.
// A panel state without a cell (a character or word of size 0) has no
// picture: nothing is drawn rather than dividing by it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/enginestate.h"
#include "rastapi/rastapi.h"
#include "textrec/icrfont.h"
#include "textrec/textpanel.h"

namespace {

// The image window of ten cells around the panel's centre, cut to the
// picture, and the part of the panel it fills.
struct PanelWindow {
  G_EXTENTS window;
  std::int64_t left, top, width, height;
};

bool windowOnPicture(const TPicture *picture, const textPanelState &panel, int width, int height, PanelWindow &out) {
  const std::int64_t cell = panel.cell, span = 10 * cell;
  std::int64_t left = panel.centreX - 5 * cell, right = panel.centreX + 5 * cell;
  std::int64_t top = panel.centreY - 5 * cell, bottom = panel.centreY + 5 * cell;
  out = {{}, 0, 0, width, height};
  if (left < 0) {
    out.left = -left * width / span;
    out.width -= out.left;
    left = 0;
  }
  if (top < 0) {
    out.top = -top * height / span;
    out.height -= out.top;
    top = 0;
  }
  const std::int64_t columns = picture->columns, rows = picture->rows;
  if (right > columns) {
    out.width -= (right - columns) * width / span;
    right = columns - 1;
  }
  if (bottom > rows) {
    out.height -= (bottom - rows) * height / span;
    bottom = rows - 1;
  }
  // A window wholly off the picture leaves nothing to draw.
  if (out.width < 1 || out.height < 1 || left >= right || top >= bottom) return false;
  out.window = {double(left), double(top), double(right), double(bottom)};
  return true;
}

void drawPicture(const TPicture *picture, const textPanelState &panel, int width, int height, ocrSpanFunc span) {
  PanelWindow w;
  if (picture == nullptr || !windowOnPicture(picture, panel, width, height, w)) return;
  rastDisplayImageAsLineDraw(const_cast<TPicture *>(picture), span, static_cast<int32_t>(w.left),
                             static_cast<int32_t>(w.top), static_cast<int32_t>(w.width),
                             static_cast<int32_t>(w.height), &w.window);
}

struct PanelPoint {
  std::int64_t x, y;
};

} // namespace

void drawWordImage(int width, int height, ocrSpanFunc span) {
  const textPanelState &panel = *textPanel();
  if (panel.cell <= 0 || width < 1 || height < 1 || span == nullptr) return;
  drawPicture(engine.current, panel, width, height, span);
  drawPicture(engine.selection, panel, width, height, span);
}

void drawWordFrame(int width, int height, ocrSpanFunc span) {
  const textPanelState &panel = *textPanel();
  if (panel.cell <= 0 || panel.pointCount <= 0 || panel.points == nullptr || span == nullptr) return;
  std::vector<PanelPoint> points;
  try {
    points.reserve(static_cast<std::size_t>(panel.pointCount));
  } catch (...) {
    return;
  }
  for (int i = 0; i < panel.pointCount; ++i)
    points.push_back({static_cast<std::int64_t>(panel.points[2 * i]), static_cast<std::int64_t>(panel.points[2 * i + 1])});
  std::sort(points.begin(), points.end(),
            [](const PanelPoint &a, const PanelPoint &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  const std::int64_t scale = 10 * std::int64_t{panel.cell};
  const auto draw = [&](std::int64_t x1, std::int64_t x2, std::int64_t y) {
    const std::int64_t xStart = (x1 - panel.centreX) * width / scale + width / 2;
    const std::int64_t xEnd = (x2 - panel.centreX) * width / scale + width / 2;
    const std::int64_t row = (y - panel.centreY) * height / scale + height / 2;
    span(static_cast<int>(std::clamp<std::int64_t>(xStart - 1, INT32_MIN, INT32_MAX)),
         static_cast<int>(std::clamp<std::int64_t>(xEnd, INT32_MIN, INT32_MAX)),
         static_cast<int>(std::clamp<std::int64_t>(row, INT32_MIN, INT32_MAX)));
  };
  std::int64_t first = points[0].x, last = points[0].x, y = points[0].y;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].y == y && points[i].x <= last + 1) {
      last = points[i].x;
      continue;
    }
    draw(first, last, y);
    first = last = points[i].x;
    y = points[i].y;
  }
  draw(first, last, y);
}

void drawNothing(int, int, ocrSpanFunc) {}

void drawReferenceGlyph(int width, int height, ocrSpanFunc span) {
  const icrGlyph *glyph = textPanel()->referenceGlyph;
  if (glyph == nullptr || span == nullptr) return;
  const int cell = std::min(static_cast<int>(std::min(width, height) / 20.5), 5);
  for (int j = 0; j < ICR_CELLS; ++j)
    for (int i = 0; i < ICR_CELLS; ++i) {
      if (glyph->cells[j][i] != 255) continue;
      const int x = width / 2 + j * cell - 10 * cell, y = height / 2 + i * cell - 10 * cell;
      for (int k = 0; k < cell; ++k) span(x, x + cell, y + k);
    }
}
