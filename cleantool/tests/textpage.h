// Test support: a page model prepared as the despeckle driver prepares it before its
// analysis steps (levels, statistics, content box, grid).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cleantool/scpage.h"
#include "cleantool/tests/textdraw.h"
#include "cr2vlib/tests/vrtest.h"
#include "tests/support/bitmap_model.h"

namespace textpage {

// A page model over the picture as the driver leaves it before row detection.
struct Page {
  // Value-initialised, so a field the constructor does not reach is zero or null; the destructor
  // reads levels and rowLevels even after an early return.
  scPage page{};
  // Backing storage for p.histogram and p.histogramWork: each holds twice histogramSize entries
  // and must not be resized while the page is in use.
  std::vector<int32_t> histogram, work;

  explicit Page(TPicture* picture) {
    scPage& p = page;
    p.image = picture;
    p.dpi = scPageDpi(picture);
    p.width = int32_t(picture->columns);
    p.height = int32_t(picture->rows);
    p.xmax = p.width - 1;
    p.ymax = p.height - 1;
    // The lower bounds take over at low resolution: 300 dpi gives a minSize of 10, while 100 dpi
    // gives 3.3 and is raised to 5.
    p.minSize = int32_t(std::max(p.dpi / 30.0, 5.0));
    p.smoothWidth = int32_t(std::max(p.dpi / 100.0, 2.0));
    p.bigSize = int32_t(p.dpi * 0.75);
    p.histogramSize = p.dpi;
    histogram.assign(size_t(2 * p.dpi), 0);
    work.assign(size_t(2 * p.dpi), 0);
    p.histogram = histogram.data();
    p.histogramWork = work.data();
    p.mpRatioLimit = 75;
    p.levels = newLevelChain(picture, 1, 0);
    // Without levels the object list, content box and grid stay zeroed, so a test has to check
    // page.levels before using them.
    if (p.levels == nullptr) return;
    p.objects = p.levels->objects;
    p.objectArray = p.levels->array;
    p.objectCount = p.levels->count;
    levelStatistics(p.levels, 0);
    p.graphicsPage = p.levels->graphics;
    // The box starts inside out so that the first object sets all four sides; a page without
    // objects is put back to zeros below.
    p.contentBox[0] = p.contentBox[1] = 1e9;
    p.contentBox[2] = p.contentBox[3] = -1;
    for (int32_t i = 0; i < p.objectCount; ++i) {
      const scObject* o = p.objectArray[i];
      p.contentBox[0] = std::min<double>(p.contentBox[0], o->xmin);
      p.contentBox[1] = std::min<double>(p.contentBox[1], o->ymin);
      p.contentBox[2] = std::max<double>(p.contentBox[2], o->xmax);
      p.contentBox[3] = std::max<double>(p.contentBox[3], o->ymax);
    }
    if (p.objectCount == 0) p.contentBox[0] = p.contentBox[1] = p.contentBox[2] = p.contentBox[3] = 0;
    buildGrid(p.levels, 0, 1, std::max(p.xmax, p.ymax), &p.grid);
  }
  ~Page() {
    freeLevelChain(page.levels);
    freeLevelChain(page.rowLevels);
  }
  // A copy would free the same level chains a second time and point into the other page's vectors.
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
};

inline TPicture* picture(const testsupport::BitmapModel& m, double dpi) {
  TPicture* p = testsupport::pictureFromModel(m);
  // A null picture is passed on to the caller, who must test it before building a Page, which
  // dereferences it at once.
  if (p != nullptr) p->columnDPI = p->rowDPI = float(dpi);
  return p;
}

}  // namespace textpage
