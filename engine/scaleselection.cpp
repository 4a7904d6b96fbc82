// The scaled picture of a window of the selection, prepared in the first
// register image for the drawing commands and written out by the save of the
// scaled selection; the scaled-drawing state records how to map onto it.
#include <algorithm>
#include <cmath>

#include "engine/editcmds.h"
#include "engine/engineops.h"

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kThreeQuarterTurns = 4.71238898038469;

int32_t dropSelection(int32_t status) {
  paintImage(engine.selection, engine.foreground);
  rastClearImage(engine.selection);
  return status;
}

rastImage scaledWindow(bool pickCounted, const G_EXTENTS& window, double columns, double rows,
                       double scaledColumns, double scaledRows) {
  if (!pickCounted) return rastAllocImage(rows, columns);
  rastImage scaled = rastScaleImageWindow(engine.selection, scaledColumns, scaledRows, &window);
  if (!scaled) return nullptr;
  rastImage sized = rastResizeImage(scaled, rows, columns);
  if (!sized) rastFreeImage(scaled);
  return sized;
}

}  // namespace

int32_t scaleSelectionPicture(reditSSelection* record, bool pickCounted) {
  rastImage c = engine.current, s = engine.selection;
  ScaledDrawing& sd = engine.scaled;
  if (!rastOrImage(c, s, 0)) {
    paintImage(s, engine.foreground);
    rastOrImage(c, s, 1);
    return REDIT_ST_NO_MEMORY;
  }
  G_EXTENTS* window = REDIT_SCALE_SELECTION_WINDOW(record);
  const double angle = REDIT_SCALE_SELECTION_ANGLE(record);
  sd.angle = angle;
  sd.window = *window;
  sd.quarterTurn = angle == kQuarterTurn || angle == kThreeQuarterTurns;
  const double nrows = double(uint32_t(REDIT_SCALE_SELECTION_NROWS(record)));
  const double ncols = double(uint32_t(REDIT_SCALE_SELECTION_NCOLS(record)));
  double rows = sd.quarterTurn ? ncols : nrows, columns = sd.quarterTurn ? nrows : ncols;
  double ww = window->xmax - window->xmin, wh = window->ymax - window->ymin;
  double scale;
  if (REDIT_SCALE_SELECTION_FIT(record)) {
    if (ww == 0 || wh == 0) return dropSelection(REDIT_ST_BAD_SCALE);
    scale = std::min(columns / ww, rows / wh);
  } else {
    const double sy = REDIT_SCALE_SELECTION_SCANLINE(record);
    const double sx = REDIT_SCALE_SELECTION_PIXEL(record);
    if (sx == 0 || sy == 0) return dropSelection(REDIT_ST_BAD_SCALE);
    if (columns < ww * sx) {
      ww = columns / sx;
      window->xmax = window->xmin + ww;
    } else if (columns > ww * sx) {
      columns = ww * sx;
    }
    if (rows < wh * sy) {
      wh = rows / sy;
      window->ymin = window->ymax - wh;
    } else if (rows > wh * sy) {
      rows = wh * sy;
    }
    sd.window = *window;
    scale = std::min(sy, sx);
  }
  const double scaledColumns = std::min(columns, ww * scale);
  const double scaledRows = std::min(rows, wh * scale);
  if (!(scaledColumns > 0) || !(scaledRows > 0)) return dropSelection(REDIT_ST_BAD_SCALE);
  sd.factor = scale;
  sd.rows = int32_t(rows);
  sd.columns = int32_t(columns);
  if (engine.register1) rastFreeImage(engine.register1);
  engine.register1 = nullptr;
  rastImage scaled = scaledWindow(pickCounted, *window, columns, rows, scaledColumns, scaledRows);
  if (!scaled) {
    sd.pending = 0;
    dropSelection(REDIT_OK);
    engine.register1 = rastAllocRegisterImage(c);
    return engine.register1 ? REDIT_ST_NO_MEMORY : enterOutOfMemoryMode();
  }
  rastSetImageDPI(scaled, REDIT_SCALE_SELECTION_ROWDPI(record),
                  REDIT_SCALE_SELECTION_COLDPI(record));
  engine.register1 = scaled;
  sd.pending = 1;
  return REDIT_OK;
}
