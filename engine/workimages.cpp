// The current image and its working images (selection and register images):
// made, freed and closed together; windows clipped to a picture; pictures
// placed into the frame of another.
#include <cstdlib>
#include <utility>

#include "engine/engineops.h"

namespace {

// Nulling the handle along with the free makes a second call do nothing, so closing with no image
// open is harmless.
void freeImage(rastImage& image) {
  if (image) rastFreeImage(image);
  image = nullptr;
}

void clampInto(double& v, double last) {
  // The lower bound is applied last, so 0 wins even when last is negative.
  if (v >= last) v = last;
  if (v < 0) v = 0;
}

// Shifts the picture by delta along one axis and gives it the new size, in the
// order that keeps what the result holds; null (the picture freed) on failure.
rastImage moveAndResize(rastImage p, double dx, double dy, double rows, double columns) {
  // A resize keeps the content at the top-left, so a shift up or left must come before the cut:
  // with 300 rows, dy -100 and 200 wanted, cutting first would lose rows 200 to 299. A shift down
  // or right needs the room made first.
  const bool moveFirst = dx < 0 || dy < 0;
  if (moveFirst) {
    if (!rastTranslateImageData(p, dx, dy, 0)) {
      rastFreeImage(p);
      return nullptr;
    }
  }
  rastImage resized = rastResizeImage(p, rows, columns);
  if (!resized) {
    // Only a failed resize leaves p to be freed here; a successful one has taken it over.
    rastFreeImage(p);
    return nullptr;
  }
  if (!moveFirst && !rastTranslateImageData(resized, dx, dy, 0)) {
    rastFreeImage(resized);
    return nullptr;
  }
  return resized;
}

}  // namespace

// Limits are inclusive pixel positions, and a window wholly outside shrinks to the nearest edge
// instead of becoming empty: at width 100, xmin 150 and xmax 120 are swapped, then both become 99.
int32_t clipExtentsToImage(G_EXTENTS* e, rastImage image) {
  if (e->xmin > e->xmax) std::swap(e->xmin, e->xmax);
  if (e->ymin > e->ymax) std::swap(e->ymin, e->ymax);
  const double lastX = rastGetImageWidth(image) - 1, lastY = rastGetImageHeight(image) - 1;
  clampInto(e->xmin, lastX);
  clampInto(e->xmax, lastX);
  clampInto(e->ymin, lastY);
  clampInto(e->ymax, lastY);
  return 1;
}

// Consumes the picture, even on failure, and puts its bottom-left corner at the point; the
// reference only lends its size. Each axis gets its own step because the two shifts may need
// opposite orders.
rastImage placeImageAt(rastImage picture, rastImage reference, const G_POINT* point) {
  const double dy = G_YPOINT(point) - rastGetImageHeight(picture);
  const double rows = rastGetImageHeight(reference);
  rastImage p = moveAndResize(picture, 0, dy, rows, rastGetImageWidth(picture));
  if (!p) return nullptr;
  return moveAndResize(p, G_XPOINT(point), 0, rows, rastGetImageWidth(reference));
}

void freeWorkImages() {
  freeImage(engine.selection);
  freeImage(engine.register1);
  freeImage(engine.register2);
}

// After a 0 return, the images already made stay in the engine until freeWorkImages runs.
int32_t allocWorkImages() {
  freeWorkImages();
  engine.register1 = rastAllocRegisterImage(engine.current);
  if (!engine.register1) return 0;
  engine.register2 = rastAllocRegisterImage(engine.current);
  if (!engine.register2) return 0;
  engine.selection = rastAllocRegisterImage(engine.current);
  if (!engine.selection) return 0;
  return rastUndoProtectImage(engine.selection) && rastUndoDisableImage(engine.selection);
}

WorkImages::~WorkImages() {
  freeImage(register1);
  freeImage(register2);
  freeImage(selection);
}

// Each allocation is tried only if the one before succeeded. The engine is untouched, and the
// destructor frees a partial set.
bool WorkImages::make(rastImage model) {
  register1 = rastAllocRegisterImage(model);
  register2 = register1 ? rastAllocRegisterImage(model) : nullptr;
  selection = register2 ? rastAllocRegisterImage(model) : nullptr;
  return selection && rastUndoProtectImage(selection) && rastUndoDisableImage(selection);
}

// Call only after make has succeeded. The exchange leaves the members null, so the destructor
// cannot free what the engine now owns.
void WorkImages::install() {
  freeWorkImages();
  engine.register1 = std::exchange(register1, nullptr);
  engine.register2 = std::exchange(register2, nullptr);
  engine.selection = std::exchange(selection, nullptr);
}

void closeCurrentImage() {
  freeWorkImages();
  freeImage(engine.current);
  std::free(engine.userData);
  engine.userData = nullptr;
  if (reditLayer* layer = engine.layers.current) {
    layer->image = nullptr;
    layer->userData = nullptr;
  }
  engine.loadedFormat = 0;
}
