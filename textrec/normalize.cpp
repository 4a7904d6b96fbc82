// A character's pixels turned into a 20 x 20 grey glyph: its larger extent
// spread over about 15 cells around cell 10, then grey spread around the ink
// so that near misses still correlate.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "textrec/recognize.h"
#include "textrec/tryalloc.h"

// The starting values suit coordinates from 0 to 1000000. Without points the minimum stays above
// the maximum, and normalizeGlyph rejects the negative extent for any minCharSize of 0 or more.
textCharBox charBoundingBox(const textCharNode* ch) {
  double xmin = 1000000, xmax = 0, ymin = 1000000, ymax = 0;
  for (int32_t i = 0; i < ch->count; ++i) {
    const textPoint& p = ch->points[i];
    if (p.x < xmin) xmin = p.x;
    if (p.x > xmax) xmax = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.y > ymax) ymax = p.y;
  }
  return {static_cast<int>(xmin), static_cast<int>(xmax), static_cast<int>(ymin),
          static_cast<int>(ymax)};
}

void blurGlyph(icrGlyph* glyph) {
  const int (*w)[6] = icrWeightTable();
  uint8_t ink[ICR_CELLS][ICR_CELLS];
  // The ink is copied first because the cells are overwritten in place; otherwise grey just
  // written would count as ink for the cells after it.
  for (int c = 0; c < ICR_CELLS; ++c)
    for (int r = 0; r < ICR_CELLS; ++r) ink[c][r] = glyph->cells[c][r] != 0;
  int64_t sum = 0;
  for (int c = 0; c < ICR_CELLS; ++c)
    for (int r = 0; r < ICR_CELLS; ++r) {
      int value = 255;
      if (!ink[c][r]) {
        int total = 0, n = 0;
        for (int dc = -5; dc <= 5; ++dc) {
          int cc = c + dc;
          if (cc < 0 || cc >= ICR_CELLS) continue;
          for (int dr = -5; dr <= 5; ++dr) {
            int rr = r + dr;
            if (rr < 0 || rr >= ICR_CELLS || !ink[cc][rr]) continue;
            total += w ? w[std::abs(dc)][std::abs(dr)] : 0;
            ++n;
          }
        }
        // This is the mean weight of the ink cells within 5 cells each way, not the strongest: ink
        // one cell away gives 208, but a second ink cell at offset 5,5, of weight 0, halves that
        // to 104.
        value = n ? total / n : 0;
      }
      glyph->cells[c][r] = static_cast<uint8_t>(value);
      sum += static_cast<int64_t>(value) * value;
    }
  glyph->sumsqrs = static_cast<int32_t>(sum / (ICR_CELLS * ICR_CELLS));
}

int normalizeGlyph(const textCharNode* ch, int minCharSize, int maxCharSize, icrGlyph** glyph) {
  *glyph = nullptr;
  textCharBox box = charBoundingBox(ch);
  int cx = (box.xmax - box.xmin) / 2 + box.xmin;
  int cy = (box.ymax - box.ymin) / 2 + box.ymin;
  int d = std::max(box.xmax - box.xmin, box.ymax - box.ymin);
  if (d < minCharSize || d > maxCharSize) return GLYPH_REJECTED;
  // A single pixel has extent 0, which would divide by zero below.
  if (d < 1) d = 1;
  auto* g = tryNew<icrGlyph>();
  if (!g) return GLYPH_NO_MEMORY;
  std::memset(g, 0, sizeof *g);
  // Small characters have each pixel widened to step + 1 cells so that no gaps open between
  // neighbours. With d = 5, pixels land 3 cells apart and cover 4 each; above 15 step is 0 and a
  // pixel marks one cell. The clamps below keep widened pixels inside the grid.
  int step = 15 / d, half = step / 2;
  for (int32_t i = 0; i < ch->count; ++i) {
    int c0 = static_cast<int>((ch->points[i].x - cx) * 15.0 / d) + 10;
    int r0 = static_cast<int>((ch->points[i].y - cy) * 15.0 / d) + 10;
    int cLow = std::max(c0 - half, 0), cHigh = std::min(c0 - half + step, ICR_CELLS - 1);
    int rLow = std::max(r0 - half, 0), rHigh = std::min(r0 - half + step, ICR_CELLS - 1);
    for (int c = cLow; c <= cHigh; ++c)
      for (int r = rLow; r <= rHigh; ++r) g->cells[c][r] = 255;
  }
  g->id[0] = '?';
  // The caller owns the glyph from here on; matchGlyph scales the reported text size by gsize,
  // which is capped to fit 16 bits.
  g->gsize = static_cast<int16_t>(std::min(d, 32767));
  blurGlyph(g);
  *glyph = g;
  return GLYPH_MADE;
}
