// One row of a tolerance frame (its height from its tallest symbol, its
// cells, the box round them) and the dimension-style overrides a tolerance
// carries in its extended data.
#include <cmath>
#include <cstring>

#include "host/app/facade.h"
#include "plugin/commands/entitylists.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/tolerancewriter.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

// Measures one tolerance row, moves the origin down, burns the row's text and then the sides of
// its box; a separate reader supplies overrides for text height, gap and text style. The height
// comes from TallestToleranceSymbol before anything is drawn, because symbols and text are centred
// in it. The moved origin carries over to the next row, so rows must be written in order.
constexpr int kOverrideMarker = 767, kNoMemory = 454, kRowNotLaidOut = 776;
constexpr double kDefaultHeight = 0.18;

// The next node when it has the code, else null.
const resbuf *followedBy(const resbuf *rb, int code) {
  return rb->rbnext != nullptr && rb->rbnext->restype == code ? rb->rbnext : nullptr;
}

} // namespace

int ReadDimStyleOverrides(const long *entity, double *textHeight, double *gap, long textStyle[2]) {
  RbList apps(acutBuildList(host::RTSTR, "*", 0));
  if (!apps) {
    PrintText(PromptText(kNoMemory), "*");
    return 0;
  }
  RbList list(acdbEntGetX(entity, apps.get()));
  if (!list) return 0;
  const char *marker = PromptText(kOverrideMarker);
  const resbuf *rb = list.get();
  while (rb != nullptr && rb->restype != -3) rb = rb->rbnext;
  while (rb != nullptr && !(rb->restype == 1000 && rb->resval.rstring && std::strcmp(rb->resval.rstring, marker) == 0))
    rb = rb->rbnext;
  // Overrides are read as pairs, a 1070 node holding a code and then its value: 1070/140 followed
  // by 1040/0.25 sets the text height to 0.25. A code whose next node has another type changes
  // nothing.
  for (; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype != 1070) continue;
    const int code = rb->resval.rint;
    if (const resbuf *value = followedBy(rb, 1040); value != nullptr && (code == 140 || code == 147)) {
      *(code == 140 ? textHeight : gap) = value->resval.rreal;
      rb = value;
    } else if (const resbuf *handle = followedBy(rb, 1005); handle != nullptr && code == 340) {
      // A handle that finds no entity clears both halves, so no earlier style is kept.
      if (handle->resval.rstring == nullptr || acdbHandEnt(handle->resval.rstring, textStyle) != host::RTNORM)
        textStyle[0] = textStyle[1] = 0;
      rb = handle;
    }
  }
  return 1;
}

int WriteToleranceRow(int row, const char *rowText, double gap, double textHeight, double styleTextHeight,
                      long textStyle[2], const char *dimensionStyle, const DashPattern *framePattern,
                      const DashPattern *textPattern, double origin[2], int width, const TransformLink *link) {
  double factor = 0;
  if (TallestToleranceSymbol(rowText, &factor) == 0) {
    PrintText("\n");
    PrintText(PromptText(kRowNotLaidOut), rowText ? rowText : "");
    return 2;
  }
  // Symbols are drawn for the style's text height: a height that is no
  // length scales them as for the default one.
  const double styleHeight = std::isfinite(styleTextHeight) && styleTextHeight > 0 ? styleTextHeight
                                                                                   : UnitFactor(kDefaultHeight);
  const double scale = textHeight / styleHeight;
  // With a symbol factor of 0.18, scale 2 and gap 0.09 the row is 0.36 + 0.18 = 0.54 high; a row
  // without symbols uses the text height.
  const double height = (factor > 0 ? factor * scale : textHeight) + 2 * gap;
  // Row 1 ends up centred on the incoming origin (0.54 high, down 0.27). A later row drops by its
  // own height, so its top meets the bottom of the row above even when their heights differ.
  origin[1] -= row == 1 ? height / 2 : height;
  double end[2];
  if (WriteToleranceText(row, rowText, scale, gap, textHeight, origin, end, height, textStyle, dimensionStyle,
                         textPattern, width, link) == 0)
    return 2;
  const double endTop[2] = {end[0], end[1] + height}, originTop[2] = {origin[0], origin[1] + height};
  if (DashLinePoints(framePattern, end, endTop, width, link) == 2 ||
      DashLinePoints(framePattern, origin, end, width, link) == 2 ||
      DashLinePoints(framePattern, endTop, originTop, width, link) == 2 ||
      DashLinePoints(framePattern, origin, originTop, width, link) == 2)
    return 2;
  return 0;
}
