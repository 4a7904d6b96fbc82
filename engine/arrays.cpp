// Rectangular and polar arrays of the selection: copies built in the first
// register image and committed like any transformed selection. Counts are
// bounded by what can still land in the picture, so a huge count ends at once.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/editcmds.h"
#include "engine/engineops.h"

namespace {

// A turned copy per step adds nothing new after a few thousand items.
constexpr int32_t kMaxPolarItems = 3600;

// Moves the item in steps of (dx, dy), OR-ing each step into the target, until
// count copies are in or the item has left the picture (or stands still).
bool repeat(OwnedImage& item, rastImage target, int32_t count, double dx, double dy) {
  const bool still = std::trunc(dx) == 0 && std::trunc(dy) == 0;
  for (int32_t i = 1; i < count && !still; ++i) {
    rastImage moved = rastTranslateImageData(item.get(), dx, dy, 1);
    if (!moved) return false;
    item.reset(moved);
    if (rastImageIsAllWhite(moved)) break;
    if (!rastOrImage(target, moved, 0)) return false;
  }
  return true;
}

bool buildRect(OwnedImage item, rastImage target, const reditRectArray* r) {
  const int32_t columns = REDIT_RECT_ARRAY_NCOLS(r), rows = REDIT_RECT_ARRAY_NROWS(r);
  if (!rastOrImage(target, item.get(), 0)) return false;
  if (!repeat(item, target, rows, 0, REDIT_RECT_ARRAY_YTRAN(r))) return false;
  if (!rastClearImage(item.get()) || !rastOrImage(item.get(), target, 0)) return false;
  return repeat(item, target, columns, REDIT_RECT_ARRAY_XTRAN(r), 0);
}

bool buildPolar(OwnedImage item, rastImage target, const reditPolarArray* r) {
  const int32_t n = std::min(REDIT_POLAR_ARRAY_NITEMS(r), kMaxPolarItems);
  const G_POINT* base = REDIT_POLAR_ARRAY_BASE_POINT(r);
  const G_POINT* data = REDIT_POLAR_ARRAY_DATA_POINT(r);
  const double step = REDIT_POLAR_ARRAY_ANGLE(r);
  const bool rotate = REDIT_POLAR_ARRAY_ROTATE(r) != 0;
  double u = 0, v = 0, radius = 0, t = 0;
  if (!rotate) {
    u = base->x - data->x;
    v = base->y - data->y;
    radius = std::hypot(u, v);
    t = std::atan2(-v, u);
  }
  if (!rastOrImage(target, item.get(), 0)) return false;
  for (int32_t i = 1; i < n; ++i) {
    const double a = t + i * step;
    // Rounded: the offsets of a quarter turn are whole numbers give or take
    // the last bit, which truncation would turn into a pixel off the circle.
    OwnedImage copy(rotate ? rastRotateImageData(item.get(), base, i * step, 1)
                      : rastTranslateImageData(item.get(), std::round(u - radius * std::cos(a)),
                                               std::round(v + radius * std::sin(a)), 1));
    if (!copy || !rastOrImage(target, copy.get(), 1)) return false;
  }
  return true;
}

}  // namespace

int32_t arraySelection(int32_t code, void* record) {
  rastImage c = engine.current, s = engine.selection;
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  rastUndoDisableImage(c);
  rastUndoDisableImage(s);
  paintImage(s, engine.foreground);
  const bool whole = rastImageIsAllWhite(c) != 0;
  engine.sel.wholeImage = whole;
  if (!whole) {
    if (!rastOrImage(c, s, 0)) {
      rastOrImage(c, s, 1);
      return REDIT_ST_NO_MEMORY;
    }
    rastUndoEnableImage(c);
    if (!rastImageAndImage(engine.register2, s, c)) return REDIT_ST_NO_MEMORY;
    rastPackWhiteImage(engine.register2);
  }
  OwnedImage item(rastAllocRegisterImage(engine.register1));
  if (!item || !rastOrImage(item.get(), s, 0)) {
    if (whole) {
      exchangeCurrentAndSelection();
    } else {
      rastClearImage(s);
      rastClearImage(engine.register2);
    }
    return REDIT_ST_NO_MEMORY;
  }
  const bool built =
      code == REDIT_RECT_ARRAY
          ? buildRect(std::move(item), engine.register1, static_cast<const reditRectArray*>(record))
          : buildPolar(std::move(item), engine.register1,
                       static_cast<const reditPolarArray*>(record));
  if (!built) {
    rastClearImage(engine.register1);
    if (whole) {
      exchangeCurrentAndSelection();
    } else {
      rastClearImage(engine.selection);
      rastClearImage(engine.register2);
    }
    return REDIT_ST_NO_MEMORY;
  }
  if (!whole) return commitTransformed(false);
  exchangeCurrentAndSelection();
  rastImage current = engine.current;
  rastUndoResetImage(current);
  rastUndoEnableImage(current);
  rastClearImage(current);
  rastOrImage(current, engine.register1, 1);
  paintImage(current, engine.foreground);
  return REDIT_OK;
}
