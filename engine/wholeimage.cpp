// Commands on the whole picture: flip, turn, resize, centre, invert and crop,
// and the helper every transform shares for replacing a picture by its
// transformed copy. The commands that give the current image a new picture
// build it, with its journal and working images, beside the old one and give
// the old one up only once all of it exists: a failure leaves every image as
// it was.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "korvane/tpicture.h"

bool memoryRanOutLast() { return rastGetLastError() == RAST_ERR_NOMEM; }

uint64_t storedTileCount(rastImage picture) {
  uint64_t count = 0;
  const uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i)
    if (tileWordIsStored(directory[i])) ++count;
  return count;
}

bool replaceBy(rastImage& image, rastImage result) {
  if (!result) return false;
  if (result != image) rastFreeImage(image);
  image = result;
  return true;
}

namespace {

// A resize hands its picture over when it succeeds: the result takes its place.
bool resizeInPlace(rastImage& image, double rows, double columns) {
  rastImage resized = rastResizeImage(image, rows, columns);
  if (!resized) return false;
  image = resized;
  return true;
}

void clearWorkImages() {
  rastClearImage(engine.selection);
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
}

// The status of a new current image that could not be made.
int32_t reframeFailure() {
  switch (rastGetLastError()) {
    case RAST_ERR_NOMEM:
    case RAST_ERR_FAILED: return REDIT_ST_NO_MEMORY;
    case RAST_ERR_SIZE: return REDIT_ST_SIZE;
    default: return REDIT_ST_FAILED;
  }
}

// A copy of the image of rows x columns with the content moved by (dx, dy),
// in the steps a resize takes: grown first (content at the top-left) when
// either size is larger, then moved, then cut to size. The image is kept.
rastImage reframed(rastImage image, double rows, double columns, double dx, double dy) {
  const double h = rastGetImageHeight(image), w = rastGetImageWidth(image);
  rastImage p = rastCopyImage(image);
  if (!p) return nullptr;
  if ((rows > h || columns > w) && !resizeInPlace(p, std::max(rows, h), std::max(columns, w))) {
    rastFreeImage(p);
    return nullptr;
  }
  // A move in place is all or nothing: a failure leaves the copy whole to free.
  if ((dx != 0 || dy != 0) && !rastTranslateImageData(p, dx, dy, 0)) {
    rastFreeImage(p);
    return nullptr;
  }
  if ((rows < h || columns < w) && !resizeInPlace(p, rows, columns)) {
    rastFreeImage(p);
    return nullptr;
  }
  return p;
}

// The picture becomes the current image, protected with journaling off like
// the one it replaces; with renew the working images are made anew for its
// size, otherwise they are only emptied. Nothing changes when its journal or
// the working images cannot be had (the picture is freed).
int32_t installCurrent(rastImage picture, bool renew) {
  WorkImages work;
  if (!rastUndoProtectImage(picture) || !rastUndoDisableImage(picture) ||
      (renew && !work.make(picture))) {
    rastFreeImage(picture);
    return REDIT_ST_NO_MEMORY;
  }
  rastFreeImage(engine.current);
  engine.current = picture;
  if (renew) {
    work.install();
  } else {
    rastUndoResetImage(engine.selection);
    rastUndoDisableImage(engine.selection);
    clearWorkImages();
  }
  return REDIT_OK;
}

// The picture mirrors act about the edges of whole tiles and may grow the
// picture to them: the content comes back by the padding and the picture to
// its size, so that it is mirrored about its own edges. The image is kept.
rastImage mirrored(rastImage image, int32_t type) {
  const double rows = rastGetImageHeight(image), columns = rastGetImageWidth(image);
  const double size = type == 1 ? rows : columns;
  const double padding = 32 * std::ceil(size / 32) - size;
  rastImage flipped = type == 1 ? rastHorizontalMirrorImage(image, nullptr, 1)
                                : rastVerticalMirrorImage(image, nullptr, 1);
  if (!flipped) return nullptr;
  const double dx = type == 1 ? 0 : -padding, dy = type == 1 ? -padding : 0;
  const bool moved = padding == 0 || rastTranslateImageData(flipped, dx, dy, 0) != nullptr;
  if (moved && rastGetImageHeight(flipped) == rows && rastGetImageWidth(flipped) == columns)
    return flipped;
  if (moved && resizeInPlace(flipped, rows, columns)) return flipped;
  rastFreeImage(flipped);
  return nullptr;
}

}  // namespace

int32_t flipImage(reditFlip* record) {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  const int32_t type = REDIT_FLIP_TYPE(record);
  if (type == 1 || type == 2) {
    rastImage flipped = mirrored(engine.current, type);
    if (!flipped) return REDIT_ST_NO_MEMORY;
    return installCurrent(flipped, false);
  }
  for (rastImage p : {engine.current, engine.selection}) {
    rastUndoResetImage(p);
    rastUndoDisableImage(p);
  }
  clearWorkImages();
  return REDIT_OK;
}

int32_t turnImage(reditTurn* record) {
  const double angle = REDIT_TURN_ANGLE(record);
  if (angle == 0) return REDIT_OK;
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastImage turned = rastRotateImage(engine.current, angle, nullptr, 1);
  if (!turned) return REDIT_ST_NO_MEMORY;
  return installCurrent(turned, true);
}

int32_t resizeImage(reditResize* record) {
  const double W = REDIT_RESIZE_WIDTH(record), H = REDIT_RESIZE_HEIGHT(record);
  if (!(W > 0) || !(H > 0)) return REDIT_ST_BAD_CREATE_SIZE;
  // The working images are made anew: an open selection goes back first.
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  const G_POINT* origin = REDIT_RESIZE_ORIGIN(record);
  rastImage resized = reframed(engine.current, H, W, origin->x, origin->y);
  if (!resized) return reframeFailure();
  return installCurrent(resized, true);
}

int32_t centerImage(reditPoint* record) {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  const G_POINT* p = REDIT_CENTER_POINT(record);
  const double h = rastGetImageHeight(engine.current), w = rastGetImageWidth(engine.current);
  const double hy = std::max(p->y, h - p->y), hx = std::max(p->x, w - p->x);
  const double sx = p->x >= w / 2 ? 0 : 2 * hx - w;
  const double sy = p->y >= h / 2 ? 0 : 2 * hy - h;
  rastImage centred = reframed(engine.current, 2 * hy, 2 * hx, sx, sy);
  if (!centred) return reframeFailure();
  return installCurrent(centred, true);
}

int32_t invertImage() {
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastImage c = engine.current;
  // The journaled inversion takes a new tile for each stored one and a spare:
  // they are taken while the last edit can still be undone, and resetting the
  // journal only gives tiles back, so the inversion then cannot fail.
  if (!ReserveTiles(c, storedTileCount(c) + 1, "invertImage")) return REDIT_ST_NO_MEMORY;
  rastUndoResetImage(c);
  rastUndoResetImage(engine.selection);
  rastUndoEnableImage(c);
  paintImage(c, engine.background);
  rastNotImage(c);
  clearWorkImages();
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
    const bool shown = paintImage(b, engine.background);
    rastClearImage(b);
    setDisplayColors(engine.foreground, engine.foreground);
    if (!shown) {
      // The display never took the change: the picture goes back to what
      // it shows.
      rastUndoToggleImage(c);
      rastUndoResetImage(c);
      return REDIT_ST_NO_MEMORY;
    }
    return REDIT_OK;
  }
  rastClearImage(b);
  redrawAll();
  return REDIT_ST_NO_MEMORY;
}
