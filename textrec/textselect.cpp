// Text picked out of a window or out of a corridor along a line: the region's
// ink leaves the current image, objects of character size become candidates,
// long lines, arcs and circles found by the vectorizer go back, big blobs join
// the candidates and what the region's outline crosses goes back; the
// candidates end in the selection image. On failure every pixel of the
// region is back in the current image.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/engineops.h"
#include "r2vtool/r2vtool.h"
#include "textrec/textengine.h"

namespace {

// One vector of the vectorizer, in pixels: kind 1 line, 2 arc, 3 circle.
struct TextVector {
  int kind;
  double v[8];
};

// The list the collector fills while one vectorization runs; the vectorizer's
// callback carries no context of its own.
std::vector<TextVector>* collecting = nullptr;
bool collectorFailed = false;

void TextVectorCollector(int kind, int* data, vrRecord*) {
  const int base = kind & 15;
  if (base < 1 || base > 3 || !collecting) return;
  TextVector t{base, {}};
  for (int i = 0; i < 8; ++i) t.v[i] = data[i] / 1024.0;
  try {
    collecting->push_back(t);
  } catch (const std::bad_alloc&) {
    collectorFailed = true;
  }
}

struct Scratch {
  rastImage image = nullptr;
  explicit Scratch(rastImage model) : image(rastAllocRegisterImage(model)) {}
  ~Scratch() {
    if (image) rastFreeImage(image);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

struct Region {
  G_EXTENTS window;
  G_POINT outline[5];
  G_PGON polygon() {
    G_PGON p{};
    p.vertcnt = 5;
    p.closed = 1;
    p.vertlst = outline;
    return p;
  }
};

// A selection that found nothing answers 0 and leaves the last error clear.
bool selectionRan(int32_t result) { return result != 0 || rastLastError == 0; }

int32_t failureStatus() { return rastIsLastError(RAST_ERR_NOMEM) ? 27 : 7; }

// Puts the pictures' pixels back into the current image (and out of the
// selection image), leaving the two registers clear.
void putBack(rastImage current, rastImage w, rastImage g, rastImage a, rastImage selection) {
  for (rastImage p : {w, g, a}) {
    if (!p) continue;
    if (selection) rastAndNotImage(selection, p, 0);
    rastOrImage(current, p, 0);
  }
  rastClearImage(w);
  rastClearImage(g);
}

// Whether a vector is long geometry, and its pixels selected from W into b
// when it is. 1 taken, 0 not long or nothing matched, -1 failed.
int32_t selectLong(const TextVector& t, double max, rastGC gc, rastImage w, rastImage b) {
  const double* v = t.v;
  rastLastError = 0;
  rastClearImage(b);
  double width = 0;
  int32_t selected = 0;
  if (t.kind == 1) {
    const double length = std::hypot(v[2] - v[0], v[3] - v[1]);
    if (!(length > max && length >= 5)) return 0;
    G_LINE line{v[0], v[1], v[2], v[3]}, fitted{};
    selected = rastSelectLine(w, b, &line, 0, 0, 0, &fitted, &width);
    width *= 1.2;
  } else if (t.kind == 2) {
    const double cx = v[0], cy = v[1], r = v[2], sx = v[3], sy = v[4], ex = v[5], ey = v[6];
    double sweep = std::atan2(ex - cx, ey - cy) - std::atan2(sx - cx, sy - cy);
    if (sweep < 0) sweep += 2 * std::numbers::pi;
    const double length = r * sweep;
    if (!(length >= max * std::numbers::pi && length >= 5)) return 0;
    G_ARC arc{cx, cy, r, std::atan2(cy - sy, sx - cx), std::atan2(cy - ey, ex - cx)}, fitted{};
    selected = rastSelectArc(w, b, &arc, 0, 0, 0, &fitted, &width);
  } else {
    const double length = 2 * std::numbers::pi * v[2];
    if (!(length >= max * std::numbers::pi && length >= 5)) return 0;
    G_CIRC circle{v[0], v[1], v[2]}, fitted{};
    selected = rastSelectCircle(w, b, &circle, 1, 1, &fitted, &width);
  }
  if (!selected) return rastLastError != 0 ? -1 : 0;
  rastSetGCLineWidth(gc, width);
  return 1;
}

int32_t textSelectCore(Region& region, uint32_t min, uint32_t max, rastGC gc, rastImage current,
                       rastImage w, rastImage g, rastImage selection) {
  rastSetGCColor(gc, 1);
  rastPackWhiteImage(w);
  Scratch sa(w), sb(w);
  rastImage a = sa.image, b = sb.image;
  if (!a || !b) {
    putBack(current, w, g, nullptr, nullptr);
    return failureStatus();
  }
  // Character candidates: objects of character size.
  rastLastError = 0;
  if (!selectionRan(rastSelectWindowObjects(w, a, &region.window, 1, min, max, 0)) ||
      !rastAndNotImage(w, a, 0)) {
    putBack(current, w, g, a, nullptr);
    return failureStatus();
  }
  // Long geometry goes back to the image and stays out of the candidates.
  std::vector<TextVector> vectors;
  collecting = &vectors;
  collectorFailed = false;
  const int vectorized = r2vCadImage(w, 0, 1, 0, 1, 1, 0, TextVectorCollector, nullptr, 0, 0, 0, 0);
  collecting = nullptr;
  // Without the long geometry known, lines would be taken for text.
  if ((vectorized != R2V_DONE && vectorized != R2V_NO_RESULT) || collectorFailed) {
    const bool noMemory = vectorized == R2V_NO_MEMORY || collectorFailed;
    if (noMemory) rastLastError = RAST_ERR_NOMEM;
    putBack(current, w, g, a, nullptr);
    return noMemory ? 27 : failureStatus();
  }
  while (!vectors.empty()) {
    const TextVector t = vectors.back();
    vectors.pop_back();
    const int32_t taken = selectLong(t, max, gc, w, b);
    if (taken == 1 && rastOrImage(current, b, 0) && rastOrImage(g, b, 0)) continue;
    if (taken == 0) continue;
    putBack(current, w, g, a, nullptr);
    return failureStatus();
  }
  rastLastError = 0;
  bool done = rastAndNotImage(w, g, 0) && rastClearImage(b) &&
              selectionRan(rastSelectWindowObjects(w, b, &region.window, 1, min, 5.0 * max, 0)) &&
              rastOrImage(a, b, 0) && rastClearImage(g);
  // What the outline crosses is cut by the region's edge: not text of the region.
  if (done) {
    const G_PGON outline = region.polygon();
    G_PLINE crossing{};
    crossing.vertcnt = outline.vertcnt;
    crossing.closed = outline.closed;
    crossing.vertlst = outline.vertlst;
    done = selectionRan(rastSelectObjectPolyLines(a, g, &crossing, &region.window, gc)) &&
           rastAndNotImage(a, g, 0) &&
           rastOrImage(current, g, 0) && rastAndNotImage(w, a, 0) && rastOrImage(current, w, 0) &&
           rastClearImage(w) && rastClearImage(g) && rastOrImage(w, a, 0) && rastOrImage(g, a, 0) &&
           rastOrImage(selection, a, 0) && rastAndNotImage(w, current, 0);
  }
  if (!done) {
    putBack(current, w, g, a, selection);
    return failureStatus();
  }
  return 0;
}

// The sizes put in order for a region of the given width and height.
void normaliseWindowSizes(uint32_t* min, uint32_t* max, double width, double height) {
  if (*max < *min) std::swap(*min, *max);
  if (*max == *min) *max = *min + 1;
  if (*min >= width) *min = uint32_t(width - 1);
  if (*min >= height) *min = uint32_t(height - 1);
  if (*max >= width && *max >= height) *max = uint32_t(std::max(width, height) - 1);
}

// The region's ink moves from the current image into W; on failure it is back.
int32_t takeRegion(const G_PGON* polygon, rastGC gc, rastImage current, rastImage w) {
  rastLastError = 0;
  if (!rastClearImage(w) || !rastDrawFilledPolygon(w, polygon, gc) || !rastAndImage(w, current, 0)) {
    // The current image is untouched and W may still hold the region's
    // mask: only W is cleared (putting it back would paint the mask black).
    const int32_t status = failureStatus();
    rastClearImage(w);
    return status;
  }
  if (rastAndNotImage(current, w, 0)) return 0;
  const int32_t status = failureStatus();
  rastOrImage(current, w, 0);
  rastClearImage(w);
  return status;
}

}  // namespace

int32_t selectTextInWindow(const G_EXTENTS* window, uint32_t* min, uint32_t* max, rastGC gc,
                           rastImage current, rastImage register1, rastImage register2,
                           rastImage selection) {
  Region region{*window, {}};
  clipExtentsToImage(&region.window, current);
  const G_EXTENTS& e = region.window;
  const double width = e.xmax - e.xmin, height = e.ymax - e.ymin;
  if (width <= 0 || height <= 0) return 0;
  normaliseWindowSizes(min, max, width, height);
  rastSetGCColor(gc, 1);
  region.outline[0] = {e.xmin, e.ymin};
  region.outline[1] = {e.xmin, e.ymax};
  region.outline[2] = {e.xmax, e.ymax};
  region.outline[3] = {e.xmax, e.ymin};
  region.outline[4] = {e.xmin, e.ymin};
  G_PGON polygon = region.polygon();
  if (const int32_t status = takeRegion(&polygon, gc, current, register1)) return status;
  return textSelectCore(region, *min, *max, gc, current, register1, register2, selection);
}

int32_t selectTextAlongLine(const G_LINE* line, uint32_t* min, uint32_t* max, rastGC gc,
                            rastImage current, rastImage register1, rastImage register2,
                            rastImage selection) {
  const double theta = std::atan2(line->y2 - line->y1, line->x2 - line->x1);
  if (*max == *min) *max = *min + 1;
  if (*max < *min) std::swap(*min, *max);
  const double grow = *max;
  Region region{{std::min(line->x1, line->x2) - grow, std::min(line->y1, line->y2) - grow,
                 std::max(line->x1, line->x2) + grow, std::max(line->y1, line->y2) + grow},
                {}};
  clipExtentsToImage(&region.window, current);
  const G_EXTENTS& e = region.window;
  if (e.xmax - e.xmin <= 0 || e.ymax - e.ymin <= 0) return 0;
  rastSetGCColor(gc, 1);
  const double half = grow / 2, dx = std::sin(theta) * half, dy = std::cos(theta) * half;
  const G_POINT corners[4] = {{line->x1 - dx, line->y1 + dy},
                              {line->x2 - dx, line->y2 + dy},
                              {line->x2 + dx, line->y2 - dy},
                              {line->x1 + dx, line->y1 - dy}};
  for (int i = 0; i < 5; ++i) {
    const G_POINT& c = corners[i % 4];
    region.outline[i] = {std::clamp(c.x, e.xmin, e.xmax), std::clamp(c.y, e.ymin, e.ymax)};
  }
  G_PGON polygon = region.polygon();
  if (const int32_t status = takeRegion(&polygon, gc, current, register1)) return status;
  return textSelectCore(region, *min, *max, gc, current, register1, register2, selection);
}
