// The page language and orientation test: rows rich in square characters with
// strokes read as ideographic text; Latin text shows more descenders than
// ascenders crossing its mid lines when it is upside down.
#include <cmath>
#include <cstdlib>

#include "cleantool/ftab.h"

int32_t isEnglish = -1;
int32_t isUpsidedown = 0;

namespace {

constexpr int32_t kMinCrossings = 10;
constexpr double kIdeographicPercent = 25;
constexpr double kSquareRowPercent = 5;

}  // namespace

void set_isEnglish(scPage* page) {
  if (isEnglish != -1) return;
  isEnglish = 0;
  isUpsidedown = 0;
  if (page == nullptr) return;
  int64_t totalWidth = 0, squareRowWidth = 0, topCount = 0, bottomCount = 0;
  for (int32_t r = 0; r < page->rowCount; ++r) {
    const scRow* row = page->rowArray[r];
    if (row == nullptr || row->memberCount <= 3) continue;
    totalWidth += int64_t(row->xmax) - row->xmin + 1;
    const int32_t H = row->ymax - row->ymin + 1;
    const int32_t upperMid = (row->topLine + row->ymin) / 2, lowerMid = (row->baseLine + row->ymax) / 2;
    int32_t strokes = 0, squares = 0, objects = 0;
    for (const scObject* o = row->members; o != nullptr; o = o->next) {
      const int32_t w = o->width, h = o->height;
      ++objects;
      if ((h < H / 2 && H / 2 < w && w > 2 * h) || (w < H / 2 && H / 2 < h && h > 2 * w)) ++strokes;
      if (o->ymin < upperMid && upperMid < o->ymax) ++topCount;
      if (o->ymin < lowerMid && lowerMid < o->ymax) ++bottomCount;
      if (std::abs(H - h) < 0.1 * H && std::abs(w - h) < 0.1 * std::max(w, h)) ++squares;
    }
    if (strokes > 0 && objects > 0 && squares * 100.0 / objects > kSquareRowPercent)
      squareRowWidth += int64_t(row->xmax) - row->xmin + 1;
  }
  // No row counted gives no percentage, and no language.
  const double percent = totalWidth > 0 ? double(squareRowWidth) * 100 / double(totalWidth) : NAN;
  isEnglish = percent < kIdeographicPercent ? 1 : 0;
  isUpsidedown = isEnglish != 0 && topCount < bottomCount ? 1 : 0;
  if (topCount < kMinCrossings || bottomCount < kMinCrossings) isEnglish = isUpsidedown = 0;
}
