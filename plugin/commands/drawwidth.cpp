// The line width of the raster draw commands: offered from the last draw
// command (or the layer state's default), typed, measured from a box or
// picked on a raster line, and kept between commands in drawing units.
#include <algorithm>

#include "plugin/commands/drawcommands.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/prologue.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"

namespace {

constexpr double kMaxPixels = 100.0;
constexpr int kPickOnRaster = 4;

} // namespace

double RememberedLineWidth = 0.0;

int AskRasterLineWidth(double *pixels) {
  const RastLayerState *layer = RastLayerTable.current;
  if (!RasterIsActive(layer)) return 0;
  const double toPixels = layer->dpi / layer->unitsPerInch;
  const double limit = std::max(layer->pixelWidth, layer->pixelHeight);
  for (;;) {
    const double offered = RememberedLineWidth == 0.0 ? layer->lineWidth : RememberedLineWidth;
    double value = offered;
    // A cancelled measure leaves the status as it was: start from cancel.
    SetInputStatus(INPUT_CANCEL);
    const std::string prompt = FormatText(PromptText(735), offered);
    double width;
    if (AskRealOrMeasure(LineWidthKeywordTable, PromptText(732), prompt.c_str(), 0, limit, &value)) {
      width = value * toPixels;
    } else {
      int status = 0;
      LastInputStatus(&status);
      if (status == INPUT_NONE) {
        width = offered * toPixels;
      } else if (status == kPickOnRaster) {
        if (!PickLineWidth()) return 0;
        width = PickedLineWidth;
      } else {
        return 0;
      }
    }
    if (width <= kMaxPixels) {
      *pixels = width;
      return 1;
    }
    PromptLine(PromptText(743));
  }
}

double RememberLineWidth(double pixels) {
  const RastLayerState *layer = RastLayerTable.current;
  RememberedLineWidth = pixels / layer->dpi * layer->unitsPerInch;
  return RememberedLineWidth;
}
