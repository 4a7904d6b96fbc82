// Commands on the whole picture: flip, turn, resize, centre, invert and crop,
// and the helpers every transform shares for replacing a picture by its
// transformed copy and for giving up a current image that memory ran out on.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/editcmds.h"
#include "engine/engineops.h"

bool memoryRanOutLast() { return rastGetLastError() == RAST_ERR_NOMEM; }

bool replaceBy(rastImage& image, rastImage result) {
  if (!result) return false;
  if (result != image) rastFreeImage(image);
  image = result;
  return true;
}

int32_t loseCurrentImage() {
  rastFreeImage(engine.current);
  engine.current = nullptr;
  if (reditLayer* layer = engine.layers.current) layer->image = nullptr;
  enterOutOfMemoryMode();
  return REDIT_ST_IMAGE_LOST;
}

namespace {

// The statuses of a failed resize of the current image.
int32_t resizeFailure() {
  if (memoryRanOutLast()) return REDIT_ST_NO_MEMORY;
  return rastGetLastError() == RAST_ERR_SIZE ? REDIT_ST_SIZE : REDIT_ST_FAILED;
}

bool resizeCurrent(double rows, double columns) {
  rastImage resized = rastResizeImage(engine.current, rows, columns);
  if (!resized) return false;
  engine.current = resized;
  return true;
}

int32_t translateCurrent(double dx, double dy) {
  if (replaceBy(engine.current, rastTranslateImageData(engine.current, dx, dy, 1)))
    return REDIT_OK;
  if (memoryRanOutLast()) return loseCurrentImage();
  return rastGetLastError() == RAST_ERR_FAILED ? REDIT_ST_NO_MEMORY : REDIT_ST_FAILED;
}

int32_t renewWorkImages() { return allocWorkImages() ? REDIT_OK : enterOutOfMemoryMode(); }

void clearWorkImages() {
  rastClearImage(engine.selection);
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
}

// The picture mirrors act about the edges of whole tiles and may grow the
// picture to them: the content comes back by the padding and the picture to
// its size, so that it is mirrored about its own edges.
rastImage mirrored(rastImage image, int32_t type) {
  const double rows = rastGetImageHeight(image), columns = rastGetImageWidth(image);
  const double size = type == 1 ? rows : columns;
  const double padding = 32 * std::ceil(size / 32) - size;
  rastImage flipped = type == 1 ? rastHorizontalMirrorImage(image, nullptr, 1)
                                : rastVerticalMirrorImage(image, nullptr, 1);
  if (!flipped) return nullptr;
  const double dx = type == 1 ? 0 : -padding, dy = type == 1 ? -padding : 0;
  const bool moved =
      padding == 0 || replaceBy(flipped, rastTranslateImageData(flipped, dx, dy, 1));
  if (moved && rastGetImageHeight(flipped) == rows && rastGetImageWidth(flipped) == columns)
    return flipped;
  rastImage sized = moved ? rastResizeImage(flipped, rows, columns) : nullptr;
  if (!sized) rastFreeImage(flipped);
  return sized;
}

}  // namespace

int32_t flipImage(reditFlip* record) {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastImage& c = engine.current;
  rastUndoResetImage(c);
  rastUndoDisableImage(c);
  rastUndoResetImage(engine.selection);
  rastUndoDisableImage(engine.selection);
  // The working images are blank now: only the current image has anything to mirror.
  clearWorkImages();
  const int32_t type = REDIT_FLIP_TYPE(record);
  if (type != 1 && type != 2) return REDIT_OK;
  if (replaceBy(c, mirrored(c, type))) return REDIT_OK;
  return memoryRanOutLast() ? loseCurrentImage() : REDIT_ST_NO_MEMORY;
}

int32_t turnImage(reditTurn* record) {
  const double angle = REDIT_TURN_ANGLE(record);
  if (angle == 0) return REDIT_OK;
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastImage& c = engine.current;
  for (rastImage p : {c, engine.selection}) {
    rastUndoResetImage(p);
    rastUndoAbandonImage(p);
  }
  clearWorkImages();
  if (!replaceBy(c, rastRotateImage(c, angle, nullptr, 1)))
    return memoryRanOutLast() ? loseCurrentImage() : REDIT_ST_NO_MEMORY;
  if (!rastUndoProtectImage(c) || !rastUndoDisableImage(c)) return enterOutOfMemoryMode();
  return renewWorkImages();
}

int32_t resizeImage(reditResize* record) {
  const double W = REDIT_RESIZE_WIDTH(record), H = REDIT_RESIZE_HEIGHT(record);
  if (!(W > 0) || !(H > 0)) return REDIT_ST_BAD_CREATE_SIZE;
  // The working images are made anew: an open selection goes back first.
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastImage& c = engine.current;
  rastUndoDisableImage(c);
  const double h = rastGetImageHeight(c), w = rastGetImageWidth(c);
  if ((H > h || W > w) && !resizeCurrent(std::max(H, h), std::max(W, w)))
    return resizeFailure();
  const G_POINT* origin = REDIT_RESIZE_ORIGIN(record);
  if (origin->x != 0 || origin->y != 0) {
    const int32_t status = translateCurrent(origin->x, origin->y);
    if (status != REDIT_OK) return status;
  }
  freeWorkImages();
  if ((H < h || W < w) && !resizeCurrent(H, W)) return enterOutOfMemoryMode();
  return renewWorkImages();
}

int32_t centerImage(reditPoint* record) {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  const G_POINT* p = REDIT_CENTER_POINT(record);
  rastImage& c = engine.current;
  const double h = rastGetImageHeight(c), w = rastGetImageWidth(c);
  const double hy = std::max(p->y, h - p->y), hx = std::max(p->x, w - p->x);
  rastUndoDisableImage(c);
  if (!resizeCurrent(2 * hy, 2 * hx)) return resizeFailure();
  const double sx = p->x >= w / 2 ? 0 : 2 * hx - w;
  const double sy = p->y >= h / 2 ? 0 : 2 * hy - h;
  if (sx != 0 || sy != 0) {
    const int32_t status = translateCurrent(sx, sy);
    if (status != REDIT_OK) return status;
  }
  return renewWorkImages();
}

int32_t invertImage() {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastImage c = engine.current;
  rastUndoResetImage(c);
  rastUndoResetImage(engine.selection);
  rastUndoEnableImage(c);
  paintImage(c, engine.background);
  clearWorkImages();
  rastNotImage(c);
  paintImage(c, engine.foreground);
  return REDIT_OK;
}

int32_t cropImage(reditCrop* record) {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  G_EXTENTS* window = REDIT_CROP_WINDOW(record);
  rastImage c = engine.current, b = engine.register2;
  clipExtentsToImage(window, c);
  rastUndoResetImage(engine.selection);
  rastUndoDisableImage(engine.selection);
  clearWorkImages();
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  rastSetGCColor(&engine.gc, 1);
  if (!rastDrawFilledRectangle(b, window, &engine.gc)) {
    rastClearImage(b);
    return REDIT_ST_NO_MEMORY;
  }
  rastAndImage(c, b, 1);
  if (rastUndoInquireImage(c, b)) {
    paintImage(b, engine.background);
    rastClearImage(b);
    setDisplayColors(engine.foreground, engine.foreground);
    return REDIT_OK;
  }
  rastClearImage(b);
  redrawAll();
  return REDIT_ST_NO_MEMORY;
}
