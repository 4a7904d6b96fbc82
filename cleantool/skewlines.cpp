// Skew votes of long straight lines: objects too large for the character
// grid are vectorised one by one and each plain line votes with its angle,
// weighted by its length.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "cleantool/deskew.h"
#include "cr2vlib/ogmm.h"

// The callback gets no caller context, so its limits come from the shared angle table and its
// result goes back there as a vote.
void lineAngleCallback(int kind, int* data, vrRecord*) {
  if (kind != 1 || data == nullptr) return;
  const int32_t x1 = data[0] / 1024, y1 = data[1] / 1024;
  const int32_t x2 = data[2] / 1024, y2 = data[3] / 1024;
  const int32_t w = data[4] / 2048;
  const int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2;
  // The longer axis extent serves as length: 400 across and 30 down counts as 400.
  const int64_t length = std::max(std::llabs(dx), std::llabs(dy));
  if (double(length) <= angleTableMinimumLength()) return;
  constexpr double quarter = std::numbers::pi / 4;
  // A vertical line folds to the same angle as a horizontal one.
  double angle = dx == 0 ? 0.0 : std::atan(double(dy) / double(dx));
  // Steep lines turn by 90 degrees, so 80 degrees votes as -10 and upright and level lines support
  // one skew.
  if (angle > quarter) angle -= 2 * quarter;
  else if (angle < -quarter) angle += 2 * quarter;
  if (std::fabs(angle) > angleTableMaximum()) return;
  if (std::fabs(angle) < 0.01) {
    // Frame lines along the picture's edge follow the scanner, not the page.
    const int64_t reach = int64_t(w) + 5;
    // One end is enough, since the line drifts by about 1% at most. With w 3 the reach is 8: an
    // upright line at x 8 is dropped.
    if (std::llabs(dx) <= std::llabs(dy)) {
      if (x1 - reach <= 0 || x1 + reach >= angleTableColumns()) return;
    } else if (y1 - reach <= 0 || y1 + reach >= angleTableRows()) {
      return;
    }
  }
  voteAngle(angle, 0.005, int32_t(std::min<int64_t>(length, INT32_MAX)));
}

int32_t measureObjectSkew(TPicture* picture, const scObject* object, double maximumAngle,
                          double minimumLength, int32_t minimumCount, int first, double* angle) {
  // Any other value of first adds to the votes already there and ignores maximumAngle and
  // minimumLength.
  if (first == 0)
    resetAngleTable(maximumAngle, minimumLength, int32_t(picture->columns),
                    int32_t(picture->rows));
  const int status = scVrObjectGrabber(picture, object, 0, lineAngleCallback);
  ogmmFreePool(0);
  if (status != 0) return 0;
  return bestAngle(minimumCount, angle);
}

int measureLineSkew(scLevel* level, double* angle) {
  TPicture* picture = level->image;
  const int32_t dpi = std::max(1, scPageDpi(picture));
  const int32_t shorter = int32_t(std::min(picture->rows, picture->columns) / 4);
  // At 200 dpi and 1700 by 2200 pixels this is max(400, min(800, 425)) = 425.
  const int32_t minLen =
      std::max(2 * dpi, int32_t(std::min(4.0 * dpi, double(shorter))));
  int32_t measured = 0;
  for (scObject* o = level->bigObjects; o != nullptr; o = o->next) {
    if (o->objClass != 0 || (o->width <= minLen && o->height <= minLen)) continue;
    const int32_t m = std::max(o->width, o->height);
    // k is the mean thickness. Length 1000 with mass 10000 gives k 10 and ratio 100, too stout for
    // a line; if sparse, it waits as class 1 for the second pass.
    const int32_t k = std::max(1, o->mass / std::max(m, 1));
    if (m / k < 101) {
      if (int64_t(o->mass) < int64_t(dpi) * 5000 &&
          4 * int64_t(o->mass) < int64_t(o->width) * o->height && o->mpRatio < 400)
        o->objClass = 1;
    } else if (o->width > 1 && o->height > 1) {
      double ignored;
      // Only the first object resets the table, so the votes of all thin objects are pooled and
      // judged together below.
      measureObjectSkew(picture, o, std::numbers::pi / 9, minLen, 1, measured++, &ignored);
    }
  }
  if (bestAngle(1, angle) != 0) return 1;
  for (scObject* o = level->bigObjects; o != nullptr; o = o->next) {
    if (o->objClass != 1) continue;
    const int32_t m = std::max(o->width, o->height);
    // Here each object starts a fresh table with a shorter minimum, and the first to yield an
    // angle decides.
    if (measureObjectSkew(picture, o, std::numbers::pi / 9, std::min(m / 2, minLen), 1, 0,
                          angle) != 0)
      return 1;
  }
  return 0;
}
