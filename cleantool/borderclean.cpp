// Border object cleaning: which edge objects are borders, and for a border
// the mask of its band pixels, from which the areas that belong to the page
// are cut out before the rest of the object goes back into the page.
#include "cleantool/borderclean.h"

#include <algorithm>

#include "rastapi/rastapi.h"

namespace {

// The page's drawing colour for the life of a mask: black while the bands are
// drawn, white while keep rectangles are cut out; the caller's colour after.
class GcColour {
 public:
  explicit GcColour(rastGC gc) : gc_(gc), saved_(gc->colour) {}
  ~GcColour() { gc_->colour = saved_; }
  void set(int32_t colour) { gc_->colour = colour; }
  GcColour(const GcColour&) = delete;
  GcColour& operator=(const GcColour&) = delete;

 private:
  rastGC gc_;
  int32_t saved_;
};

// Frees its picture when the scope ends, so cleanBorderObject can leave at any failed step without
// its own cleanup. A null picture, as after a failed allocation, is not handed to rastFreeImage.
struct PictureGuard {
  TPicture* p = nullptr;
  ~PictureGuard() {
    if (p != nullptr) rastFreeImage(p);
  }
};

}  // namespace

// With a content box running from 0 to 900 across, dx is just under 300: a strip with x 20 to 60
// gets xmin 0 and keeps xmax 60. Each side is tested on its own, so a strip that reaches into both
// outer thirds is stretched to both page edges. A content box without extent in either direction
// leaves the strip's box as it is.
KeepRect stretchedStripBox(const scPage* page, const EdgeStrip* s) {
  KeepRect r{s->xmin, s->ymin, s->xmax, s->ymax};
  const double* c = page->contentBox;
  const double dx = (c[2] - c[0]) * 0.33333, dy = (c[3] - c[1]) * 0.33333;
  if (dx <= 0 || dy <= 0) return r;
  if (c[1] + dy > s->ymin) r.ymin = 0;
  if (s->ymax > c[3] - dy) r.ymax = page->height - 1;
  if (c[0] + dx > s->xmin) r.xmin = 0;
  if (s->xmax > c[2] - dx) r.xmax = page->width - 1;
  return r;
}

namespace {

// Expects the drawing colour to be black already. When every strip is a candidate the object's own
// pixels are the mask; otherwise only the stretched boxes of strips neither unclassed nor demoted
// are filled.
bool buildMask(scPage* page, EdgeObject* edge, TPicture* mask) {
  bool allCandidates = true;
  for (int32_t i = 0; i < edge->stripCount; ++i)
    allCandidates = allCandidates && stripIsCandidate(edge->stripIndex[i]->stripClass);
  if (allCandidates) return rastOrImage(mask, edge->picture, 0) != 0;
  for (int32_t i = 0; i < edge->stripCount; ++i) {
    const EdgeStrip* s = edge->stripIndex[i];
    if (s->stripClass == kStripNone || s->stripClass == kStripDemoted) continue;
    const KeepRect r = stretchedStripBox(page, s);
    if (fillClippedRect(page, &r, mask) == 0) return false;
  }
  // The filled boxes also cover pixels outside the object; this leaves only those that the object
  // itself has.
  return rastAndImage(mask, edge->picture, 0) != 0;
}

// The band (narrowest cell) of strip k, or false when it has no cell of
// positive width.
bool bandOf(scPage* page, EdgeObject* edge, EdgeStrip* k, const StripCell** band) {
  // On false, *band is not written, so callers must test the result before they read it. The
  // pointer leads into the strip's own cells.
  StripCellStats stats;
  if (stripCellStats(page, edge, k, &stats) == 0) return false;
  *band = &k->cells[stats.narrowest];
  return true;
}

// Cuts the rectangle at a band across it: the side of the band the
// rectangle's middle lies on is what stays.
void cutAt(const EdgeStrip* k, const StripCell* band, KeepRect* r) {
  int32_t& lo = k->vertical ? r->xmin : r->ymin;
  int32_t& hi = k->vertical ? r->xmax : r->ymax;
  // Only the band's start is compared with the middle. For a rectangle 40 to 200 across, the
  // middle is 120: a band 10 to 30 gives 30 to 200, a band 180 to 195 gives 40 to 180. A band that
  // ends beyond the rectangle can leave lo above hi.
  if (band->start < (hi + lo) / 2) lo = band->end;
  else hi = band->start;
}

// Valid only for a link that names the index: for any other index it returns the horizontal end.
// Callers test names() first.
int32_t otherEnd(const StripLink* link, int32_t index) {
  return link->horizontal == index ? link->vertical : link->horizontal;
}

bool names(const StripLink* link, int32_t index) {
  return link->horizontal == index || link->vertical == index;
}

}  // namespace

// Draws in whatever colour the page's gc holds, so the same call blackens the mask while it is
// built and whitens it while areas are cut out. A rectangle whose corners have crossed counts as
// empty and succeeds.
int fillClippedRect(scPage* page, const KeepRect* rect, TPicture* picture) {
  G_EXTENTS e{double(std::max(rect->xmin, 0)), double(std::max(rect->ymin, 0)),
              double(std::min(rect->xmax, page->width - 1)),
              double(std::min(rect->ymax, page->height - 1))};
  // Nothing of it on the page: nothing to fill.
  if (e.xmin > e.xmax || e.ymin > e.ymax) return 1;
  return rastDrawFilledRectangle(picture, &e, page->gc);
}

// Widths 5, 0, 3, 3 give empty 1, widest 0 and narrowest 2: the comparisons are strict, so the
// first of equal cells stays. The result is 0 when no cell has a positive width, and then all
// indexes are -1 and must not be used.
int stripCellStats(scPage*, EdgeObject*, EdgeStrip* strip, StripCellStats* stats) {
  *stats = {0, -1, -1, -1, -1, -1, -1};
  const StripCell* c = strip->cells;
  for (int32_t k = 0; k < strip->cellCount; ++k) {
    if (c[k].width <= 0) {
      ++stats->empty;
      continue;
    }
    auto pick = [&](int32_t& best, bool better) {
      if (best < 0 || better) best = k;
    };
    // The test for an index of 0 or more comes first because the arguments are evaluated before
    // pick runs; without it the first usable cell would be compared with c[-1].
    pick(stats->narrowest, stats->narrowest >= 0 && c[k].width < c[stats->narrowest].width);
    pick(stats->widest, stats->widest >= 0 && c[k].width > c[stats->widest].width);
    pick(stats->largestStart, stats->largestStart >= 0 && c[k].start > c[stats->largestStart].start);
    pick(stats->smallestStart, stats->smallestStart >= 0 && c[k].start < c[stats->smallestStart].start);
    pick(stats->smallestEnd, stats->smallestEnd >= 0 && c[k].end < c[stats->smallestEnd].end);
    pick(stats->largestEnd, stats->largestEnd >= 0 && c[k].end > c[stats->largestEnd].end);
  }
  return stats->narrowest >= 0 ? 1 : 0;
}

// Chooses the side by the same rule as cutAt, but finds the band itself. Without a band it returns
// 0 and leaves the rectangle uncut.
int clipAtBand(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t, KeepRect* rect) {
  const StripCell* band;
  if (!bandOf(page, edge, strip, &band)) return 0;
  int32_t& lo = strip->vertical ? rect->xmin : rect->ymin;
  int32_t& hi = strip->vertical ? rect->xmax : rect->ymax;
  if ((lo + hi) / 2 <= band->start) hi = band->start;
  else lo = band->end;
  return 1;
}

// Cuts out of the mask the non-candidate strips linked to this band, each grown by its own
// unclassed neighbours and then trimmed at the bands it meets. The drawing colour must be white by
// now. Having no links or no band is a success with a count of 0.
int keepLinkedStrips(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                     TPicture* mask, int32_t* count) {
  *count = 0;
  if (edge->links == nullptr) return 1;
  const StripCell* band;
  if (!bandOf(page, edge, strip, &band)) return 1;
  for (const StripLink* link = edge->links; link != nullptr; link = link->next) {
    if (!names(link, index)) continue;
    const int32_t oi = otherEnd(link, index);
    EdgeStrip* O = edgeStripAt(edge, oi);
    if (O == nullptr || stripIsCandidate(O->stripClass) || O->visited) continue;
    KeepRect r{O->xmin, O->ymin, O->xmax, O->ymax};
    // The mark keeps a strip linked to several bands from being taken again by a later one, and it
    // also makes the final pass of cleanBorderObject pass over it.
    O->visited = 1;
    // Goes one link further and no more: unclassed strips joined to O widen the rectangle, but
    // their own links are not followed.
    for (const StripLink* l = edge->links; l != nullptr; l = l->next) {
      if (!names(l, oi)) continue;
      EdgeStrip* third = edgeStripAt(edge, otherEnd(l, oi));
      if (third == nullptr || third->stripClass != kStripNone || third->visited) continue;
      third->visited = 1;
      r = {std::min(r.xmin, third->xmin), std::min(r.ymin, third->ymin),
           std::max(r.xmax, third->xmax), std::max(r.ymax, third->ymax)};
    }
    const int32_t lo = strip->vertical ? r.xmin : r.ymin, hi = strip->vertical ? r.xmax : r.ymax;
    // Compares positions across the band only. With a band 100 to 120, a rectangle ending at 100
    // is passed over, while one starting at 120 still counts as touching.
    if (band->start >= hi || band->end < lo) continue;
    cutAt(strip, band, &r);
    // The cut can cross the corners: 10 to 40 with a band 20 to 50 has its middle at 25, so lo
    // becomes 50 against hi 40. The overlap test below needs them in order.
    if (r.xmin > r.xmax) std::swap(r.xmin, r.xmax);
    if (r.ymin > r.ymax) std::swap(r.ymin, r.ymax);
    // Other bands that cross the rectangle trim it too, so that it does not carry their pixels
    // back into the page. Each test sees the rectangle as the earlier cuts left it, so the order
    // of the strips matters.
    for (int32_t k = 0; k < edge->stripCount; ++k) {
      EdgeStrip* K = edge->stripIndex[k];
      if (k == index || K->stripClass == kStripNone || K->stripClass == kStripDemoted) continue;
      if (!(K->ymin < r.ymax && K->ymax >= r.ymin && K->xmin < r.xmax && K->xmax >= r.xmin))
        continue;
      const StripCell* kb;
      if (!bandOf(page, edge, K, &kb)) continue;
      cutAt(K, kb, &r);
    }
    if (fillClippedRect(page, &r, mask) == 0) return 0;
    ++*count;
  }
  return 1;
}

// Works from the vertical strip of each link only, so a crossing is not handled a second time from
// its horizontal strip. The area is the overlap of the two boxes, trimmed to the inner side of
// both bands.
int keepCornerAreas(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                    int32_t minimumSize, TPicture* mask, int32_t* count) {
  *count = 0;
  if (!strip->vertical) return 1;
  for (const StripLink* link = edge->links; link != nullptr; link = link->next) {
    if (link->vertical != index) continue;
    EdgeStrip* H = edgeStripAt(edge, link->horizontal);
    if (H == nullptr || !stripIsCandidate(H->stripClass)) continue;
    if (H->ymin >= strip->ymax || H->ymax < strip->ymin || H->xmin >= strip->xmax ||
        H->xmax < strip->xmin)
      continue;
    KeepRect r{std::max(H->xmin, strip->xmin), std::max(H->ymin, strip->ymin),
               std::min(H->xmax, strip->xmax), std::min(H->ymax, strip->ymax)};
    if (r.xmax - r.xmin < minimumSize || r.ymax - r.ymin < minimumSize) continue;
    clipAtBand(page, edge, strip, index, &r);
    clipAtBand(page, edge, H, link->horizontal, &r);
    // The cuts can make the area too small. With a minimum of 150, an overlap of 0 to 400 both
    // ways, a vertical band 0 to 100 and a horizontal band 0 to 300 leave 300 by 100, which is
    // dropped.
    if (r.xmax - r.xmin < minimumSize || r.ymax - r.ymin < minimumSize) continue;
    if (fillClippedRect(page, &r, mask) == 0) return 0;
    ++*count;
  }
  return 1;
}

// Builds the rectangle of a bulge: along the strip from half a cell before the first cell to half
// a cell after the last, across it the run's width less about one narrowest-cell width, which
// stays in the mask as the band.
int protrusionRect(scPage* page, EdgeObject* edge, EdgeStrip*, KeepRect* rect,
                   const StripCell* first, const StripCell* last, const StripCell* narrowest,
                   int32_t meanWidth, int horizontal) {
  const int32_t half = edge->cellSpacing / 2;
  const int32_t alongLo = std::max(first->position - half, 0);
  const int32_t alongHi = last->position + half;
  const int32_t lo = std::min(first->start, last->start), hi = std::max(first->end, last->end);
  // Only the first and last cells give lo and hi; when the cells between them are wider, the mean
  // width can exceed that extent and is used instead.
  const int32_t span = std::max(hi - lo + 1, meanWidth);
  int32_t acrossLo, acrossHi;
  // The run's middle against the narrowest cell's tells which way it bulges. With a narrowest cell
  // 100 to 119 of width 20, a run 40 to 119 with mean 80 keeps 40 to 101, and a run 100 to 179
  // keeps 119 to 179.
  if ((hi + lo) / 2 <= (narrowest->end + narrowest->start) / 2) {
    acrossLo = lo;
    acrossHi = lo - narrowest->width + 1 + span;
  } else {
    acrossLo = lo + narrowest->width - 1;
    acrossHi = hi;
  }
  if (horizontal) *rect = {alongLo, acrossLo, alongHi, acrossHi};
  else *rect = {acrossLo, alongLo, acrossHi, alongHi};
  rect->xmin = std::max(rect->xmin, 0);
  rect->ymin = std::max(rect->ymin, 0);
  rect->xmax = std::min(rect->xmax, page->width);
  rect->ymax = std::min(rect->ymax, page->height);
  return 1;
}

// Finds runs of neighbouring cells that stand out on one side, by their starts when side is 1 and
// by their ends otherwise. On the early returns *count is not written, so the caller must set it
// beforehand.
int keepProtrusionRuns(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t,
                       int32_t minimumCells, int32_t minimumLength, int side, TPicture* mask,
                       int32_t* count) {
  StripCellStats st;
  if (stripCellStats(page, edge, strip, &st) == 0) return 1;
  const StripCell* c = strip->cells;
  int32_t spread, t;
  if (side == 1) {
    spread = c[st.largestStart].start - c[st.smallestStart].start;
    // The innermost start is the reference: with a largest start of 200 and a minimum length of
    // 149, t is 51, and a cell starting at 40 protrudes while one at 60 does not.
    t = c[st.largestStart].start - minimumLength;
  } else {
    spread = c[st.largestEnd].end - c[st.smallestEnd].end;
    t = c[st.smallestEnd].end + minimumLength;
  }
  if (spread < minimumLength) return 1;
  auto protrudes = [&](const StripCell& cell) {
    return cell.width > 0 && (side == 1 ? cell.start <= t : cell.end >= t);
  };
  int32_t made = 0;
  auto keep = [&](const StripCell* first, const StripCell* last, int64_t sum, int32_t n) {
    KeepRect r;
    protrusionRect(page, edge, strip, &r, first, last, &c[st.narrowest], int32_t(sum / n),
                   strip->vertical ? 0 : 1);
    if (fillClippedRect(page, &r, mask) == 0) return false;
    ++made;
    return true;
  };
  const StripCell* previous = nullptr;
  const StripCell *first = nullptr, *last = nullptr;
  bool inRun = false;
  int32_t n = 0;
  int64_t sum = 0;
  for (int32_t k = 0; k < strip->cellCount; ++k) {
    const StripCell& cell = c[k];
    if (!inRun) {
      if (protrudes(cell)) {
        inRun = true;
        n = 1;
        sum = cell.width;
        first = &cell;
        // Stays null until a second cell joins, so a run of one cell is never kept, however low
        // minimumCells is.
        last = nullptr;
      } else {
        // Remembers the cell just before a run for the check at the strip's end; an empty cell
        // clears it.
        previous = cell.width > 0 ? &cell : nullptr;
      }
      continue;
    }
    if (protrudes(cell)) {
      ++n;
      sum += cell.width;
      last = &cell;
      continue;
    }
    inRun = false;
    if (last != nullptr && n >= minimumCells && !keep(first, last, sum, n)) return 0;
  }
  // A run still open at the strip's end may just be the band widening. At 300 dpi it is dropped
  // when its mean width is 0 to 150 pixels above that of the cell before it: after a cell of width
  // 20, a mean of 160 is dropped and 200 is kept. Without a cell before it, it is kept.
  if (inRun && last != nullptr && n >= minimumCells) {
    const int64_t mean = sum / n;
    const bool likeBefore = previous != nullptr && mean - previous->width >= 0 &&
                            mean - previous->width <= int32_t(page->dpi * 0.5);
    if (!likeBefore && !keep(first, last, sum, n)) return 0;
  }
  *count = made;
  return 1;
}

int keepProtrusions(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                    TPicture* mask, int32_t* count) {
  *count = 0;
  // The spacing is a divisor below, so zero must leave here.
  if (strip->cellCount <= 0 || edge->cellSpacing <= 0) return 1;
  const double* c = page->contentBox;
  const double dx = (c[2] - c[0]) * 0.33333, dy = (c[3] - c[1]) * 0.33333;
  const bool thirds = dx > 0 && dy > 0;
  const bool startsLow = thirds && (strip->vertical ? c[0] + dx > strip->xmin : c[1] + dy > strip->ymin);
  const bool endsHigh = thirds && (strip->vertical ? strip->xmax > c[2] - dx : strip->ymax > c[3] - dy);
  // A side in an outer third of the content box faces the page edge, so bulges are sought on the
  // other side. A strip lying in neither outer third, or reaching both, is searched on both sides,
  // as is any strip when the content box has no extent.
  bool lowSide = !startsLow, highSide = !endsHigh;
  if (!lowSide && !highSide) lowSide = highSide = true;
  const int32_t R = page->dpi;
  // At 300 dpi with a spacing of 10 this is 301 / 10 = 30, times 0.75, cut to 22 cells; the length
  // below is 149 pixels.
  const int32_t minCells = int32_t(((R + 1) / edge->cellSpacing) * 0.75);
  const int32_t minLength = R / 2 - 1;
  int32_t made = 0;
  if (lowSide && keepProtrusionRuns(page, edge, strip, index, minCells, minLength, 1, mask, &made) == 0)
    return 0;
  *count += made;
  // Reset because keepProtrusionRuns may return without writing it, and the low side's count would
  // be added twice.
  made = 0;
  if (highSide && keepProtrusionRuns(page, edge, strip, index, minCells, minLength, 0, mask, &made) == 0)
    return 0;
  *count += made;
  return 1;
}

// Builds the mask in black, cuts the areas to keep in white, and puts the object's pixels outside
// the mask into the page. The page picture is touched only by the last step, so a failure before
// it leaves the page as it was.
int cleanBorderObject(scPage* page, EdgeObject* edge) {
  int32_t creases = 0;
  for (int32_t i = 0; i < edge->stripCount; ++i)
    if (edge->stripIndex[i]->stripClass == kStripCrease) ++creases;
  // Solid bands alone: the whole object is border.
  if (creases == 0) return 1;
  // GcColour reads the gc in its constructor, so this test must come first.
  if (page->gc == nullptr) return 0;
  PictureGuard mask{rastAllocRegisterImage(edge->picture)};
  if (mask.p == nullptr) return 0;
  GcColour colour(page->gc);
  colour.set(1);
  // keepLinkedStrips and the final pass share these marks, so they must start clear for each
  // object.
  for (int32_t i = 0; i < edge->stripCount; ++i) edge->stripIndex[i]->visited = 0;
  if (!buildMask(page, edge, mask.p)) return 0;
  {
    // Narrows the mask to the bands proper. fillBandRegions draws in the page's colour, so it must
    // run before the colour turns white.
    PictureGuard bands{rastAllocRegisterImage(edge->picture)};
    if (bands.p == nullptr || fillBandRegions(page, edge, bands.p) == 0 ||
        rastAndImage(mask.p, bands.p, 0) == 0)
      return 0;
  }

  colour.set(0);
  // What lies beyond the bands may have left the mask: the rest goes back.
  bool changed = true;
  const int32_t R = page->dpi;
  for (int32_t i = 0; i < edge->stripCount; ++i) {
    EdgeStrip* s = edge->stripIndex[i];
    if (s->stripClass == kStripNone || s->stripClass == kStripDemoted) continue;
    int32_t made = 0;
    if (keepLinkedStrips(page, edge, s, i, mask.p, &made) == 0) return 0;
    changed = changed || made > 0;
    // A candidate strip no more than half an inch across in either direction, 150 pixels at 300
    // dpi, is not searched for corners or bulges.
    const bool narrowBand = stripIsCandidate(s->stripClass) &&
                            (s->xmax - s->xmin <= R / 2 || s->ymax - s->ymin <= R / 2);
    if (narrowBand) continue;
    if (edge->linkCount > 1) {
      if (keepCornerAreas(page, edge, s, i, R / 2, mask.p, &made) == 0) return 0;
      changed = changed || made > 0;
    }
    if (keepProtrusions(page, edge, s, i, mask.p, &made) == 0) return 0;
    changed = changed || made > 0;
  }
  // Runs after all bands have had their turn: non-candidate strips that no band took up are cut
  // out with their whole box.
  for (int32_t i = 0; i < edge->stripCount; ++i) {
    EdgeStrip* s = edge->stripIndex[i];
    if (stripIsCandidate(s->stripClass) || s->visited) continue;
    const KeepRect r{s->xmin, s->ymin, s->xmax, s->ymax};
    if (fillClippedRect(page, &r, mask.p) == 0) return 0;
    s->visited = 1;
    changed = true;
  }
  if (!changed) return 1;
  PictureGuard kept{rastCopyImage(edge->picture)};
  if (kept.p == nullptr || rastAndNotImage(kept.p, mask.p, 0) == 0) return 0;
  return rastOrImage(page->image, kept.p, 1) != 0 ? 1 : 0;
}

// Gives each edge object its final class and settles what returns to the page. A failure with one
// object does not stop the others or change the result; it shows in page->edgeFailure.
int resolveEdgeObjects(scPage* page) {
  if (page == nullptr || page->edgeSet == nullptr) return 0;
  for (EdgeObject* e = page->edgeSet->objects; e != nullptr; e = e->next) {
    scObject* o = e->object;
    if (o == nullptr || o->objClass != kObjectEdge) continue;
    EdgeStrip* first = nullptr;
    for (int32_t i = 0; i < e->stripCount && first == nullptr; ++i)
      if (stripIsCandidate(e->stripIndex[i]->stripClass)) first = e->stripIndex[i];
    uint8_t verdict = kObjectBorder;
    if (first == nullptr) {
      verdict = kObjectNotBorder;
    } else if (first->stripClass == kStripSolid) {
      const int32_t w = o->width, h = o->height;
      // The middle third of the object's box: for xmin 0 and width 900 it runs from 300 to 600. A
      // page object of mass 5 or more that meets it both ways shows that the solid strip encloses
      // content, so the strip is demoted and the object goes back.
      const int32_t mx0 = o->xmin + w / 3, my0 = o->ymin + h / 3;
      const int32_t mx1 = o->xmin + 2 * (w / 3), my1 = o->ymin + 2 * (h / 3);
      for (int32_t i = 0; i < page->objectCount; ++i) {
        const scObject* p = page->objectArray[i];
        if (p->mass < 5 || p->xmin > mx1 || p->xmax < mx0 || p->ymin > my1 || p->ymax < my0)
          continue;
        verdict = kObjectSolidBand;
        first->stripClass = kStripDemoted;
        break;
      }
    }
    // With textSelect set nothing is erased: the object keeps the border class but goes back
    // through putEdgeObjectBack.
    if (verdict == kObjectBorder && page->textSelect == 0) {
      if (cleanBorderObject(page, e) != 0) {
        o->objClass = verdict;
        // Must skip putEdgeObjectBack, since cleaning has already returned what belongs to the
        // page.
        continue;
      }
      // A failed cleaning leaves the object as it was found: whole.
      page->edgeFailure = 1;
      verdict = kObjectNotBorder;
    }
    // An object that cannot be put back yet stays an edge object, so that
    // releasing the EdgeSet tries again.
    if (putEdgeObjectBack(page, e) != 0) o->objClass = verdict;
    else page->edgeFailure = 1;
  }
  return 1;
}
