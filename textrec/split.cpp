// The touching-character pre-pass: a blob of the right size is drawn into the
// splitter's grid, and where the splitter finds more than two positions the
// blob is cut into pieces between them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "korvane/rasterror.h"
#include "textrec/assemble.h"
#include "textrec/touching.h"

namespace {

constexpr const char* kNoNode = "ERROR: Can't allocate new character node";
constexpr const char* kNoPoints = "ERROR: Can't allocate new point list";

struct Box {
  int32_t xmin, xmax, ymin, ymax;
};

Box boxOf(const textPoint* points, int32_t count) {
  Box b{0, 0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = int32_t(points[i].x), y = int32_t(points[i].y);
    if (i == 0 || x < b.xmin) b.xmin = x;
    if (i == 0 || x > b.xmax) b.xmax = x;
    if (i == 0 || y < b.ymin) b.ymin = y;
    if (i == 0 || y > b.ymax) b.ymax = y;
  }
  return b;
}

void freeNodes(textCharNode* n) {
  while (n) {
    textCharNode* next = n->next;
    delete[] n->points;
    delete n;
    n = next;
  }
}

}  // namespace

bool touchSplitCandidate(int32_t w, int32_t h, int32_t minSize, int32_t maxSize) {
  const int32_t g = std::max(w, h);
  return g >= minSize && g <= maxSize && w < TOUCH_GRID_COLUMNS && h < TOUCH_GRID_ROWS && g > 4;
}

int32_t splitCharacterAt(textCharNode** link, int32_t xmin, const int32_t* positions,
                         int32_t n) {
  textCharNode* whole = *link;
  textCharNode *first = nullptr, **tail = &first;
  // A cut position is where the next glyph begins (the last one is the
  // blob's width): a piece ends on the column before it.
  int32_t left = xmin;
  for (int32_t k = 1; k < n; ++k) {
    const int32_t right = xmin + positions[k] - 1;
    int32_t count = 0;
    for (int32_t i = 0; i < whole->count; ++i)
      if (whole->points[i].x >= left && whole->points[i].x <= right) ++count;
    if (count > 0) {
      textCharNode* piece = new (std::nothrow) textCharNode{};
      textPoint* points = piece ? new (std::nothrow) textPoint[count] : nullptr;
      if (!points) {
        rastFail(RAST_ERR_FAILED, piece ? kNoPoints : kNoNode);
        delete piece;
        freeNodes(first);
        return 0;
      }
      int32_t j = 0;
      for (int32_t i = 0; i < whole->count; ++i)
        if (whole->points[i].x >= left && whole->points[i].x <= right)
          points[j++] = whole->points[i];
      const Box b = boxOf(points, count);
      *piece = textCharNode{nullptr, (b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2, count, points};
      *tail = piece;
      tail = &piece->next;
    }
    left = right + 1;
  }
  *tail = whole->next;
  *link = first ? first : whole->next;
  delete[] whole->points;
  delete whole;
  return 1;
}

int32_t splitTouchingCharacters(textCharNode** chars, int32_t maxSize, int32_t minSize) {
  std::unique_ptr<touchBitmap> grid(new (std::nothrow) touchBitmap);
  if (!grid) {
    rastFail(RAST_ERR_FAILED, kNoNode);
    return 0;
  }
  int32_t positions[TOUCH_MAX_POSITIONS];
  for (textCharNode** link = chars; *link;) {
    textCharNode* ch = *link;
    const Box b = boxOf(ch->points, ch->count);
    if (ch->count == 0 ||
        !touchSplitCandidate(b.xmax - b.xmin, b.ymax - b.ymin, minSize, maxSize)) {
      link = &ch->next;
      continue;
    }
    *grid = touchBitmap{};
    grid->id[0] = '?';
    // The splitter reads columns and rows up to these counts, so the blob's
    // last column and row are counted in.
    for (int32_t i = 0; i < ch->count; ++i) {
      const int32_t x = int32_t(ch->points[i].x) - b.xmin, y = int32_t(ch->points[i].y) - b.ymin;
      if (x < 0 || y < 0 || x >= TOUCH_GRID_COLUMNS || y >= TOUCH_GRID_ROWS) continue;
      grid->cells[x][y] = 1;
      grid->cols = std::max(grid->cols, x + 1);
      grid->rows = std::max(grid->rows, y + 1);
    }
    int32_t n = 0;
    findSplitPositions(grid.get(), &n, positions);
    if (n <= 2) {
      link = &ch->next;
      continue;
    }
    textCharNode* after = ch->next;
    if (!splitCharacterAt(link, b.xmin, positions, n)) return 0;
    while (*link != after) link = &(*link)->next;
  }
  return 1;
}
