// Character extraction: the working picture is scanned tile by tile, row word
// by row word, and each ink pixel met starts a seed fill that erases its
// 8-connected group and collects it as one character. Whole-white tiles and
// empty row words are passed over without looking at their pixels.
#include "textrec/extract.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>

#include "korvane/rasterror.h"

namespace {

// The shifts the last rotateCharExtents applied; string assembly reads them.
double extentShiftX = 0, extentShiftY = 0;

TPixelAddress above(TPixelAddress a) {
  if (a.rowInTile == 0) {
    --a.tileRow;
    a.rowInTile = 31;
  } else {
    --a.rowInTile;
  }
  return a;
}

TPixelAddress below(TPixelAddress a) {
  if (a.rowInTile == 31) {
    ++a.tileRow;
    a.rowInTile = 0;
  } else {
    ++a.rowInTile;
  }
  return a;
}

TPixelAddress leftOf(TPixelAddress a) {
  if (a.columnMask == 0x80000000u) {
    --a.tileColumn;
    a.columnMask = 1;
  } else {
    a.columnMask <<= 1;
  }
  return a;
}

TPixelAddress rightOf(TPixelAddress a) {
  if (a.columnMask == 1) {
    ++a.tileColumn;
    a.columnMask = 0x80000000u;
  } else {
    a.columnMask >>= 1;
  }
  return a;
}

// Takes a neighbour of the seed colour: erased first, then pushed; when it
// cannot be pushed its ink goes back, so that the scan meets it again.
// False when the pixel is ink that could not be taken: it keeps its ink, and
// the character it belongs to would come out short of it.
bool take(TPicture* picture, textPixelStack* next, TPixelAddress n, int32_t colour,
          int32_t fillColour) {
  if (GetPixelAtAddress(picture, n) != colour) return true;
  if (!SetPixelAtAddress(picture, n, fillColour)) return false;
  if (PushPixelAddress(next, &n)) return true;
  SetPixelAtAddress(picture, n, colour);
  return false;
}

// Pixels erased but never collected get their ink back, for the scan to meet
// again; the stack is emptied.
void restore(TPicture* picture, textPixelStack* stack, int32_t colour) {
  TPixelAddress a;
  while (stack->depth > 0) {
    PopPixelAddress(stack, &a);
    SetPixelAtAddress(picture, a, colour);
  }
}

// The row of tile row tr, row k, in pixel order (column 0 in bit 31), with
// colour 0 asking for the white pixels.
uint32_t rowBits(const TPicture* picture, uint32_t tr, uint32_t tc, uint32_t k, int32_t colour) {
  const uint64_t word = *tpictureWord(picture, tr, tc);
  uint32_t bits;
  if (tileWordIsWhite(word)) bits = 0;
  else if (tileWordIsBlack(word)) bits = ~0u;
  else bits = rowWordToPixelOrder(tileWordTile(word)->row[k]);
  return colour ? bits : ~bits;
}

}  // namespace

int32_t seedFillStep(TPicture* picture, textPixelStack* pending, textPixelStack* next,
                     textPixelStack* collected, TPixelAddress limit, int32_t colour,
                     int32_t fillColour) {
  if (!picture) {
    rastFail(RAST_ERR_NULL_IMAGE, "ERROR: Null image handle");
    return 0;
  }
  TPixelAddress p;
  while (pending->depth > 0) {
    PopPixelAddress(pending, &p);
    if (!PushPixelAddress(collected, &p)) {
      PushPixelAddress(pending, &p);
      return 0;
    }
    const bool top = PixelAddressAtBorder(p, limit, 0);
    const bool bottom = PixelAddressAtBorder(p, limit, 1);
    const bool first = PixelAddressAtBorder(p, limit, 2);
    const bool last = PixelAddressAtBorder(p, limit, 3);
    bool taken = (top || take(picture, next, above(p), colour, fillColour)) &&
                 (bottom || take(picture, next, below(p), colour, fillColour));
    if (taken && !first) {
      const TPixelAddress l = leftOf(p);
      taken = take(picture, next, l, colour, fillColour) &&
              (top || take(picture, next, above(l), colour, fillColour)) &&
              (bottom || take(picture, next, below(l), colour, fillColour));
    }
    if (taken && !last) {
      const TPixelAddress r = rightOf(p);
      taken = take(picture, next, r, colour, fillColour) &&
              (top || take(picture, next, above(r), colour, fillColour)) &&
              (bottom || take(picture, next, below(r), colour, fillColour));
    }
    if (!taken) return 0;
  }
  std::swap(*pending, *next);
  return 1;
}

int32_t makeCharNode(textCharNode** head, textCharNode** tail, textPixelStack* collected) {
  if (collected->depth == 0) {
    rastFail(RAST_ERR_INTERNAL, "ERROR: Null stack pointer");
    return 0;
  }
  textCharNode* node = new (std::nothrow) textCharNode{};
  textPoint* points = node ? new (std::nothrow) textPoint[collected->depth] : nullptr;
  if (!points) {
    rastFail(RAST_ERR_FAILED, node ? "ERROR: Can't allocate new point list"
                                   : "ERROR: Can't allocate new character node");
    delete node;
    return 0;
  }
  node->count = int32_t(collected->depth);
  node->points = points;
  TPixelAddress a;
  for (int32_t i = 0; collected->depth > 0; ++i) {
    PopPixelAddress(collected, &a);
    points[i].x = double(a.tileColumn * 32 + MaskToBitIndex(a.columnMask));
    points[i].y = double(a.tileRow * 32 + a.rowInTile);
  }
  if (*tail) (*tail)->next = node;
  else *head = node;
  *tail = node;
  return 1;
}

textCharNode* extractCharacters(rastImage picture, rastGC gc) {
  if (!picture) {
    rastFail(RAST_ERR_NULL_IMAGE, "ERROR: Null image handle");
    return nullptr;
  }
  const int32_t colour = gc ? gc->colour : 1;
  if (colour != 0 && colour != 1) {
    rastFail(RAST_ERR_NULL_GC, "ERROR: GC color out of range");
    return nullptr;
  }
  const int32_t fill = 1 - colour;
  const TPixelAddress limit{(picture->columns + 31) / 32 - 1, (picture->rows + 31) / 32 - 1,
                            (picture->rows - 1) % 32, BitIndexToMask((picture->columns - 1) % 32)};
  textPixelStack pending{}, next{}, collected{};
  textCharNode *head = nullptr, *tail = nullptr;
  for (uint32_t tr = 0; tr < picture->tileRows; ++tr) {
    const uint32_t rowsHere = tr == limit.tileRow ? limit.rowInTile + 1 : 32;
    for (uint32_t tc = 0; tc < picture->tilesPerRow; ++tc) {
      if (TileIsColour(*tpictureWord(picture, tr, tc), fill)) continue;
      // Columns of the last tile column beyond the picture never count.
      const uint32_t inside =
          tc == limit.tileColumn ? ~0u << (31 - MaskToBitIndex(limit.columnMask)) : ~0u;
      for (uint32_t k = 0; k < rowsHere; ++k) {
        for (uint32_t bits = rowBits(picture, tr, tc, k, colour) & inside; bits != 0;) {
          const uint32_t mask = 1u << (31 - std::countl_zero(bits));
          const TPixelAddress seed{tc, tr, k, mask};
          // A character short of pixels, or one left out, would be a wrong
          // reading reported as a right one: the extraction fails instead.
          bool found = SetPixelAtAddress(picture, seed, fill);
          if (found && !PushPixelAddress(&pending, &seed)) {
            SetPixelAtAddress(picture, seed, colour);
            found = false;
          }
          while (found && pending.depth > 0)
            found = seedFillStep(picture, &pending, &next, &collected, limit, colour, fill);
          if (found && collected.depth > 0) found = makeCharNode(&head, &tail, &collected);
          if (!found) {
            restore(picture, &pending, colour);
            restore(picture, &next, colour);
            restore(picture, &collected, colour);
            freePixelStack(&pending);
            freePixelStack(&next);
            freePixelStack(&collected);
            freeCharsAndResults(head, nullptr);
            return nullptr;
          }
          bits = rowBits(picture, tr, tc, k, colour) & inside & (mask - 1);
        }
        if (TileIsColour(*tpictureWord(picture, tr, tc), fill)) break;
      }
    }
  }
  freePixelStack(&pending);
  freePixelStack(&next);
  freePixelStack(&collected);
  return head;
}

void rotatePointAbout(double c, double s, double cx, double cy, double x, double y, double* rx,
                      double* ry) {
  const double dx = x - cx, dy = -(y - cy);
  *rx = cx + dx * c - dy * s;
  *ry = cy - (dy * c + dx * s);
}

int32_t rotateCharExtents(const textCharNode* chars, textCharResult* results, double angle) {
  const double a = double(float(-(angle / 360.0 * 6.283185307)));
  const double c = std::cos(a), s = std::sin(a);
  extentShiftX = extentShiftY = 0;
  double lowX = 0, lowY = 0;
  textCharResult* r = results;
  for (const textCharNode* n = chars; n && r; n = n->next, r = r->next) {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int32_t i = 0; i < n->count; ++i) {
      double x, y;
      rotatePointAbout(c, s, 0, 0, n->points[i].x, n->points[i].y, &x, &y);
      if (i == 0 || x < x0) x0 = x;
      if (i == 0 || x > x1) x1 = x;
      if (i == 0 || y < y0) y0 = y;
      if (i == 0 || y > y1) y1 = y;
    }
    r->extents[0] = x0;
    r->extents[1] = x1;
    r->extents[2] = y0;
    r->extents[3] = y1;
    lowX = std::min(lowX, x0);
    lowY = std::min(lowY, y0);
  }
  if (lowX < 0) extentShiftX = std::trunc(1 - lowX);
  if (lowY < 0) extentShiftY = std::trunc(1 - lowY);
  if (extentShiftX != 0 || extentShiftY != 0)
    for (textCharResult* m = results; m; m = m->next) {
      m->extents[0] += extentShiftX;
      m->extents[1] += extentShiftX;
      m->extents[2] += extentShiftY;
      m->extents[3] += extentShiftY;
    }
  return 0;
}

void lastExtentShifts(double* shiftX, double* shiftY) {
  *shiftX = extentShiftX;
  *shiftY = extentShiftY;
}

void freeCharsAndResults(textCharNode* chars, textCharResult* results) {
  while (chars) {
    textCharNode* next = chars->next;
    delete[] chars->points;
    delete chars;
    chars = next;
  }
  while (results) {
    textCharResult* next = results->next;
    delete results;
    results = next;
  }
}

int32_t freeStringArrays(int32_t* count, double** heights, textPoint** positions,
                         char*** strings) {
  if (*strings)
    for (int32_t i = 0; i < *count; ++i) delete[] (*strings)[i];
  delete[] *strings;
  delete[] *heights;
  delete[] *positions;
  *strings = nullptr;
  *heights = nullptr;
  *positions = nullptr;
  *count = 0;
  return 1;
}
