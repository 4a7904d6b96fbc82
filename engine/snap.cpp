// The snap command: a small picture gathered around the pick from the visible
// layers (the current layer's selection first, then every layer's picture),
// handed to the raster snap; the answer is the snap point's offset from the
// pick in snap-picture pixels. No picture of the engine is changed.
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "r2vtool/rastsnap.h"

namespace {

constexpr double kMaxAperture = 1000;
constexpr double kMaxIndex = 1e15;  // beyond it a window lies off every picture

struct FreeImage {
  void operator()(TPicture* p) const { rastFreeImage(p); }
};
using ImageHolder = std::unique_ptr<TPicture, FreeImage>;

rastImage imageOf(const reditLayer* layer) {
  return layer == engine.layers.current ? engine.current : layer->image;
}

// ORs the layer's window around the pick into the snap picture; a layer that
// cannot give one is passed over.
void gather(const reditLayer* layer, rastImage picture, const reditSnap* r, double d,
            rastImage snap) {
  if (layer == nullptr || !layer->visible || picture == nullptr) return;
  const double h = std::trunc(d);
  // The canvas values are read unsigned; a canvas of no rows or columns maps
  // nothing.
  const double columns = uint32_t(layer->canvasColumns), rows = uint32_t(layer->canvasRows);
  if (h == 0 || columns == 0 || rows == 0) return;
  const G_EXTENTS& v = layer->viewport;
  const G_POINT* p = REDIT_SNAP_SOURCE(r);
  const double mx =
      (p->x - uint32_t(layer->canvasOffsX)) * (v.xmax - v.xmin) / columns + v.xmin;
  const double my = (p->y - REDIT_SNAP_TOLERANCE(r) - uint32_t(layer->canvasOffsY)) *
                        (v.ymax - v.ymin) / rows +
                    v.ymin;
  if (!(std::fabs(mx) < kMaxIndex && std::fabs(my) < kMaxIndex)) return;
  const double ix = std::trunc(mx), iy = std::trunc(my);
  const double W = std::trunc(rastGetImageWidth(picture));
  const double H = std::trunc(rastGetImageHeight(picture));
  if (ix + h <= 0 || ix - h > W || iy + h <= 0 || iy - h > H) return;
  const G_EXTENTS window{std::fmax(ix - h, 0), std::fmax(iy - h, 0), std::fmin(ix + h, W),
                         std::fmin(iy + h, H)};
  const double clippedWidth = window.xmax - window.xmin;
  const double clippedHeight = window.ymax - window.ymin;
  if (clippedWidth <= 0 || clippedHeight <= 0) return;

  const double sx = rastGetImageWidth(snap) / (2 * h), sy = rastGetImageHeight(snap) / (2 * h);
  rastImage copy = rastScaleImageWindow(picture, sx * clippedWidth, sy * clippedHeight, &window);
  if (copy == nullptr) return;
  rastSetImageDPI(copy, rastGetImageRowDPI(snap), rastGetImageColumnDPI(snap));
  if (clippedWidth != 2 * h || clippedHeight != 2 * h) {
    // The clipped part lands where it lies in the whole window.
    const G_POINT bottomLeft{std::floor(sx * (window.xmin - (ix - h)) + 0.5),
                             std::floor(sy * (window.ymin - (iy - h)) + 0.5) +
                                 rastGetImageHeight(copy)};
    copy = placeImageAt(copy, snap, &bottomLeft);
    if (copy == nullptr) return;
  }
  ImageHolder held(copy);
  rastOrImage(snap, copy, 0);
}

}  // namespace

int32_t snapPoint(reditSnap* r) {
  const int32_t mode = REDIT_SNAP_MODE(r) & 0xF;
  const double aperture = REDIT_SNAP_APERTURE(r);
  if (!(aperture >= 0 && aperture <= kMaxAperture)) return REDIT_ST_NOTHING;
  const double d = aperture + 20;
  ImageHolder snap(rastAllocImage(2 * d, 2 * d));
  if (!snap) return REDIT_ST_NOTHING;
  if (engine.current != nullptr)
    rastSetImageDPI(snap.get(), rastGetImageRowDPI(engine.current),
                    rastGetImageColumnDPI(engine.current));
  else
    rastSetImageDPI(snap.get(), engine.defaultRowDPI, engine.defaultColumnDPI);

  const LayerTable& layers = engine.layers;
  gather(layers.current, engine.selection, r, d, snap.get());
  for (int32_t i = 0; i < layers.count; ++i) {
    const reditLayer* layer = findLayer(i);
    if (layer != nullptr) gather(layer, imageOf(layer), r, d, snap.get());
  }

  const G_POINT centre{rastGetImageWidth(snap.get()) / 2, rastGetImageHeight(snap.get()) / 2};
  G_POINT found = *REDIT_SNAP_RESULT(r);
  int type = 0;
  const int searched = r2vRasterSnap(snap.get(), &centre, aperture, mode, &found, &type);
  snap.reset();
  if (!searched) return REDIT_ST_NOTHING;
  if (type != 1 && type != 2 && type != 4 && type != 8) return REDIT_ST_NOTHING;
  REDIT_SNAP_RESULT(r)->x = found.x - centre.x;
  REDIT_SNAP_RESULT(r)->y = found.y - centre.y;
  REDIT_SNAP_TYPE(r) = uint32_t(type);
  return REDIT_OK;
}
