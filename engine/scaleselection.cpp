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

// The selection goes back into the current image, which keeps it; if that
// cannot be had, the selection is consumed into it instead.
bool mergeKept() {
  rastImage c = engine.current, s = engine.selection;
  if (rastOrImage(c, s, 0)) return true;
  paintImage(s, engine.foreground);
  rastOrImage(c, s, 1);
  return false;
}

// A window that scales to nothing: the selection, back in the current image,
// is dropped.
int32_t dropSelection(int32_t status) {
  if (!mergeKept()) return REDIT_ST_NO_MEMORY;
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

// The scaled picture is made, and the selection merged back, before anything
// else changes: a failure leaves the images, the first register image and the
// scaled-drawing state as they were.
int32_t scaleSelectionPicture(reditSSelection* record, bool pickCounted) {
  ScaledDrawing& state = engine.scaled;
  ScaledDrawing sd = state;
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
  const auto refuse = [&] {
    state = sd;
    return dropSelection(REDIT_ST_BAD_SCALE);
  };
  if (REDIT_SCALE_SELECTION_FIT(record)) {
    if (ww == 0 || wh == 0) return refuse();
    scale = std::min(columns / ww, rows / wh);
  } else {
    const double sy = REDIT_SCALE_SELECTION_SCANLINE(record);
    const double sx = REDIT_SCALE_SELECTION_PIXEL(record);
    if (sx == 0 || sy == 0) return refuse();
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
  if (!(scaledColumns > 0) || !(scaledRows > 0)) return refuse();
  sd.factor = scale;
  sd.rows = int32_t(rows);
  sd.columns = int32_t(columns);
  rastImage scaled = scaledWindow(pickCounted, *window, columns, rows, scaledColumns, scaledRows);
  if (!scaled) return REDIT_ST_NO_MEMORY;
  if (!rastOrImage(engine.current, engine.selection, 0)) {
    rastFreeImage(scaled);
    return REDIT_ST_NO_MEMORY;
  }
  rastSetImageDPI(scaled, REDIT_SCALE_SELECTION_ROWDPI(record),
                  REDIT_SCALE_SELECTION_COLDPI(record));
  if (engine.register1) rastFreeImage(engine.register1);
  engine.register1 = scaled;
  sd.pending = 1;
  state = sd;
  return REDIT_OK;
}
