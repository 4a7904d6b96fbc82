// Band regions: where a border band really lies along each of its strips, so
// that page content touching the band (a character that runs into the scan
// border or the binding shadow) is not erased with it. A band's inner edge
// is taken per cell as the median of its neighbours' edges, which a few
// touching characters do not move; the region runs from the band's outer side
// to that edge and a small allowance for a ragged edge.
#include <algorithm>
#include <vector>

#include "cleantool/borderclean.h"

namespace {

int32_t medianOf(std::vector<int32_t> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Median of f over the positive cells within two places of each positive cell.
std::vector<int32_t> smoothedEdge(const EdgeStrip* s, const std::vector<int32_t>& positive,
                                  int32_t (*f)(const StripCell&)) {
  std::vector<int32_t> out(positive.size());
  const int64_t n = int64_t(positive.size());
  for (int64_t i = 0; i < n; ++i) {
    std::vector<int32_t> window;
    for (int64_t j = std::max<int64_t>(0, i - 2); j <= std::min(n - 1, i + 2); ++j)
      window.push_back(f(s->cells[positive[size_t(j)]]));
    out[size_t(i)] = medianOf(window);
  }
  return out;
}

int32_t startOf(const StripCell& c) { return c.start; }
int32_t endOf(const StripCell& c) { return c.end - 1; }

}  // namespace

int fillBandRegions(scPage* page, EdgeObject* edge, TPicture* picture) {
  const int32_t margin = std::max(2, page->dpi / 100);
  for (int32_t i = 0; i < edge->stripCount; ++i) {
    const EdgeStrip* s = edge->stripIndex[i];
    if (!stripIsCandidate(s->stripClass) || s->cellCount <= 0) continue;
    const KeepRect box = stretchedStripBox(page, s);
    const bool vertical = s->vertical != 0;
    const int32_t acrossLo = vertical ? box.xmin : box.ymin;
    const int32_t acrossHi = vertical ? box.xmax : box.ymax;
    const int32_t alongLo = vertical ? box.ymin : box.xmin;
    const int32_t alongHi = vertical ? box.ymax : box.xmax;
    // Which sides of the band face the page: the low one for a band on the
    // high side of the page, the high one for a band on the low side, both
    // for a gutter.
    const int32_t third = s->side % 3;
    const bool lowInner = third != 0, highInner = third != 2;
    std::vector<int32_t> positive;
    for (int32_t k = 0; k < s->cellCount; ++k)
      if (s->cells[k].width > 0) positive.push_back(k);
    if (positive.empty()) continue;
    const std::vector<int32_t> lows = smoothedEdge(s, positive, startOf);
    const std::vector<int32_t> highs = smoothedEdge(s, positive, endOf);
    size_t p = 0;  // the positive cell at or after cell k
    for (int32_t k = 0; k < s->cellCount; ++k) {
      const StripCell& c = s->cells[k];
      const int32_t from = k == 0 ? alongLo : (s->cells[k - 1].position + c.position) / 2 + 1;
      const int32_t to = k == s->cellCount - 1 ? alongHi
                                              : (c.position + s->cells[k + 1].position) / 2;
      int32_t lo = acrossLo, hi = acrossHi;
      while (p < positive.size() && positive[p] < k) ++p;
      if (c.width > 0) {
        // The band at this cell and its neighbours, the widest of them.
        int32_t low = lows[p], high = highs[p];
        for (size_t q = p > 0 ? p - 1 : 0; q <= std::min(p + 1, positive.size() - 1); ++q) {
          low = std::min(low, lows[q]);
          high = std::max(high, highs[q]);
        }
        if (lowInner) lo = std::max(acrossLo, low - margin);
        if (highInner) hi = std::min(acrossHi, high + margin);
      }
      const KeepRect r = vertical ? KeepRect{lo, from, hi, to} : KeepRect{from, lo, to, hi};
      if (fillClippedRect(page, &r, picture) == 0) return 0;
    }
  }
  return 1;
}
