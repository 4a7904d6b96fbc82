// Run-length pictures: allocation, iteration, the two run edits and the 3 x 3
// morphology and transpose that raster selection uses to close and turn the
// pixels it found. Edits walk one row's list only; nodes come from a pool.
#include "korvane/ppicture.h"

#include <algorithm>

#include "korvane/rasterror.h"

namespace {

constexpr size_t recordBytes() {
  return (sizeof(PPicture) + alignof(PSlice*) - 1) / alignof(PSlice*) * alignof(PSlice*);
}

PSlice* newNode(PPicture* p, int32_t first, int32_t last, PSlice* next) {
  auto* node = static_cast<PSlice*>(AllocPoolItem(&p->nodePool));
  if (!node) return nullptr;
  node->next = next;
  node->first = static_cast<int16_t>(first);
  node->last = static_cast<int16_t>(last);
  return node;
}

void dropNode(PPicture* p, PSlice* node) {
  if (p->cursor == node) p->cursor = node->next;
  FreePoolItem(&p->nodePool, node);
}

// Clips (first, length) to the row's columns; false when nothing is left. The
// wide arguments let dilation widen a run past the 16-bit length.
bool clipStretch(const PPicture* p, int32_t row, int32_t length, int32_t& first, int32_t& last) {
  if (row < 0 || row >= p->rows || length < 1) return false;
  int64_t end = int64_t(first) + length - 1;
  if (end < 0 || first >= p->columns) return false;
  first = std::max(first, int32_t{0});
  last = int32_t(std::min<int64_t>(end, p->columns - 1));
  return true;
}

int32_t blackStretch(PPicture* p, int32_t c, int32_t r, int32_t n) {
  int32_t d;
  if (!clipStretch(p, r, n, c, d)) return 1;
  PSlice** link = &p->rowHeads[r];
  for (PSlice* q = *link; q; link = &q->next, q = q->next) {
    if (d < q->first - 1) break;
    if (c > q->last + 1) continue;
    q->first = int16_t(std::min<int32_t>(q->first, c));
    q->last = int16_t(std::max<int32_t>(q->last, d));
    while (q->next && q->next->first <= q->last + 1) {
      PSlice* absorbed = q->next;
      q->last = std::max(q->last, absorbed->last);
      q->next = absorbed->next;
      dropNode(p, absorbed);
    }
    p->empty = 0;
    return 1;
  }
  PSlice* node = newNode(p, c, d, *link);
  if (!node) {
    rastFail(RAST_ERR_NOMEM, "BlackPSlice");
    return 0;
  }
  *link = node;
  p->empty = 0;
  return 1;
}

int32_t whiteStretch(PPicture* p, int32_t c, int32_t r, int32_t n) {
  int32_t d;
  if (!clipStretch(p, r, n, c, d)) return 1;
  PSlice** link = &p->rowHeads[r];
  PSlice* q = *link;
  while (q && d >= q->first) {
    if (c > q->last) {
      link = &q->next;
      q = q->next;
    } else if (c <= q->first && d >= q->last) {
      PSlice* next = q->next;
      *link = next;
      dropNode(p, q);
      q = next;
    } else if (c <= q->first) {
      q->first = int16_t(d + 1);
      break;
    } else if (d >= q->last) {
      q->last = int16_t(c - 1);
      link = &q->next;
      q = q->next;
    } else {
      PSlice* tail = newNode(p, d + 1, q->last, q->next);
      if (!tail) {
        rastFail(RAST_ERR_NOMEM, "WhitePSlice");
        return 0;
      }
      q->next = tail;
      q->last = int16_t(c - 1);
      break;
    }
  }
  return 1;
}

// Clears columns a to z (clipped) in rows y - 1 to y + 1.
bool whiteAround(PPicture* p, int32_t a, int32_t z, int32_t y) {
  for (int32_t row = y - 1; row <= y + 1; ++row)
    if (!whiteStretch(p, a, row, z - a + 1)) return false;
  return true;
}

}  // namespace

PPicture* AllocPPicture(int16_t rows, int16_t columns) {
  if (rows < 1 || columns < 1) {
    rastFail(RAST_ERR_SIZE, "AllocPPicture");
    return nullptr;
  }
  auto* p = static_cast<PPicture*>(heap_alloc(recordBytes() + size_t(rows) * sizeof(PSlice*)));
  if (!p) {
    rastFail(RAST_ERR_NOMEM, "AllocPPicture");
    return nullptr;
  }
  p->rows = rows;
  p->columns = columns;
  p->iterationRow = -1;
  p->empty = 1;
  p->cursor = nullptr;
  InitPool(&p->nodePool, sizeof(PSlice));
  p->rowHeads = reinterpret_cast<PSlice**>(reinterpret_cast<char*>(p) + recordBytes());
  std::fill_n(p->rowHeads, rows, nullptr);
  return p;
}

void ClearPPicture(PPicture* picture) {
  std::fill_n(picture->rowHeads, picture->rows, nullptr);
  ReleasePool(&picture->nodePool);
  picture->empty = 1;
}

void FreePPicture(PPicture* picture) {
  if (!picture) return;
  ReleasePool(&picture->nodePool);
  heap_free(picture);
}

void RewindPPicture(PPicture* picture) {
  picture->iterationRow = -1;
  picture->cursor = nullptr;
}

void SeekPPicture(PPicture* picture, int16_t row) {
  picture->iterationRow = row < 0 ? int16_t(-1) : int16_t(row - 1);
  picture->cursor = nullptr;
}

PSlice* NextPPictureRun(PPicture* picture, int16_t* first, int16_t* row, int16_t* length) {
  if (picture->empty) return nullptr;
  while (!picture->cursor) {
    if (picture->iterationRow >= picture->rows - 1) {
      picture->iterationRow = picture->rows;
      return nullptr;
    }
    ++picture->iterationRow;
    picture->cursor = picture->rowHeads[picture->iterationRow];
  }
  PSlice* node = picture->cursor;
  *first = node->first;
  *length = int16_t(node->last - node->first + 1);
  *row = picture->iterationRow;
  picture->cursor = node->next;
  return node;
}

int32_t BlackPSlice(PPicture* picture, int16_t first, int16_t row, int16_t length) {
  return blackStretch(picture, first, row, length);
}

int32_t WhitePSlice(PPicture* picture, int16_t first, int16_t row, int16_t length) {
  return whiteStretch(picture, first, row, length);
}

int32_t DilatePPicture(PPicture* source, PPicture* target) {
  RewindPPicture(source);
  int16_t f, r, n;
  while (NextPPictureRun(source, &f, &r, &n))
    for (int32_t row = r - 1; row <= r + 1; ++row)
      if (!blackStretch(target, f - 1, row, int32_t(n) + 2)) return 0;
  return 1;
}

// A target pixel stays black when its eight neighbours are black in the source.
// Pixels beyond the picture's edges count as black, so that a closing (dilation
// then erosion) never loses a pixel of what it closes.
int32_t ErodePPicture(PPicture* source, PPicture* target) {
  int16_t f, r, n;
  RewindPPicture(source);
  while (NextPPictureRun(source, &f, &r, &n))
    if (!blackStretch(target, f, r, n)) return 0;

  const int32_t columns = source->columns;
  int32_t previous = -1;  // last row with runs seen so far
  int32_t g = 0;          // last black column of the run before
  // Ends row p: its white tail, and the row below when that row has no runs.
  auto closeRow = [&](int32_t p, int32_t next) {
    if (g < columns - 1 && !whiteAround(target, g, columns - 1, p)) return false;
    if (p + 1 < source->rows && next != p + 1 && !whiteStretch(target, 0, p, columns)) return false;
    return true;
  };
  RewindPPicture(source);
  while (NextPPictureRun(source, &f, &r, &n)) {
    if (r != previous) {
      if (previous >= 0 && !closeRow(previous, r)) return 0;
      if (r > 0 && previous != r - 1 && !whiteStretch(target, 0, r, columns)) return 0;
      if (f > 0 && !whiteAround(target, 0, f, r)) return 0;
    } else if (!whiteAround(target, g, f, r)) {
      return 0;
    }
    previous = r;
    g = f + n - 1;
  }
  if (previous >= 0 && !closeRow(previous, source->rows)) return 0;
  return 1;
}

int32_t MirrorPPicture(PPicture* source, PPicture* target) {
  if (source->empty) {
    target->empty = 1;
    return 1;
  }
  target->empty = 0;
  for (int32_t i = source->rows - 1; i >= 0; --i) {
    if (i >= target->columns) continue;
    for (PSlice* q = source->rowHeads[i]; q; q = q->next) {
      int32_t last = std::min<int32_t>(q->last, target->rows - 1);
      for (int32_t j = q->first; j <= last; ++j) {
        PSlice* head = target->rowHeads[j];
        if (head && i == head->first - 1) {
          head->first = int16_t(i);
          continue;
        }
        PSlice* node = newNode(target, i, i, head);
        if (!node) {
          rastFail(RAST_ERR_NOMEM, "MirrorPPicture");
          return 0;
        }
        target->rowHeads[j] = node;
      }
    }
  }
  return 1;
}
