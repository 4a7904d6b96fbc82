// Run-picture traffic of line, circle and arc selection.
#include "primitives/selfigure.h"

#include <algorithm>

#include "korvane/rowaccess.h"
#include "korvane/sline.h"

// Carries pixels between bit pictures and run pictures, in which each row is a linked list of
// column spans. Reading turns a box into runs measured from a chosen origin; writing adds an
// origin back, cuts each span to the picture and sets it, along a row or, for transposed runs,
// down a column. The writers only set pixels, so older ones stay unless the caller cleared them,
// and a failure part-way leaves the spans already written.
bool readBoxRuns(const TPicture* picture, PPicture* runs, int32_t firstRow, int32_t lastRow,
                 int32_t firstColumn, int32_t lastColumn, int32_t originX, int32_t originY) {
  // Alternating pixels give the longest list: 5 columns hold 3 runs, so 6 numbers, and the 3 extra
  // entries leave 2 for the end mark.
  int32_t* list = alloc_sline(uint32_t(lastColumn - firstColumn + 1) + 3);
  if (list == nullptr) return false;
  bool ok = true;
  for (int32_t row = firstRow; ok && row < lastRow; ++row) {
    GetSlineTPicture(picture, uint32_t(row), list, uint32_t(firstColumn), uint32_t(lastColumn),
                     nullptr);
    for (int32_t i = 0; ok && list[i] != -1; i += 2)
      ok = BlackPSlice(runs, int16_t(list[i] - originX), int16_t(row - originY),
                       int16_t(list[i + 1] - list[i])) != 0;
  }
  free_sline(list);
  return ok;
}

bool closeRunGaps(PPicture* picture, PPicture* work) {
  // Dilating first bridges the gaps, and eroding then takes the added rim off again; the reverse
  // order would delete thin lines.
  if (!DilatePPicture(picture, work)) return false;
  ClearPPicture(picture);
  if (!ErodePPicture(work, picture)) return false;
  ClearPPicture(work);
  return true;
}

bool writeRuns(TPicture* picture, const PPicture* accepted, int64_t originX, int64_t originY) {
  const int64_t columns = picture->columns, rows = picture->rows;
  for (int32_t row = 0; row < accepted->rows; ++row) {
    const int64_t y = row + originY;
    if (y < 0 || y >= rows) continue;
    for (const PSlice* s = accepted->rowHeads[row]; s != nullptr; s = s->next) {
      const int64_t a = std::max<int64_t>(s->first + originX, 0);
      const int64_t b = std::min<int64_t>(s->last + originX, columns - 1);
      if (a <= b && !FillSpanTPicture(picture, uint32_t(y), int32_t(a), int32_t(b), 1)) return false;
    }
  }
  return true;
}

bool writeRunsTransposed(TPicture* picture, const PPicture* accepted, int64_t originX,
                         int64_t originY) {
  const int64_t columns = picture->columns, rows = picture->rows;
  for (int32_t row = 0; row < accepted->rows; ++row) {
    const int64_t x = row + originX;
    if (x < 0 || x >= columns) continue;
    for (const PSlice* s = accepted->rowHeads[row]; s != nullptr; s = s->next) {
      const int64_t a = std::max<int64_t>(s->first + originY, 0);
      const int64_t b = std::min<int64_t>(s->last + originY, rows - 1);
      if (a > b) continue;
      // Runs end on their last pixel, column spans one past it.
      const int32_t span[4] = {int32_t(a), int32_t(b + 1), -1, -1};
      if (!PutColumnSlineTPicture(picture, uint32_t(x), span, 1)) return false;
    }
  }
  return true;
}
