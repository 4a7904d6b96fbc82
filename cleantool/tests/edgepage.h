// Test support: a page record made the way the despeckle driver makes one
// (level-0 objects, drawing context, histogram buffers) around a picture of a
// model, and the pixel counts the border tests judge by.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "cleantool/deskew.h"
#include "cleantool/pageedges.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/bookscan.h"

namespace edgepage {

struct Page {
  scPage page{};
  rastGCRecord gc{1, 1};
  TPicture* picture = nullptr;

  Page(const testsupport::BitmapModel& m, int32_t dpi) {
    picture = testsupport::pictureFromModel(m);
    picture->columnDPI = picture->rowDPI = float(dpi);
    page.image = picture;
    page.dpi = dpi;
    page.width = int32_t(m.columns);
    page.height = int32_t(m.rows);
    page.xmax = page.width - 1;
    page.ymax = page.height - 1;
    page.gc = &gc;
    page.levels = newLevelChain(picture, 0, 0);
    if (page.levels != nullptr) {
      page.objects = page.levels->objects;
      page.objectArray = page.levels->array;
      page.objectCount = page.levels->count;
    }
    page.histogramSize = dpi;
    page.histogram = static_cast<int32_t*>(heap_alloc_zeroed(2 * size_t(dpi), sizeof(int32_t)));
    page.histogramWork = static_cast<int32_t*>(heap_alloc_zeroed(2 * size_t(dpi), sizeof(int32_t)));
  }
  ~Page() {
    freeEdgeSet(&page);
    freeLevelChain(page.levels);
    freePickPool();
    heap_free(page.histogram);
    heap_free(page.histogramWork);
    FreeTPicture(picture);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  testsupport::BitmapModel model() const { return testsupport::modelFromPicture(picture); }
};

// Straightens the scan as the despeckle driver does before it looks for
// edges, and turns the truth with it: the pixel truths by the same rotation,
// the points by its inverse. The measured angle, or NaN when deskew failed.
inline double deskewScan(bookscan::Scan& scan, int32_t dpi) {
  auto turn = [dpi](testsupport::BitmapModel& m, double* angle) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = float(dpi);
    bool ok = true;
    if (*angle != *angle) ok = Deskew(p, angle) == p;
    else if (*angle != 0) ok = RotateImage(p, *angle) == 1;
    m = testsupport::modelFromPicture(p);
    FreeTPicture(p);
    return ok;
  };
  double angle = std::nan("");
  if (!turn(scan.image, &angle) || !turn(scan.border, &angle) || !turn(scan.text, &angle))
    return std::nan("");
  const double cx = scan.image.columns / 2, cy = scan.image.rows / 2;
  const double C = std::cos(angle), S = std::sin(angle);
  auto back = [&](bookscan::Point& q) {
    const double dx = q.x - cx, dy = q.y - cy;
    q = {cx + dx * C + dy * S, cy - dx * S + dy * C};
  };
  for (auto& page : scan.corners)
    for (auto& q : page) back(q);
  back(scan.gutterTop);
  back(scan.gutterBottom);
  return angle;
}

// Pixels set in both models.
inline int64_t common(const testsupport::BitmapModel& a, const testsupport::BitmapModel& b) {
  int64_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] & b.pixels[i];
  return n;
}

inline int64_t count(const testsupport::BitmapModel& a) {
  int64_t n = 0;
  for (uint8_t v : a.pixels) n += v;
  return n;
}

}  // namespace edgepage
