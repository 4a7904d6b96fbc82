// The deskew entry point: measures the page's skew by its text rows, or by
// its long lines when the rows give no clear answer, and straightens the
// page. The caller's object memory is set aside for the run and every report
// of the measurement ends at this door, with the page left as it was and the
// failure in the last-error word.
#include "cleantool/deskew.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"
#include "rastapi/rastapi.h"

namespace {

constexpr int32_t kBins = 512;
// The measure is good to about 0.05 degree on text: a smaller angle is as
// likely noise as skew, and turning by it would only move pixels.
constexpr double kLeastTurn = 0.05 * std::numbers::pi / 180;
// Row votes this close to the winner count in its spread; farther ones are
// stray rows (a table, a turned label) that say nothing of the page's bend.
constexpr double kRowWindow = std::numbers::pi / 180;

struct DeskewRun {
  HeapHandle heap = nullptr;
  scLevel* levels = nullptr;
  scGrid grid{};
  ~DeskewRun() {
    freeGrid(&grid);
    if (levels != nullptr) freeLevelChain(levels);
    if (heap != nullptr) FreeNamedHeap(heap);
  }
};

// The level's objects back in one list, in their array order and upright.
void relinkObjects(scLevel* level) {
  level->objects = nullptr;
  level->bigObjects = nullptr;
  for (int32_t i = level->count - 1; i >= 0; --i) {
    scObject* o = level->array[i];
    if (o->transposed != 0) transposeObject(o);
    o->prev = nullptr;
    o->next = level->objects;
    if (level->objects != nullptr) level->objects->prev = o;
    level->objects = o;
  }
}

// Whether the measured angle turns the page.
bool turns(double angle) { return std::isfinite(angle) && std::fabs(angle) >= kLeastTurn; }

// False when memory ran out before the measure was whole.
bool measure(DeskewRun& run, TPicture* picture, double* angleOut) {
  const int32_t dpi = std::max(1, scPageDpi(picture));
  const int32_t halfWidth = int32_t(std::max(dpi / 101.0, 2.0));
  const int32_t minHeight = dpi < 180 ? 5 : dpi / 30;
  const uint64_t entries = uint64_t(kBins + 10) + 2 * uint64_t(halfWidth);
  run.heap = AllocNamedHeap(0, "Deskew");
  auto* histogram = run.heap ? static_cast<int32_t*>(HeapAlloc(run.heap, 0, entries * 4)) : nullptr;
  if (histogram == nullptr)
    vrLogError("cleantool/source/deskew", 696, VR_LEVEL_FATAL, VR_ERR_NOMEM,
               "vrobjsch - Insufficient memory", nullptr, 0);
  auto* work = static_cast<int32_t*>(HeapAlloc(run.heap, 0, entries * 4));
  if (work == nullptr)
    vrLogError("cleantool/source/deskew", 698, VR_LEVEL_FATAL, VR_ERR_NOMEM,
               "vrobjsch - Insufficient memory", nullptr, 0);

  *angleOut = 0.0;
  // A page lower or narrower than one pixel of the quarter level has no rows
  // to measure; its level cannot be made, and that is no shortage of memory.
  if (picture->rows < 4 || picture->columns < 4) return true;
  run.levels = newLevelChain(picture, 2, 0);
  // Without objects there is no level, and nothing to measure.
  if (run.levels == nullptr) return TPictureIsAllWhite(picture) != 0;
  scLevel* level0 = run.levels;
  const int32_t kind = levelStatistics(run.levels, 2);
  scLevel* level2 = findLevel(run.levels, 2);
  int orientation = level2 != nullptr ? level2->tallText : 0;

  double angle = 0.0;
  double passAngle[2] = {0.0, 0.0};
  int32_t passCount[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    std::memset(histogram, 0, size_t(entries * 4));
    std::memset(work, 0, size_t(entries * 4));
    relinkObjects(level0);
    if (buildGrid(level0, orientation, minHeight, dpi, &run.grid) == 0) return false;
    for (const scGridCell* c = run.grid.cells; c != run.grid.cells + run.grid.count; ++c)
      for (const scObject* o = c->head; o != nullptr; o = o->next)
        if (o->height < kBins && int64_t(o->height) < 8 * int64_t(o->width) &&
            int64_t(o->width) < 8 * int64_t(o->height))
          ++histogram[o->height];
    smoothPeaks(histogram, work, kBins, halfWidth);
    int32_t peaks[5];
    for (int32_t& p : peaks) p = takePeak(histogram, kBins, halfWidth, nullptr);
    int32_t low = std::min(peaks[0], peaks[1]), high = std::max(peaks[0], peaks[1]);
    if (kind == 2) low = high;
    measureRowSkew(level0, &run.grid, low, high, orientation);
    double a = 0.0;
    const int32_t count = bestAngle(1, &a);
    if (count > 2) {
      // Rows spread over several bins with the winner holding less than half
      // their weight, and more than the turn itself, are bent (a page curling
      // toward the binding), not turned.
      double share = 1.0;
      const double spread = angleSpread(a, kRowWindow, &share);
      *angleOut = 2 * share < 1 && std::fabs(a) <= spread ? 0.0 : a;
      return true;
    }
    passCount[pass] = count;
    if (count > 0) passAngle[pass] = a;
    if (pass == 0) {
      freeGrid(&run.grid);
      orientation ^= 1;
    }
  }
  for (scObject* o = level0->bigObjects; o != nullptr; o = o->next)
    if (o->transposed != 0) transposeObject(o);
  if (measureLineSkew(level0, &angle) != 0) {
    *angleOut = angle;
    return true;
  }
  const int winner = passCount[1] > passCount[0] ? 1 : 0;
  if (passCount[winner] > 0) *angleOut = passAngle[winner];
  return true;
}

// The measure; a page it leaves unturned gives its objects to *kept (when
// asked) as a fresh grab of the page leaves them: level 0 alone, in one list
// in grab order, upright and unclassified.
bool measureSkew(TPicture* picture, double* angleOut, scLevel** kept) {
  DeskewRun run;
  if (!measure(run, picture, angleOut)) return false;
  if (kept == nullptr || run.levels == nullptr || turns(*angleOut)) return true;
  freeGrid(&run.grid);
  scLevel* level0 = run.levels;
  run.levels = nullptr;
  freeLevelsAbove(level0);
  relinkObjects(level0);
  for (int32_t i = 0; i < level0->count; ++i) level0->array[i]->objClass = 0;
  *kept = level0;
  return true;
}

// Measures and turns the page; 0, or the code of the failure with the page as
// it was and nothing kept.
rastErrorCode straighten(TPicture* picture, double* angleOut, scLevel** kept) {
  if (ogmmPushMemory() == 0) return RAST_ERR_NOMEM;
  // Reports end the measurement here, whatever handler the caller installed.
  const vrErrorHandler previous = vrSetErrorHandler(nullptr);
  const bool ownScratch = rastHeap == nullptr;
  if (ownScratch) rastHeap = AllocNamedHeap(0, "Deskew scratch");
  double angle = 0.0;
  int status = rastHeap == nullptr ? VR_ERR_NOMEM : VYR_initOGMMPool() == 0 ? VR_ERR_NOMEM : 0;
  bool measured = false;
  // Objects kept for the caller live in its scratch heap; a heap of our own
  // goes with this call.
  scLevel* objects = nullptr;
  scLevel** keep = kept != nullptr && !ownScratch ? &objects : nullptr;
  if (status == 0) status = vrRunGuarded([&] { measured = measureSkew(picture, &angle, keep); });
  if (status == 0 && !measured) status = VR_ERR_NOMEM;
  if (status != 0 && objects != nullptr) {
    freeLevelChain(objects);
    objects = nullptr;
  }
  freePickPool();
  if (ownScratch && rastHeap != nullptr) {
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
  vrSetErrorHandler(previous);
  ogmmPopMemory();
  if (status != 0) return status == VR_ERR_NOMEM ? RAST_ERR_NOMEM : RAST_ERR_FAILED;
  if (kept != nullptr) *kept = objects;
  if (!turns(angle)) return RAST_OK;

  rastUndoAbandonImage(picture);
  rastPackWhiteImage(picture);
  rastPackBlackImage(picture);
  const uint32_t dpi = uint32_t(std::max(1, scPageDpi(picture)));
  const uint32_t inches = std::max(picture->rows, picture->columns) / dpi;
  if (inches < 14) {
    if (RotateImage(picture, angle) == 0) return RAST_ERR_NOMEM;
  } else {
    const G_POINT pivot{double(picture->columns / 2), double(picture->rows / 2)};
    TPicture* turned = rastRotateImageData(picture, &pivot, angle, 1);
    if (turned == nullptr) return RAST_ERR_NOMEM;
    // The caller's record stays the page, so nothing the caller holds dangles.
    const int replaced = replacePictureContent(picture, turned);
    rastFreeImage(turned);
    if (replaced == 0) return RAST_ERR_NOMEM;
  }
  if (angleOut != nullptr) *angleOut = angle;
  return RAST_OK;
}

}  // namespace

TPicture* Deskew(TPicture* picture, double* angleOut) {
  return DeskewKeepingObjects(picture, angleOut, nullptr);
}

TPicture* DeskewKeepingObjects(TPicture* picture, double* angleOut, scLevel** kept) {
  if (angleOut != nullptr) *angleOut = 0.0;
  if (kept != nullptr) *kept = nullptr;
  if (picture == nullptr) return nullptr;
  // The word the caller left stays as it was on success, whatever the steps
  // inside met on their way.
  const rastErrorCode entry = rastLastError;
  const rastErrorCode failure = straighten(picture, angleOut, kept);
  if (failure != RAST_OK) rastFail(failure, "Deskew");
  else rastLastError = entry;
  return picture;
}
