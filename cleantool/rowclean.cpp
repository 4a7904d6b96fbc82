// Text-row cleaning: dot and character weights per region, the speck density
// around a row, and the deletion of light specks from speckled rows.
#include "cleantool/rowclean.h"

#include <algorithm>
#include <utility>

#include "cleantool/ftab.h"

namespace {

constexpr int32_t kSpeckMass = 12;      // lighter objects count as specks around a row
constexpr int32_t kSpeckledDensity = 29;  // rows above this are cleaned

// Totals over all rows of one region. The heaviest dot is kept apart so that the dot average can
// leave it out.
struct DotStats {
  int64_t charSum = 0, charCount = 0;
  int64_t dots = 0, dotSum = 0, dotMax = 0;
};

// Works in two passes because a dot is judged against the mean character mass of its own row,
// which the first pass finds from members at least half the character height.
void learnRow(const scPage* page, const scRow* row, int32_t upsideDown, DotStats& st) {
  const int32_t e = row->charHeight;
  // The band is tested against a member's top edge. Upright, with charHeight 30, baseLine 100 and
  // ymax 109, it runs from 89 to 106.
  const int32_t bandLo = upsideDown ? (row->topLine + 2 * row->ymin) / 3 : row->baseLine - e / 3 - 1;
  const int32_t bandHi = upsideDown ? row->topLine - 1 + e / 3 : (row->baseLine + 2 * row->ymax) / 3;
  int64_t sum = 0, count = 0;
  for (const scObject* m = row->members; m != nullptr; m = m->next) {
    if (m->height < e / 2) continue;
    // Mass as of a square character, so that a wide glyph weighs like a narrow one.
    sum += m->height < m->width ? int64_t(m->height) * m->mass / std::max(1, m->width) : m->mass;
    ++count;
  }
  st.charSum += sum;
  st.charCount += count;
  const int64_t c = count > 0 ? sum / count : 0;
  const int64_t heavy = page->dpi < 100 ? 1000 : int64_t(page->dpi) * 1000 / 300;
  for (const scObject* m = row->members; m != nullptr; m = m->next) {
    // With a row mean of 500 a dot needs a mass of at least 20. At 300 dpi a mean above 1000 also
    // sets a ceiling: for 1800 the mass must lie between 72 and 200.
    const bool dot = m->mass >= int64_t(c * 0.04 + 0.5) && m->mass > 9 && (c <= heavy || m->mass <= c / 9) &&
                     m->height <= int32_t(e * 0.3 + 0.5) && m->ymin >= bandLo && m->ymin <= bandHi;
    if (!dot) continue;
    ++st.dots;
    st.dotSum += m->mass;
    st.dotMax = std::max<int64_t>(st.dotMax, m->mass);
  }
}

// Unlinks specks from the row and marks them, but frees nothing and leaves the row's box and lines
// as they were. A character height below 4 makes quarter 0, so nothing is deleted.
void deleteSpecks(const scPage* page, scRow* row, int64_t limit) {
  const int32_t quarter = row->charHeight / 4;
  scObject* m = row->members;
  while (m != nullptr) {
    scObject* next = m->next;
    if (m->mpRatio < page->mpRatioLimit && m->mass < limit && m->height < quarter && m->width < quarter) {
      // Class 8 survives the deletion; other classes become 2.
      if (m->objClass != 8) m->objClass = 2;
      if (m->prev != nullptr) m->prev->next = next;
      else row->members = next;
      if (next != nullptr) next->prev = m->prev;
      m->next = m->prev = nullptr;
      --row->memberCount;
    }
    m = next;
  }
}

}  // namespace

int rowDotDensity(scPage* page, scRow* row, int32_t* specks, int32_t* ringArea) {
  // The cache holds density plus one, so 0 means not yet computed. A cached answer leaves specks
  // and ringArea unwritten.
  if (row->dotDensity != 0) return row->dotDensity - 1;
  int32_t x0 = row->xmin, y0 = row->ymin, x1 = row->xmax, y1 = row->ymax;
  // Back to page coordinates, which the grid query and the clamping need.
  if (row->transposed) std::swap(x0, y0), std::swap(x1, y1);
  const int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
  // A row 900 by 30 gets a margin of 20, so its ring covers 940 * 70 - 27000 = 38800; 12 specks
  // there give a density of 30, 11 give 28.
  const int64_t l = 2 * std::min(w, h) / 3;
  const int64_t rx0 = std::clamp<int64_t>(x0 - l, 0, page->width - 1);
  const int64_t ry0 = std::clamp<int64_t>(y0 - l, 0, page->height - 1);
  const int64_t rx1 = std::clamp<int64_t>(x1 + l, 0, page->width - 1);
  const int64_t ry1 = std::clamp<int64_t>(y1 + l, 0, page->height - 1);
  scQuery* q = newQuery(&page->queries);
  if (q == nullptr) return 0;
  queryGrid(&page->grid, int32_t(rx0), int32_t(ry0), int32_t(rx1), int32_t(ry1), 0, q, 1, 0);
  int32_t found = 0;
  for (int32_t i = 0; i < q->count; ++i) found += q->items[i]->mass < kSpeckMass ? 1 : 0;
  releaseQuery(q);
  const int64_t area = (ry1 - ry0) * (rx1 - rx0) - w * h;
  // An area below 1, possible when the page clips the margin, gives 0 instead of a division; the
  // cap leaves room for the added one.
  const int64_t density = area < 1 ? 0 : std::min<int64_t>(int64_t(found) * 100000 / area, INT32_MAX - 1);
  row->dotDensity = int32_t(density) + 1;
  if (specks != nullptr) *specks = found;
  if (ringArea != nullptr) *ringArea = int32_t(std::clamp<int64_t>(area, INT32_MIN, INT32_MAX));
  return int32_t(density);
}

void cleanRegionRows(scPage* page, scRegion* region, int32_t english, int32_t upsideDown) {
  DotStats st;
  // All rows are learnt before any is cleaned, so deletions cannot shift the limit between rows.
  for (const scRow* r = region->rows; r != nullptr; r = r->next) learnRow(page, r, upsideDown, st);
  const int64_t meanMass = st.charCount > 0 ? st.charSum / st.charCount : 0;
  const int64_t d1 = int64_t(meanMass * 0.04);
  int64_t dotLimit = d1;
  if (st.dots >= 2 && english != 0) {
    // For a mean mass of 500 and dots of 24, 28 and 60, d1 is 20, d2 is (52 / 2) / 2 = 13 and the
    // limit becomes 16. At least two dots are needed, or the divisor would be 0.
    const int64_t d2 = ((st.dotSum - st.dotMax) / (st.dots - 1)) / 2;
    dotLimit = (d1 + d2) / 2;
  }
  dotLimit = std::min<int64_t>(dotLimit, page->dpi < 100 ? 78 : int64_t(page->dpi) * 78 / 300);
  // Without any measured characters meanMass is 0, and so is the limit, which no mass falls below.
  const int64_t limit = std::min(meanMass / 5, dotLimit);
  for (scRow* r = region->rows; r != nullptr; r = r->next) {
    int32_t specks = 0, area = 0;
    if (rowDotDensity(page, r, &specks, &area) > kSpeckledDensity) deleteSpecks(page, r, limit);
  }
}

void clean_rows(scPage* page) {
  if (page == nullptr) return;
  // Drops the value left from an earlier page before the language is decided; both globals are
  // read only afterwards.
  isEnglish = -1;
  set_isEnglish(page);
  for (scRegion* g = page->regions; g != nullptr; g = g->next) cleanRegionRows(page, g, isEnglish, isUpsidedown);
}
