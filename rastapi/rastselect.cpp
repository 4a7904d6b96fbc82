// Image API: selection of raster objects, segments and speckles into a
// selection picture. Windows become inclusive pixel indices by truncation;
// seed lists go to the back ends through the point buffer.
#include <cstdint>

#include "rastapi/rastpoints.h"
#include "rastapi/rastselectargs.h"
#include "primitives/selection.h"
#include "korvane/rastconvert.h"

namespace {

// Turns the API's windows, seed points and sizes into integers and passes them to the selection
// back ends, which receive both the picture and the selection picture. The two seed-list calls
// share one routine that differs by the back end it is given, and they fill the process-wide point
// buffer, so two of them must not run at the same time. The other calls pass their points or sizes
// directly and leave that buffer alone. Each call checks its arguments first and answers 0 when
// one is refused.
struct Window {
  int32_t x0, y0, x1, y1;
};

// Both ends belong to the window: an xmin of 10.7 and an xmax of 20.9 give columns 10 to 20,
// eleven in all. The window is neither cut to the picture nor checked for order here.
Window pixelsOf(const G_EXTENTS* w) {
  return {trunc_to_int32(w->xmin), trunc_to_int32(w->ymin), trunc_to_int32(w->xmax),
          trunc_to_int32(w->ymax)};
}

// The shape shared by the two seed-list back ends: picture, selection, the window's four edges,
// colour, number of pairs, then the pairs.
typedef int (*SeedListSelect)(TPicture*, TPicture*, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, const int32_t*);

// The seed list counts its pairs in 16 bits.
constexpr int32_t kMaxSeeds = 32767;

int32_t selectBySeedList(rastImage image, rastImage selection, const G_PLINE* seeds,
                         const G_EXTENTS* window, rastGC gc, SeedListSelect select,
                         const char* name) {
  // The order matters, as the first refusal ends the chain: seeds must be non-null before its
  // count is read, and both pictures must pass before selection_fits compares them.
  if (!api_image(image, name) || !api_image(selection, name) || !api_arg(seeds, name) ||
      !api_arg(window, name) || !api_gc(gc, name) ||
      !api_value(seeds->vertcnt >= 1 && seeds->vertcnt <= kMaxSeeds, name) ||
      !api_arg(seeds->vertlst, name) || !selection_fits(image, selection, name))
    return 0;
  const int32_t n = seeds->vertcnt;
  if (!getRastPointsBuffer(n)) return 0;
  // Fetched after the buffer has grown, because growing frees the old block and an earlier pointer
  // would dangle.
  int32_t* pairs = rast_points_buffer();
  for (int32_t i = 0; i < n; ++i) {
    pairs[2 * i] = trunc_to_int32(seeds->vertlst[i].x);
    pairs[2 * i + 1] = trunc_to_int32(seeds->vertlst[i].y);
  }
  // The end pair follows the last seed: with three seeds it fills elements 6 and 7 of the eight
  // the buffer is sure to hold. The count passed on is still n, without this pair.
  pairs[2 * n] = pairs[2 * n + 1] = -1;
  const Window w = pixelsOf(window);
  return select(image, selection, w.x0, w.y0, w.x1, w.y1, gc->colour, n, pairs);
}

}  // namespace

int32_t rastSelectObject(rastImage image, rastImage selection, const G_POINT* seed,
                         const G_EXTENTS* window, rastGC gc) {
  constexpr const char* kName = "rastSelectObject";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(seed, kName) ||
      !api_arg(window, kName) || !api_gc(gc, kName) || !selection_fits(image, selection, kName))
    return 0;
  // A single seed needs no shared buffer; its pair lives on the stack, and the count of 1 tells
  // the back end how much to read.
  const int32_t pair[2] = {trunc_to_int32(seed->x), trunc_to_int32(seed->y)};
  const Window w = pixelsOf(window);
  return SelectObjectTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, gc->colour, 1, pair);
}

int32_t rastSelectObjectPoints(rastImage image, rastImage selection, const G_PLINE* seeds,
                               const G_EXTENTS* window, rastGC gc) {
  return selectBySeedList(image, selection, seeds, window, gc, SelectObjectTPicture,
                          "rastSelectObjectPoints");
}

// The vertices are converted and ended just like separate seeds; what joins them into lines is
// left to the back end.
int32_t rastSelectObjectPolyLines(rastImage image, rastImage selection, const G_PLINE* pline,
                                  const G_EXTENTS* window, rastGC gc) {
  return selectBySeedList(image, selection, pline, window, gc, SelectObjectPolyLinesTPicture,
                          "rastSelectObjectPolyLines");
}

int32_t rastSelectSegment(rastImage image, rastImage selection, const G_POINT* pick,
                          const G_EXTENTS* window) {
  constexpr const char* kName = "rastSelectSegment";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(pick, kName) ||
      !api_arg(window, kName) || !selection_fits(image, selection, kName))
    return 0;
  const Window w = pixelsOf(window);
  // No graphics context takes part, so no colour is passed. The back end's result is returned as
  // it stands, not reduced to 0 or 1.
  return SelectSegmentTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, trunc_to_int32(pick->x),
                               trunc_to_int32(pick->y));
}

// Colour is a plain argument here, not taken from a graphics context.
int32_t rastSelectWindowObjects(rastImage image, rastImage selection, const G_EXTENTS* window,
                                int32_t colour, double lowerSize, double upperSize,
                                int32_t outside) {
  constexpr const char* kName = "rastSelectWindowObjects";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(window, kName) ||
      !selection_fits(image, selection, kName))
    return 0;
  const Window w = pixelsOf(window);
  // Size limits lose their fraction, so 4.9 to 10.9 becomes 4 to 10. Any non-zero result is
  // reported as 1.
  return SelectWindowObjectsTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, colour,
                                     trunc_to_int32(lowerSize), trunc_to_int32(upperSize),
                                     outside)
             ? 1
             : 0;
}

int32_t rastSelectSpeckles(rastImage image, rastImage selection, const G_EXTENTS* window,
                           rastGC gc, double size) {
  constexpr const char* kName = "rastSelectSpeckles";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(window, kName) ||
      !api_gc(gc, kName) || !selection_fits(image, selection, kName))
    return 0;
  const Window w = pixelsOf(window);
  // The size is truncated too, so anything from 0 up to just below 1 reaches the back end as 0.
  return SelectSpecklesTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, gc->colour,
                                trunc_to_int32(size))
             ? 1
             : 0;
}
