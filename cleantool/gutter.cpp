// Gutter choice and page outlines: the best crease candidate of each side of
// the page, the gutter band of a two-page scan (a band meeting a border in a
// T, else the best band of the middle thirds), and the one or two page
// outlines the border bands and the gutter leave.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cleantool/pageedges.h"

namespace {

// Calls f(edge, strip) for the candidates of every edge object, edge objects
// in list order and strips in index order.
template <class F>
void forEachCandidate(const scPage* page, F f) {
  for (EdgeObject* e = page->edgeSet->objects; e != nullptr; e = e->next)
    for (int32_t i = 0; i < e->stripCount; ++i)
      if (stripIsCandidate(e->stripIndex[i]->stripClass)) f(e, e->stripIndex[i]);
}

// The break leaves only the strip loop, so a later edge object overrides an earlier one: the
// answer is the first candidate of that side in the last edge object that has one, or null when
// none has.
EdgeStrip* searchSide(const scPage* page, int32_t side) {
  EdgeStrip* answer = nullptr;
  for (EdgeObject* e = page->edgeSet->objects; e != nullptr; e = e->next)
    for (int32_t i = 0; i < e->stripCount; ++i) {
      EdgeStrip* s = e->stripIndex[i];
      if (stripIsCandidate(s->stripClass) && s->side == side) {
        answer = s;
        break;
      }
    }
  return answer;
}

// A strip counts as vertical when its start points spread less in x than in y; an exact diagonal
// is treated as horizontal. With a content box 1700 wide and 2200 high, a vertical strip needs an
// offset of at most 170 and a length of at least 1100.
bool acceptable(const scPage* page, const EdgeStrip* s) {
  if (s == nullptr) return false;
  const bool vertical = std::abs(s->lastStart.x - s->firstStart.x) <
                        std::abs(s->lastStart.y - s->firstStart.y);
  const double* c = page->contentBox;
  const double across = vertical ? c[2] - c[0] : c[3] - c[1];
  const double along = vertical ? c[3] - c[1] : c[2] - c[0];
  return s->offset <= int32_t(across / 10) && s->length >= int32_t(along * 0.5);
}

}  // namespace

// Strips are scored by dominant width plus length, so 12 + 900 beats 20 + 880. Losers are
// reclassed before the gutter is chosen, because that choice reads the strip classes. Strips that
// tie for best all keep their class.
EdgeStrip* keepBestCreasePerSide(scPage* page) {
  int32_t counts[6] = {};
  forEachCandidate(page, [&](EdgeObject*, EdgeStrip* s) {
    if (s->side >= 0 && s->side < 6) ++counts[s->side];
  });
  for (int32_t side = 0; side < 6; ++side) {
    if (counts[side] <= 1) continue;
    EdgeStrip* chosen[20];
    int32_t n = 0, best = INT32_MIN;
    // The best score is known only after the whole walk, so reclassing waits for the loop below.
    // The test on n keeps writes inside chosen.
    forEachCandidate(page, [&](EdgeObject*, EdgeStrip* s) {
      if (s->side != side || n == 20) return;
      chosen[n++] = s;
      best = std::max(best, s->dominantWidth + s->length);
    });
    for (int32_t k = 0; k < n; ++k)
      if (chosen[k]->dominantWidth + chosen[k]->length < best) chosen[k]->stripClass = kStripNone;
  }
  return chooseGutterStrip(page);
}

// Works from the links between strips and does not look at strip classes. inMiddle may be null.
EdgeStrip* findTJunctionGutter(scPage* page, int* inMiddle) {
  const double* c = page->contentBox;
  const int32_t R = page->dpi;
  EdgeStrip* winner = nullptr;
  int32_t taken = 0;
  for (EdgeObject* e = page->edgeSet->objects; e != nullptr && taken < 20; e = e->next)
    for (const StripLink* link = e->links; link != nullptr && taken < 20; link = link->next) {
      const int32_t sum = link->sum;
      if (sum != 10 && sum != 18 && sum != 13 && sum != 15) continue;
      EdgeStrip* s = edgeStripAt(e, sum == 10 || sum == 18 ? link->horizontal : link->vertical);
      if (s == nullptr) continue;
      double freeGap = 0, joinedGap = 0;
      if (sum == 10) freeGap = c[2] - s->xmax, joinedGap = s->xmin - c[0];
      else if (sum == 18) freeGap = s->xmin - c[0], joinedGap = c[2] - s->xmax;
      else if (sum == 13) freeGap = c[3] - s->ymax, joinedGap = s->ymin - c[1];
      else freeGap = s->ymin - c[1], joinedGap = c[3] - s->ymax;
      // The joined end must lie within a quarter of the dpi of its border, while the opposite end
      // may stop up to a full dpi short: 75 and 300 pixels at 300 dpi. Fractions are cut off
      // first, and a strip reaching past the content box gives a negative gap, which passes.
      if (int32_t(freeGap) > R || int32_t(joinedGap) > R / 4) continue;
      ++taken;
      if (s->side != 1 && s->side != 4) continue;
      // The strict comparison keeps the earlier strip when offsets are equal.
      if (winner == nullptr || s->offset < winner->offset) winner = s;
    }
  if (inMiddle != nullptr) *inMiddle = winner != nullptr ? 1 : 0;
  return winner;
}

// A T junction wins outright, without the offset and length limits of acceptable. Otherwise the
// page shape sets which side is tried first, a square page counting as portrait; null means no
// gutter.
EdgeStrip* chooseGutterStrip(scPage* page) {
  int inMiddle = 0;
  if (EdgeStrip* t = findTJunctionGutter(page, &inMiddle)) return t;
  const bool portrait = page->image->rows >= page->image->columns;
  EdgeStrip* answers[2] = {searchSide(page, portrait ? 1 : 4), searchSide(page, portrait ? 4 : 1)};
  for (EdgeStrip* s : answers)
    if (acceptable(page, s)) return s;
  return nullptr;
}

// Edges start at the content box and are replaced where a border candidate exists. A null gutter
// matches no strip, so gutterKind stays 0 and one outline results.
int setPageOutlines(scPage* page, EdgeStrip* gutter) {
  EdgeSet* set = page->edgeSet;
  set->gutterKind = 0;
  const double* c = page->contentBox;
  double topL = c[1], topR = c[1], bottomL = c[3], bottomR = c[3];
  double leftT = c[0], leftB = c[0], rightT = c[2], rightB = c[2];
  double gutterA = 0, gutterB = 0;  // at the top and bottom, or at the left and right
  forEachCandidate(page, [&](EdgeObject*, EdgeStrip* s) {
    switch (s->side) {
      case 0:
        // The 3 pixels move the edge inward, off the band: ends at y 40 and 46 give a top edge
        // from 43 to 49.
        topL = s->firstEnd.y + 3, topR = s->lastEnd.y + 3;
        break;
      case 2:
        bottomL = s->firstStart.y - 3, bottomR = s->lastStart.y - 3;
        break;
      case 3:
        leftT = s->firstEnd.x + 3, leftB = s->lastEnd.x + 3;
        break;
      case 5:
        rightT = s->firstStart.x - 3, rightB = s->lastStart.x - 3;
        break;
      case 1:
        gutterA = (s->firstStart.y + s->firstEnd.y) / 2;
        gutterB = (s->lastStart.y + s->lastEnd.y) / 2;
        if (s == gutter) set->gutterKind = 1;
        break;
      case 4:
        gutterA = (s->firstStart.x + s->firstEnd.x) / 2;
        gutterB = (s->lastStart.x + s->lastEnd.x) / 2;
        if (s == gutter) set->gutterKind = 2;
        break;
      default:
        break;
    }
  });
  // Corners run top left, top right, bottom right, bottom left. The second outline is written only
  // when gutterKind is not 0, so check that before reading it.
  G_POINT* one = set->outlines[0].vertlst;
  G_POINT* two = set->outlines[1].vertlst;
  one[0] = {leftT, topL};
  if (set->gutterKind == 2) {
    // The gutter meets a slanted edge at its mean height, so 43 and 49 give 46, and both pages
    // share those two corners.
    const double mt = (topL + topR) / 2, mb = (bottomL + bottomR) / 2;
    one[1] = {gutterA, mt}, one[2] = {gutterB, mb}, one[3] = {leftB, bottomL};
    two[0] = {gutterA, mt}, two[1] = {rightT, topR}, two[2] = {rightB, bottomR},
    two[3] = {gutterB, mb};
  } else if (set->gutterKind == 1) {
    const double ml = (leftT + leftB) / 2, mr = (rightT + rightB) / 2;
    one[1] = {rightT, topR}, one[2] = {mr, gutterB}, one[3] = {ml, gutterA};
    two[0] = {ml, gutterA}, two[1] = {mr, gutterB}, two[2] = {rightB, bottomR},
    two[3] = {leftB, bottomL};
  } else {
    one[1] = {rightT, topR}, one[2] = {rightB, bottomR}, one[3] = {leftB, bottomL};
  }
  return 1;
}
