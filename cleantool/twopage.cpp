// Two-page handling: borders and gutter of the straightened scan, then either
// the single page's outline as active area or the two pages cut apart,
// straightened and cleaned one by one on pictures of their own and put
// together in a new picture that replaces the scan only once all went well.
#include "cleantool/twopage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cleantool/borderclean.h"
#include "cleantool/deskew.h"
#include "cleantool/pageclean.h"
#include "cleantool/pageedges.h"
#include "cr2vlib/ogmm.h"
#include "korvane/mirror.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"
#include "rastapi/rastapi.h"

namespace {

struct Owned {
  TPicture* p = nullptr;
  ~Owned() {
    if (p != nullptr) rastFreeImage(p);
  }
  TPicture* release() {
    TPicture* q = p;
    p = nullptr;
    return q;
  }
};

// A fresh scratch heap (and object memory) between pages: what the last page
// left there goes at once.
bool freshMemory() {
  FreeNamedHeap(rastHeap);
  rastHeap = AllocNamedHeap(0, "Despeckle");
  return rastHeap != nullptr && (ogmmReady() || VYR_initOGMMPool() != 0);
}

// Objects whose box centre lies outside the single page's outline are removed.
void markOutsideOutline(scPage* page, const G_POINT* v) {
  const int32_t left = int32_t(std::min(v[0].x, v[3].x)), right = int32_t(std::max(v[1].x, v[2].x));
  const int32_t top = int32_t(std::min(v[0].y, v[1].y)), bottom = int32_t(std::max(v[2].y, v[3].y));
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    const int32_t cx = (o->xmin + o->xmax) / 2, cy = (o->ymin + o->ymax) / 2;
    if (cx < left || cx > right || cy < top || cy > bottom) o->objClass = 2;
  }
}

// Where a page turned in place about its centre by `angle` is placed back.
void correctOrigin(int k, int32_t kind, double angle, const TPicture* p, double* left,
                   double* top) {
  if (angle == 0) return;
  const double hy = double(p->rows - p->rows / 2), hx = double(p->columns - p->columns / 2);
  const double G = std::sqrt(hy * hy + hx * hx);
  const double t = std::asin(hy / G) - angle;
  const double dx = std::fabs(hx - G * std::cos(t)), dy = std::fabs(hy - G * std::sin(t));
  if (k == 0) {
    if (kind == 1) *left += angle >= 0 ? -dx : dx, *top -= dy;
    else *top += angle >= 0 ? -dy : dy, *left -= dx;
  } else {
    if (kind == 1) *left += angle <= 0 ? -dx : dx, *top += dy;
    else *top += angle <= 0 ? -dy : dy, *left += dx;
  }
}

}  // namespace

bool twoPageCandidate(const scPage* page) {
  if (page == nullptr || page->sizeClass > 2) return false;
  if (page->sizeClass != 1) return true;
  const double inches = double(std::max(page->width, page->height)) / double(page->dpi);
  return inches < 13;
}

TPicture* cutWindow(const TPicture* picture, int32_t left, int32_t top, int32_t right,
                    int32_t bottom) {
  if (left > right || top > bottom) return nullptr;
  TPicture* out = AllocTPicture(uint32_t(bottom - top + 1), uint32_t(right - left + 1));
  if (out == nullptr) return nullptr;
  out->columnDPI = picture->columnDPI;
  out->rowDPI = picture->rowDPI;
  std::vector<int32_t> runs(size_t(right - left + 1) + 8);
  for (int32_t y = top; y <= bottom; ++y) {
    GetSlineTPicture(picture, uint32_t(y), runs.data(), uint32_t(left), uint32_t(right), nullptr);
    OffsetSline(runs.data(), -left);
    if (PutSlineTPicture(out, uint32_t(y - top), runs.data(), 1) == 0) {
      FreeTPicture(out);
      return nullptr;
    }
  }
  return out;
}

int placePicture(TPicture* destination, const TPicture* picture, int32_t left, int32_t top) {
  const int64_t columns = destination->columns;
  std::vector<int32_t> runs(size_t(picture->columns) + 8);
  for (uint32_t y = 0; y < picture->rows; ++y) {
    const int64_t row = int64_t(y) + top;
    if (row < 0 || row >= int64_t(destination->rows)) continue;
    GetSlineTPicture(picture, y, runs.data(), 0, picture->columns - 1, nullptr);
    for (size_t i = 0; runs[i] != -1; i += 2) {
      const int64_t first = std::max<int64_t>(runs[i] + int64_t(left), 0);
      const int64_t last = std::min<int64_t>(runs[i + 1] - 1 + int64_t(left), columns - 1);
      if (first > last) continue;
      if (FillSpanTPicture(destination, uint32_t(row), int32_t(first), int32_t(last), 1) == 0)
        return 0;
    }
  }
  return 1;
}

int cleanBookScan(scPage** pagePointer, TPicture* work, int32_t flags, TPicture** before) {
  scPage* page = *pagePointer;
  findPageEdges(page, 1);
  if (page->edgeFailure != 0) return 0;
  if (page->edgeSet == nullptr) return analyzePage(page, work, 1);
  resolveEdgeObjects(page);
  // A border judged without all its memory is no cleaning to keep.
  if (page->edgeFailure != 0) return 0;
  const EdgeSet* set = page->edgeSet;
  const int32_t kind = set->gutterKind;
  G_POINT outline[2][4];
  for (int k = 0; k < 2; ++k) std::copy(set->outlines[k].vertlst, set->outlines[k].vertlst + 4, outline[k]);
  if (kind == 0) {
    page->xmin = int32_t(outline[0][0].x);
    page->ymin = int32_t(outline[0][0].y);
    page->xmax = int32_t(outline[0][2].x);
    page->ymax = int32_t(outline[0][2].y);
    markOutsideOutline(page, outline[0]);
    return analyzePage(page, work, 1);
  }

  // Two pages: each cut out by its outline's box.
  Owned pages[2];
  double left[2], top[2];
  const double lastX = double(work->columns) - 1, lastY = double(work->rows) - 1;
  for (int k = 0; k < 2; ++k) {
    const G_POINT* v = outline[k];
    left[k] = std::clamp(std::min(v[0].x, v[3].x), 0.0, lastX);
    top[k] = std::clamp(std::min(v[0].y, v[1].y), 0.0, lastY);
    const double right = std::clamp(std::max(v[1].x, v[2].x), 0.0, lastX);
    const double bottom = std::clamp(std::max(v[2].y, v[3].y), 0.0, lastY);
    pages[k].p = cutWindow(work, int32_t(left[k]), int32_t(top[k]), int32_t(right), int32_t(bottom));
    if (pages[k].p == nullptr) return 0;
  }
  // The whole scan stays transposed until the pages are back in it.
  const bool transposed = page->transposed != 0;
  page->transposed = 0;
  *pagePointer = nullptr;
  freePage(page);

  for (int k = 0; k < 2; ++k) {
    if (!freshMemory()) return 0;
    double angle = 0;
    rastLastError = RAST_OK;
    Deskew(pages[k].p, &angle);
    if (rastLastError != RAST_OK || !freshMemory()) return 0;
    correctOrigin(k, kind, angle, pages[k].p, &left[k], &top[k]);
  }
  Owned straight;
  if (before != nullptr) {
    straight.p = rastAllocRegisterImage(work);
    if (straight.p == nullptr) return 0;
    for (int k = 0; k < 2; ++k)
      if (placePicture(straight.p, pages[k].p, int32_t(left[k]), int32_t(top[k])) == 0) return 0;
  }
  for (int k = 0; k < 2; ++k) {
    if (k > 0 && !freshMemory()) return 0;
    // A blank page (a verso, say) has nothing to clean.
    if (rastImageIsAllWhite(pages[k].p) != 0) continue;
    scPage* one = createPage(pages[k].p, flags);
    if (one == nullptr) return 0;
    *pagePointer = one;
    const int done = analyzePage(one, pages[k].p, k + 1);
    *pagePointer = nullptr;
    freePage(one);
    if (done == 0 || !freshMemory()) return 0;
  }
  Owned whole{rastAllocRegisterImage(work)};
  if (whole.p == nullptr) return 0;
  for (int k = 0; k < 2; ++k)
    if (placePicture(whole.p, pages[k].p, int32_t(left[k]), int32_t(top[k])) == 0) return 0;
  if (transposed && (MirrorDiagonalTPicture(whole.p) == 0 ||
                     (straight.p != nullptr && MirrorDiagonalTPicture(straight.p) == 0)))
    return 0;
  // The scan takes the pages' shape back, then their content.
  if (transposed && MirrorDiagonalTPicture(work) == 0) return 0;
  if (replacePictureContent(work, whole.p) == 0) return 0;
  if (before != nullptr) *before = straight.release();
  return 1;
}
