// Strip profiles: each strip sampled across at cells about a tenth of an inch
// apart, the most frequent band width taken from the smoothed histogram of
// the samples, and the width tests that make a strip a crease candidate.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cleantool/pageedges.h"
#include "korvane/rowaccess.h"

namespace {

// Samples edge strips at regular cells, takes a dominant band width from them and uses it to keep,
// demote or reject each strip as a crease. classifyEdgeStrips profiles all strips of the edge
// object first and only then judges them, since classifyCreaseStrip reads the cells and
// dominantWidth that profileEdgeStrip stored. Judging a strip also stores the page's width limit
// in lastCreaseWidth. resolveCornerLinks compares against that stored limit and rewrites classes,
// so it must follow the classification of the same page.
int32_t lastCreaseWidth = 15;

struct BufferFree {
  void operator()(int32_t* p) const { heap_free(p); }
};

// Both fields can be tested against one index because horizontal and vertical strips share a
// single numbering, horizontals first, so an index matches in at most one of them.
bool linkNames(const StripLink* link, int32_t index) {
  return link->horizontal == index || link->vertical == index;
}

// Call it only after linkNames has accepted the index; for a foreign index it would just return
// the horizontal strip.
int32_t otherEnd(const StripLink* link, int32_t index) {
  return link->horizontal == index ? link->vertical : link->horizontal;
}

// Band corners, side and offset of a strip that passed the solid-cell test.
void placeBand(const scPage* page, EdgeStrip* strip, int vertical, int32_t first,
               int32_t last) {
  const StripCell* c = strip->cells;
  // The corners pair the edges measured at the chosen cells with the positions of the outermost
  // cells, so the band reaches over the whole sampled length even when its end cells were
  // unusable.
  const int32_t pos0 = c[0].position, posLast = c[strip->cellCount - 1].position;
  if (vertical) {
    strip->firstStart = {c[first].start, pos0};
    strip->firstEnd = {c[first].end, pos0};
    strip->lastStart = {c[last].start, posLast};
    strip->lastEnd = {c[last].end, posLast};
  } else {
    strip->firstStart = {pos0, c[first].start};
    strip->firstEnd = {pos0, c[first].end};
    strip->lastStart = {posLast, c[last].start};
    strip->lastEnd = {posLast, c[last].end};
  }
  auto across = [vertical](StripPoint p) { return vertical ? p.x : p.y; };
  const int32_t lo = std::min(across(strip->firstStart), across(strip->lastStart));
  const int32_t hi = std::max(across(strip->firstEnd), across(strip->lastEnd));
  const int32_t centre = (lo + hi) / 2;
  const int32_t third = (vertical ? page->width : page->height) / 3;
  // A page under three pixels has no thirds; a centre in the last pixels
  // still lies in the last third.
  const int32_t part = third > 0 ? std::clamp(centre / third, 0, 2) : 2;
  const int32_t boxMin = vertical ? strip->xmin : strip->ymin;
  const int32_t boxMax = vertical ? strip->xmax : strip->ymax;
  // Horizontal strips get sides 0 to 2 from top to bottom, vertical ones 3 to 5 from left to
  // right. On a page 2551 wide a third is 850, so a vertical band centred at 100 gets 3, and one
  // centred at 2550 gives 3 thirds, is clamped to 2 and gets 5.
  strip->side = (vertical ? 3 : 0) + part;
  // The offset is measured from the strip box's near side, middle or far side, depending on the
  // third the band lies in.
  if (part == 0) strip->offset = lo - boxMin;
  else if (part == 1) strip->offset = std::abs(centre - (boxMin + 1 + boxMax) / 2);
  else strip->offset = boxMax - hi;
}

}  // namespace

int32_t creaseWidth() { return lastCreaseWidth; }

int32_t computeCreaseWidth(const scPage* page) {
  const int32_t R = page->dpi;
  int32_t w = R < 320 ? 15 : R / 20;
  const int64_t rows = page->image->rows, columns = page->image->columns;
  // The limit doubles on a page under 7 by 9 inches, whichever way it is turned. At 300 dpi, 2550
  // by 3300 pixels keeps 15, while 1500 by 2100 gives 30.
  if (std::min(rows, columns) < 7 * int64_t(R) || std::max(rows, columns) < 9 * int64_t(R)) w *= 2;
  return w;
}

int profileEdgeStrip(scPage* page, EdgeObject* edge, int32_t index) {
  EdgeStrip* strip = edgeStripAt(edge, index);
  if (strip == nullptr) return 0;
  const bool vertical = strip->vertical != 0;
  // Sampling reads pixel rows, so a horizontal strip is read from the transposed picture, where
  // its columns are rows.
  const TPicture* picture = vertical ? edge->picture : edge->transposed;
  const int32_t alongMin = vertical ? strip->ymin : strip->xmin;
  const int32_t alongMax = vertical ? strip->ymax : strip->xmax;
  const int32_t acrossMin = vertical ? strip->xmin : strip->ymin;
  const int32_t acrossMax = vertical ? strip->xmax : strip->ymax;
  const int32_t L = alongMax - alongMin, W = acrossMax - acrossMin;
  strip->length = L;
  strip->cellCount = 0;
  const int32_t s0 = edge->cellSpacing;
  // No spacing or no odd cell count: the strip is not sampled (and so never
  // classified).
  if (s0 <= 0 || W <= 0) return 1;
  // An odd count puts one cell at the middle of the strip, with the others spread evenly to both
  // sides. With L 3299, spacing 30 and no tighter cellLimit, 108 becomes 107, the step is 30 and
  // the first cell lies at 59 when alongMin is 0.
  int32_t n = std::min((L - s0) / s0, edge->cellLimit);
  if (n % 2 == 0) --n;
  if (n <= 0) return 1;
  const int32_t step = L / (n + 1);
  const int32_t first = (alongMax - 1 + alongMin) / 2 - (n / 2) * step;
  StripCell* cells = strip->cells;
  for (int32_t k = 0; k < n; ++k) {
    cells[k] = {first + k * step, -1, -1, 1, 0};
  }
  // Cells inside a linked strip of the other direction get a negative width. That keeps their
  // position but drops them from the histogram and from the later tests for width above 0.
  std::vector<int32_t> sign(size_t(n), 1);
  for (const StripLink* link = edge->links; link != nullptr; link = link->next) {
    if (!linkNames(link, index)) continue;
    const EdgeStrip* other = edgeStripAt(edge, otherEnd(link, index));
    if (other == nullptr) continue;
    const int32_t lo = vertical ? other->ymin : other->xmin;
    const int32_t hi = vertical ? other->ymax : other->xmax;
    for (int32_t k = 0; k < n && cells[k].position <= hi; ++k)
      if (cells[k].position >= lo) sign[size_t(k)] = -1;
  }
  std::unique_ptr<int32_t, BufferFree> ownHist, ownWork;
  int32_t* hist = page->histogram;
  int32_t* work = page->histogramWork;
  // The page's shared buffers serve strips up to an inch thick; otherwise the strip gets its own,
  // freed on return. The shared ones still hold the previous strip's counts, hence the clearing
  // below.
  if (W > page->dpi || hist == nullptr || work == nullptr || 2 * int64_t(page->histogramSize) < W) {
    ownHist.reset(static_cast<int32_t*>(heap_alloc_zeroed(2 * size_t(W), sizeof(int32_t))));
    ownWork.reset(static_cast<int32_t*>(heap_alloc_zeroed(2 * size_t(W), sizeof(int32_t))));
    if (ownHist == nullptr || ownWork == nullptr) return 0;
    hist = ownHist.get();
    work = ownWork.get();
  }
  std::fill(hist, hist + W, 0);
  int32_t* runs = page->edgeSet->runs;
  const int32_t pictureRows = int32_t(picture->rows);
  for (int32_t k = 0; k < n; ++k) {
    StripCell& c = cells[k];
    if (c.position >= 0 && c.position < pictureRows)
      GetSlineTPicture(picture, uint32_t(c.position), runs, uint32_t(acrossMin),
                       uint32_t(acrossMax - 1), nullptr);
    else
      runs[0] = runs[1] = -1;
    if (runs[0] != -1) {
      int32_t r = 0;
      c.start = runs[0];
      // Runs are start and end pairs closed by -1. For 10, 14, 20, 29, -1 the cell starts at 10,
      // ends at 29, has gaps 6 and width 20.
      for (; runs[r + 2] != -1; r += 2) c.gaps += runs[r + 2] - runs[r + 1];
      c.end = runs[r + 1];
    }
    c.width = sign[size_t(k)] * (c.end - c.start + 1);
    if (c.width > 0 && c.width < W) ++hist[c.width];
  }
  strip->cellCount = n;
  const int32_t k = W >= 150 ? W / 50 : 2;
  smoothPeaks(hist, work, W, k - 1);
  for (auto& peak : strip->peaks) {
    int32_t value = 0;
    const int32_t at = takePeak(hist, W, k, &value);
    // Without a positive peak the width is 0, so a strip whose cells are all crossed ends with
    // dominantWidth 0.
    peak[0] = value > 0 ? at : 0;
    peak[1] = value;
  }
  strip->dominantWidth = strip->peaks[0][0];
  return 1;
}

int classifyEdgeStrips(scPage* page) {
  EdgeObject* edge = page->edgeSet->objects;
  for (int32_t i = 0; i < edge->stripCount; ++i)
    if (profileEdgeStrip(page, edge, i) == 0) {
      edge->failed = 1;
      return 0;
    }
  int count = 0;
  for (int32_t i = 0; i < edge->stripCount; ++i) {
    EdgeStrip* s = edge->stripIndex[i];
    if (s->cellCount <= 0) continue;
    if (farFromContentSides(page, s->xmin, s->ymin, s->xmax, s->ymax)) continue;
    if (!s->vertical && page->minStripLenX > s->xmax - s->xmin + 1) continue;
    if (s->vertical && page->minStripLenY > s->ymax - s->ymin) continue;
    if (stripIsCandidate(classifyCreaseStrip(page, s, s->vertical))) ++count;
  }
  // With more than ten strips the candidates are counted afresh, and only those at least a tenth
  // of an inch wide stay, 30 pixels at 300 dpi.
  if (edge->stripCount > 10) {
    count = 0;
    for (int32_t i = 0; i < edge->stripCount; ++i) {
      EdgeStrip* s = edge->stripIndex[i];
      if (!stripIsCandidate(s->stripClass)) continue;
      if (s->dominantWidth < page->dpi / 10) s->stripClass = kStripNone;
      else ++count;
    }
  }
  return count;
}

// Later steps override earlier ones: the width tests set a class, uniform strips are changed to
// solid or demoted, and the distance to the content box can still reject any of them. A strip
// without enough solid cells returns early with its class and band untouched.
int classifyCreaseStrip(scPage* page, EdgeStrip* strip, int vertical) {
  const int32_t R = page->dpi;
  const int32_t D = strip->dominantWidth, n = strip->cellCount;
  const int32_t W = vertical ? strip->xmax - strip->xmin + 1 : strip->ymax - strip->ymin + 1;
  const StripCell* c = strip->cells;
  if (n <= 0) return strip->stripClass;
  lastCreaseWidth = computeCreaseWidth(page);
  const int32_t T = lastCreaseWidth;
  // This value reaches the band end search only when neither width branch nor the crease block
  // below replaces it.
  int32_t tol = W >= 150 ? W / 50 : 2;

  int32_t solid = 0, gappy = 0, maxWidth = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (c[k].width <= 0) continue;
    if (c[k].gaps < c[k].width - c[k].gaps) ++solid;
    else ++gappy;
    maxWidth = std::max(maxWidth, c[k].width);
  }
  // At least seven solid cells are needed, and at most one gappy cell for every four solid: 8
  // solid allow 2 gappy, not 3.
  if (!(solid >= 7 && 4 * gappy <= solid)) return strip->stripClass;

  if (D > T) {
    strip->stripClass = kStripCrease;
  } else if (T / 2 < D) {
    tol = D >= 15 ? D / 5 : 2;
    // Only cells off the dominant width vote. With D 10 the tolerance is 2: width 12 is ignored,
    // 25 adds one and 40 takes one away, so a perfectly even narrow strip scores 0 and gains no
    // crease class here.
    int32_t score = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t off = std::abs(c[k].width - D);
      if (c[k].width <= 0 || off <= tol) continue;
      score += off <= 2 * D ? 1 : -1;
    }
    if (score > 0) strip->stripClass = kStripCrease;
  }

  if (strip->stripClass == kStripCrease) {
    tol = D >= 150 ? D / 50 : 2;
    // The first two and last two cells of positive width. The seven solid cells required above
    // guarantee that all four entries are filled and distinct.
    int32_t ends[4], found = 0;
    for (int32_t k = 0; k < n && found < 2; ++k)
      if (c[k].width > 0) ends[found++] = k;
    for (int32_t k = n - 1; k >= 0 && found < 4; --k)
      if (c[k].width > 0) ends[found++] = k;
    const int32_t E0 = c[ends[0]].width;
    bool uniform = E0 >= R / 12 && maxWidth - E0 <= tol;
    for (int32_t e = 1; e < 4 && uniform; ++e) uniform = std::abs(c[ends[e]].width - E0) <= tol;
    if (uniform) {
      int32_t empties = 0, startJumps = 0, endJumps = 0;
      for (int32_t k = 1; k < n; ++k) {
        if (c[k].width <= 0) {
          ++empties;
          continue;
        }
        if (E0 - c[k].width > tol) {
          if (std::abs(c[k].start - c[k - 1].start) > tol) ++startJumps;
          if (std::abs(c[k].end - c[k - 1].end) > tol) ++endJumps;
        }
      }
      // A solid strip may narrow from one side only; jumps at both edges, or a crossed cell, leave
      // it a crease.
      if (empties == 0 && !(startJumps > 0 && endJumps > 0)) {
        strip->stripClass = kStripSolid;
        if (std::max(startJumps, endJumps) < n / 2 && n > 2) {
          int32_t holed = 0;
          for (int32_t k = 1; k <= n - 2; ++k)
            if (c[k].width > 0 && c[k].gaps >= (c[k].width >> 2)) ++holed;
          if (holed >= 3) strip->stripClass = kStripDemoted;
        }
      }
    }
  }

  // Band ends: the first cell near the dominant width (the tolerance doubled
  // until one is), the last one from there within the tolerance.
  int32_t first = -1;
  for (int64_t t = tol; first < 0; t *= 2) {
    for (int32_t k = 0; k < n && first < 0; ++k)
      if (c[k].width > 0 && std::abs(int64_t(c[k].width) - D) <= t) first = k;
    if (t > (int64_t(1) << 40)) break;
  }
  if (first < 0) first = 0;
  int32_t last = first;
  // The search from the far end uses the undoubled tolerance. If no cell fits, last stays equal to
  // first and both band ends take the same edges.
  for (int32_t k = n - 1; k > first; --k)
    if (c[k].width > 0 && std::abs(c[k].width - D) <= tol) {
      last = k;
      break;
    }
  placeBand(page, strip, vertical, first, last);

  const double* box = page->contentBox;
  const int32_t lo = int32_t(vertical ? box[1] : box[0]);
  const int32_t hi = int32_t(vertical ? box[3] : box[2]);
  const int32_t pos0 = c[0].position, posLast = c[n - 1].position;
  const int32_t nearGap = pos0 - lo, farGap = hi - posLast;
  const int32_t firstWidth = vertical ? strip->firstEnd.x - strip->firstStart.x
                                      : strip->firstEnd.y - strip->firstStart.y;
  const int32_t lastWidth = vertical ? strip->lastEnd.x - strip->lastStart.x
                                     : strip->lastEnd.y - strip->lastStart.y;
  // An end is short when it stops more than a tenth of the content extent before the content box,
  // over 330 pixels for an extent of 3300. One short end is tolerated only while the band there is
  // thin; two always reject.
  const bool nearShort = nearGap > (hi - lo) / 10, farShort = farGap > (hi - lo) / 10;
  if ((nearShort && firstWidth > 20) || (farShort && lastWidth > 20) || (nearShort && farShort))
    strip->stripClass = kStripRejected;
  return strip->stripClass;
}

int resolveCornerLinks(scPage* page) {
  EdgeObject* edge = page->edgeSet->objects;
  const int32_t T = lastCreaseWidth;
  auto pass = [&](int32_t from, int32_t to, bool verticalPass) {
    for (int32_t i = from; i < to; ++i) {
      EdgeStrip* s = edge->stripIndex[i];
      if (s->stripClass != kStripCrease) continue;
      if (edge->links == nullptr) {
        if (s->dominantWidth <= T) s->stripClass = kStripRejected;
        continue;
      }
      for (const StripLink* link = edge->links; link != nullptr; link = link->next) {
        // Only codes for ends within 32 pixels of each other count as corners; the through codes 2
        // and 12 are passed over.
        const bool corner = verticalPass ? link->vertical == i && (link->verticalEnd == 1 || link->verticalEnd == 3)
                                         : link->horizontal == i && (link->horizontalEnd == 8 || link->horizontalEnd == 16);
        if (!corner) continue;
        EdgeStrip* o = edgeStripAt(edge, verticalPass ? link->horizontal : link->vertical);
        if (o == nullptr) continue;
        if (s->dominantWidth > T) {
          // A wide crease lifts a narrow strip at its corner to crease, even one rejected before.
          if (o->dominantWidth <= T) o->stripClass = kStripCrease;
        } else if (!(o->stripClass == kStripCrease && o->dominantWidth > T)) {
          // A horizontal strip already rejected does not drag this vertical one down with it.
          if (verticalPass && o->stripClass == kStripRejected) continue;
          s->stripClass = kStripRejected;
          o->stripClass = kStripRejected;
        }
      }
    }
  };
  // Classes change in place, so the vertical pass sees the results of the horizontal one; swapping
  // the passes could change the outcome.
  pass(0, edge->horizontalCount, false);
  pass(edge->horizontalCount, edge->stripCount, true);
  int count = 0;
  for (int32_t i = 0; i < edge->stripCount; ++i)
    if (edge->stripIndex[i]->stripClass == kStripCrease) ++count;
  return count;
}
