// Character placement: each character's centre, its box in the frame of its
// recognised orientation and the insertion corner of its text, rotated back
// into image pixels.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "textrec/assemble.h"
#include "textrec/extract.h"

void placeCharacters(textCharNode* chars, textCharResult* results) {
  for (; chars && results; chars = chars->next, results = results->next) {
    if (chars->count == 0) continue;
    double xmin = chars->points[0].x, xmax = xmin, ymin = chars->points[0].y, ymax = ymin;
    for (int32_t i = 1; i < chars->count; ++i) {
      xmin = std::min(xmin, chars->points[i].x);
      xmax = std::max(xmax, chars->points[i].x);
      ymin = std::min(ymin, chars->points[i].y);
      ymax = std::max(ymax, chars->points[i].y);
    }
    chars->centreX = int32_t((xmin + xmax) / 2);
    chars->centreY = int32_t((ymin + ymax) / 2);
    if (results->orientation == 0) {
      results->corner[0] = xmin;
      results->corner[1] = ymax;
      results->extents[0] = xmin;
      results->extents[1] = xmax;
      results->extents[2] = ymin;
      results->extents[3] = ymax;
      continue;
    }
    const double a = results->orientation * std::numbers::pi / 180;
    const double cx = chars->centreX, cy = chars->centreY;
    // The turned box grows from the centre, over the points after the first.
    double x0 = cx, x1 = cx, y0 = cy, y1 = cy;
    for (int32_t i = 1; i < chars->count; ++i) {
      double x, y;
      rotatePointAbout(std::cos(-a), std::sin(-a), cx, cy, chars->points[i].x,
                       chars->points[i].y, &x, &y);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    rotatePointAbout(std::cos(a), std::sin(a), cx, cy, x0, y1, &results->corner[0],
                     &results->corner[1]);
    results->extents[0] = x0;
    results->extents[1] = x1;
    results->extents[2] = y0;
    results->extents[3] = y1;
  }
}
