// Measuring a raster line's width at a picked point through the engine.
#include "plugin/commands/picklinewidth.h"

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/input.h"

int PickedLineWidth = 0;

int PickLineWidth() {
  double point[2];
  if (!AskPointWithKeywords(nullptr, nullptr, PromptText(734), point)) {
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  UcsToPixel(point);
  reditPoint record{};
  *REDIT_POINT_SOURCE(&record) = G_POINT{point[0], point[1]};
  const int32_t status = RasterEdit(REDIT_WIDTH, &record);
  // 1 and 20 say that no line is there, not that memory ran out.
  const bool noLine = status == 1 || status == 20;
  if (status != 0 && !noLine) ReportError(status);
  PickedLineWidth = REDIT_POINT_WIDTH(&record);
  if (PickedLineWidth != 0 && !noLine) return 1;
  // No line there: the default width, converted from drawing units.
  const RastLayerState &layer = *RastLayerTable.current;
  const double inches = layer.unitsPerInch > 0 ? layer.lineWidth / layer.unitsPerInch : 0.0;
  PickedLineWidth = static_cast<int>(inches * layer.dpi);
  PromptLine(FormatText(PromptText(739), inches * 25.4).c_str());
  return 1;
}
