// Raster line widths: the width measured where the user picks a raster line
// (the layer's default width when nothing is found there), and the pen of the
// current raster whose width is nearest a converted width.
#include <cmath>
#include <cstdlib>

#include "engine/rasteredit.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/input.h"

namespace {

constexpr int kTextPickLine = 734;
constexpr int kTextDefaultWidth = 739;

const RastLayerState &state() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

} // namespace

int PickLineWidth() {
  double point[2] = {0, 0};
  if (!AskPointWithKeywords(nullptr, nullptr, PromptText(kTextPickLine), point)) {
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  UcsToPixel(point);
  reditPoint r{};
  *REDIT_POINT_SOURCE(&r) = G_POINT{point[0], point[1]};
  const int32_t status = RasterEdit(REDIT_WIDTH, &r);
  // 1 and 20 say that no line is there, not that the engine failed:
  // reporting 1 would mark the raster failed.
  const bool noLine = status == 1 || status == 20;
  if (status != 0 && !noLine) ReportError(status);
  PickedLineWidth = REDIT_POINT_WIDTH(&r);
  if (PickedLineWidth != 0 && !noLine) return 1;
  const RastLayerState &s = state();
  // lineWidth is in drawing units: the active image gives its pixels.
  PickedLineWidth = static_cast<int>(UcsLengthToPixel(s.lineWidth));
  PromptLine(FormatText(PromptText(kTextDefaultWidth), s.lineWidth * s.unitsPerInch * 25.4).c_str());
  return 1;
}

int NearestPenIndex(int width) {
  const RastLayerState &s = state();
  const double perInch = s.units == 2 ? s.unitsPerInch / 25.4 : s.unitsPerInch;
  int best = 0;
  long long nearest = 2147483647LL;
  for (int i = 0; i < kPenCount; ++i) {
    const double w = s.penTable[i].width * s.dpi * 1024.0 / perInch;
    const double d = std::fabs(std::trunc(w - width));
    if (!(d < 9e18)) continue;
    if (static_cast<long long>(d) < nearest) {
      nearest = static_cast<long long>(d);
      best = i;
    }
  }
  return best;
}
