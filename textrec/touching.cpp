// Where to cut touching characters: the bitmap's feature columns matched by
// level building against the reference patterns (the cheapest chain of
// references, one after another, that covers the bitmap), the cuts read back
// from where each reference of the chain ends; with the splitter's switch.
#include "textrec/touching.h"

#include <cmath>

#include "textrec/textengine.h"

namespace {

// The match tables have a fixed size, so a match allocates nothing.
struct MatchTables {
  float D[TOUCH_MAX_REFERENCES][TOUCH_MAX_FEATURES];
  int16_t B[TOUCH_MAX_REFERENCES][TOUCH_MAX_FEATURES];
  float P[TOUCH_MAX_REFERENCES][TOUCH_MAX_FEATURES];
  int16_t PB[TOUCH_MAX_REFERENCES][TOUCH_MAX_FEATURES];
  int32_t path[TOUCH_MAX_FEATURES];
  int32_t back[TOUCH_MAX_FEATURES];
};

MatchTables& tables() {
  static MatchTables t;
  return t;
}

int32_t splittingOn = 0;

double distance(const touchFeatureColumn& a, const touchFeatureColumn& b) {
  const double d[6] = {a.min - b.min, a.max - b.max, a.rho - b.rho,
                       a.ls - b.ls,   a.us - b.us,   a.md - b.md};
  double sum = 0;
  for (double v : d) sum += v * v;
  return sum;
}

// The first reference with the lowest cost of ending at this column.
void bestEnding(MatchTables& t, int32_t j) {
  int32_t best = 0;
  for (int32_t k = 1; k < touchReferenceCount(); ++k) {
    const int32_t last = touchReference(k)->count - 1, bestLast = touchReference(best)->count - 1;
    if (double(t.D[k][last]) < double(t.D[best][bestLast])) best = k;
  }
  t.path[j] = best;
  t.back[j] = t.B[best][touchReference(best)->count - 1];
}

}  // namespace

// Fills the path and back tables for the bitmap's feature columns.
void matchTouchPatterns(const touchRefPattern* u) {
  MatchTables& t = tables();
  const touchWeights w = touchMatchWeights();
  const int32_t refs = touchReferenceCount();
  for (int32_t k = 0; k < refs; ++k) {
    const touchRefPattern& r = *touchReference(k);
    double sum = 0;
    for (int32_t m = 0; m < r.count; ++m) {
      sum += distance(u->columns[0], r.columns[m]);
      t.D[k][m] = float(sum);
      t.B[k][m] = -1;
    }
  }
  bestEnding(t, 0);
  for (int32_t j = 1; j < u->count; ++j) {
    for (int32_t k = 0; k < refs; ++k)
      for (int32_t m = 0; m < touchReference(k)->count; ++m) {
        t.P[k][m] = t.D[k][m];
        t.PB[k][m] = t.B[k][m];
      }
    const touchFeatureColumn& uj = u->columns[j];
    for (int32_t k = 0; k < refs; ++k) {
      const touchRefPattern& r = *touchReference(k);
      // The comparison leaves the penalty out, so that a later reference a
      // little dearer than an earlier one still becomes the entry.
      double a = 1e20;
      for (int32_t l = 0; l < refs; ++l) {
        const double ending = t.P[l][touchReference(l)->count - 1];
        if (ending < a) a = ending + w.newRefPenalty;
      }
      const double f0 = distance(uj, r.columns[0]);
      if (double(t.P[k][0]) > a) {
        t.D[k][0] = float(f0 + a);
        t.B[k][0] = int16_t(j - 1);
      } else {
        t.D[k][0] = float(f0 + t.P[k][0]);
      }
      for (int32_t m = 1; m < r.count; ++m) {
        const double f = distance(uj, r.columns[m]);
        double best = 1e20;
        int16_t from = -1;
        const double diagonal = f + t.P[k][m - 1];
        const double across = w.stretchWeight * f + t.P[k][m];
        const double down = w.stretchWeight * f + t.D[k][m - 1];
        if (diagonal < best) best = diagonal, from = t.PB[k][m - 1];
        if (across < best) best = across, from = t.PB[k][m];
        if (down < best) best = down, from = t.B[k][m - 1];
        t.D[k][m] = float(best);
        t.B[k][m] = from;
      }
    }
    bestEnding(t, j);
  }
}

// The cut positions from the back pointers, left to right; their count.
int32_t readSplitPositions(const touchRefPattern* u, int32_t* positions) {
  const MatchTables& t = tables();
  int32_t ends[TOUCH_MAX_POSITIONS];
  int32_t count = 0;
  for (int32_t c = u->count - 1; c >= 0 && c < u->count && count < TOUCH_MAX_POSITIONS - 1;
       c = t.back[c])
    ends[count++] = int32_t(std::round(u->stepsize * c + u->stepsize / 2));
  positions[0] = 0;
  for (int32_t i = 0; i < count; ++i) positions[i + 1] = ends[count - 1 - i];
  return count + 1;
}

int32_t findSplitPositions(const touchBitmap* bitmap, int32_t* n, int32_t* positions) {
  *n = 0;
  touchRefPattern features;
  if (touchReferenceCount() == 0 || !patternFeatures(bitmap, &features)) return 0;
  matchTouchPatterns(&features);
  *n = readSplitPositions(&features, positions);
  return 1;
}

int32_t touchSplittingEnabled() { return splittingOn; }

int32_t textTouchInit(const char* costFile, const char* referenceFile) {
  if (!referenceFile || !referenceFile[0]) {
    freeRefPatterns();
    splittingOn = 0;
    return 1;
  }
  readTouchCosts(costFile);
  const int32_t status = readRefPatterns(referenceFile);
  if (status == 0) splittingOn = 1;
  return status;
}
