// Run lists of the run-length raster: creation, adding and erasing runs with
// merging, iteration, release and painting into a tiled picture.
#include "cr2vlib/vrraster.h"

#include <algorithm>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "korvane/rowaccess.h"

namespace {

// Keeps a bilevel picture as one sorted, doubly linked list of black runs per row, and edits,
// walks and paints those lists. Adding and erasing check the run first and then change the row in
// place, so that between calls two neighbouring runs have at least one white pixel between them.
// Runs that fall out of a row wait on a spare list for the next addition. The row hints and the
// iterator point into the lists, so a single run is taken out through unlinkRun, which mends both.
constexpr const char* kSource = "cr2vlib/source/vrraster";
constexpr const char* kNoMemory = "VrRaster - Insufficient memory";

void reportNoMemory(long line) {
  vrLogError(kSource, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, kNoMemory, nullptr, 0);
}

// A spare run still carries old links and bounds, so all four fields are set whichever source it
// came from; null means the arena had nothing left.
VrRun* newRun(VrRaster* raster, uint16_t first, uint16_t last) {
  VrRun* run = raster->spare;
  if (run != nullptr) {
    raster->spare = run->next;
  } else {
    run = static_cast<VrRun*>(ogmmAlloc(sizeof(VrRun)));
    if (run == nullptr) return nullptr;
  }
  run->prev = run->next = nullptr;
  run->first = first;
  run->last = last;
  return run;
}

void dropRun(VrRaster* raster, VrRun* run) {
  run->next = raster->spare;
  raster->spare = run;
}

void unlinkRun(VrRaster* raster, uint16_t y, VrRun* run) {
  if (run->prev != nullptr) run->prev->next = run->next;
  else raster->rowTable[y] = run->next;
  if (run->next != nullptr) run->next->prev = run->prev;
  // The run may soon be reused in another row, so a hint still naming it would lead into the wrong
  // list.
  if (raster->rowHint[y] == run) raster->rowHint[y] = nullptr;
  // The iterator steps back to the run before, so the next call goes on with the run after the
  // removed one. Without a predecessor it becomes null, which VrRasterNextRun takes as the row's
  // head.
  if (raster->iterRun == run) raster->iterRun = run->prev;
  dropRun(raster, run);
}

// Gives back the runs and row tables; the emptied header stays with its owner
// and refuses every later run, so a caller that goes on drawing touches
// nothing released.
void releaseContents(VrRaster* raster) {
  for (uint32_t y = 0; y < raster->rows; ++y) ogmmFreeChain(raster->rowTable[y], ogmmFree);
  ogmmFreeChain(raster->spare, ogmmFree);
  ogmmFree(raster->rowTable);
  ogmmFree(raster->rowHint);
  *raster = {0, 0, 0xFFFF, 1, nullptr, nullptr, nullptr, nullptr};
}

void failNoMemory(VrRaster* raster, long line) {
  releaseContents(raster);
  reportNoMemory(line);
}

// Refuses a run that leaves the raster instead of clipping it. The end is computed in 32 bits so
// it can't wrap: with 100 columns, x = 98 and n = 3 end at 100 and are refused, while n = 2 ends
// at 99 and passes.
bool rejected(const VrRaster* raster, uint16_t x, uint16_t y, uint16_t n) {
  return raster == nullptr || y >= raster->rows || n == 0 || x >= raster->columns ||
         int32_t(x) + int32_t(n) - 1 >= int32_t(raster->columns);
}

}  // namespace

VrRaster* VrRasterCreate(uint16_t rows, uint16_t columns) {
  auto* raster = static_cast<VrRaster*>(ogmmAlloc(sizeof(VrRaster)));
  if (raster == nullptr) {
    reportNoMemory(65);
    return nullptr;
  }
  // At least one entry is requested even for zero rows, so that a null table can only mean a
  // failed allocation.
  auto** table = static_cast<VrRun**>(ogmmCalloc(std::max<uint32_t>(rows, 1), sizeof(VrRun*)));
  auto** hints = static_cast<VrRun**>(ogmmCalloc(std::max<uint32_t>(rows, 1), sizeof(VrRun*)));
  if (table == nullptr || hints == nullptr) {
    ogmmFree(table);
    ogmmFree(hints);
    ogmmFree(raster);
    reportNoMemory(71);
    return nullptr;
  }
  *raster = {rows, columns, 0xFFFF, 1, nullptr, table, nullptr, hints};
  return raster;
}

int VrRasterAddRun(VrRaster* raster, uint16_t x, uint16_t y, uint16_t n) {
  if (rejected(raster, x, y, n)) return 0;
  const uint16_t e = uint16_t(x + n - 1);
  VrRun* r = raster->rowTable[y];
  if (r == nullptr) {
    VrRun* run = newRun(raster, x, e);
    if (run == nullptr) {
      failNoMemory(raster, 309);
      return 0;
    }
    raster->rowTable[y] = run;
    raster->rowHint[y] = run;
    // This records that a run was once added; erasing the last run does not set it back to 1.
    raster->empty = 0;
    return 1;
  }
  // Every run before the hint ends short of it, so none of them can take
  // a run that starts at or after the hint's start.
  VrRun* hint = raster->rowHint[y];
  if (hint != nullptr && hint->first <= x) r = hint;
  for (;;) {
    // Only a real gap moves the search on. Against a run 10..14, x = 15 touches and is merged,
    // while x = 16 leaves column 15 white and stays a run of its own.
    if (int32_t(r->last) + 1 < x) {
      if (r->next != nullptr) {
        r = r->next;
        continue;
      }
      VrRun* run = newRun(raster, x, e);
      if (run == nullptr) {
        failNoMemory(raster, 331);
        return 0;
      }
      run->prev = r;
      r->next = run;
      raster->rowHint[y] = run;
      break;
    }
    if (int32_t(e) < int32_t(r->first) - 1) {
      VrRun* run = newRun(raster, x, e);
      if (run == nullptr) {
        failNoMemory(raster, 343);
        return 0;
      }
      run->prev = r->prev;
      run->next = r;
      if (r->prev != nullptr) r->prev->next = run;
      else raster->rowTable[y] = run;
      r->prev = run;
      raster->rowHint[y] = run;
      break;
    }
    r->first = std::min(r->first, x);
    r->last = std::max(r->last, e);
    // The widened run may now reach its followers. With 10..14 and 20..24 in the row, adding
    // 12..19 first gives 10..19, which touches 20, so the second run is taken in and one run
    // 10..24 remains.
    while (r->next != nullptr && int32_t(r->next->first) - 1 <= int32_t(r->last)) {
      VrRun* s = r->next;
      r->last = std::max(r->last, s->last);
      unlinkRun(raster, y, s);
    }
    raster->rowHint[y] = r;
    break;
  }
  raster->empty = 0;
  return 1;
}

// Cuts x .. x + n - 1 out of the row; erasing where nothing is black still returns 1. Memory is
// needed only when a run is split, and failing there empties the raster as in VrRasterAddRun.
int VrRasterEraseRun(VrRaster* raster, uint16_t x, uint16_t y, uint16_t n) {
  if (rejected(raster, x, y, n)) return 0;
  const uint16_t e = uint16_t(x + n - 1);
  VrRun* r = raster->rowTable[y];
  while (r != nullptr && r->first <= e) {
    // Read before the run can be unlinked, because the spare list reuses the same next field.
    VrRun* next = r->next;
    if (r->last < x) {
      r = next;
      continue;
    }
    // The erased stretch lies strictly inside one run, so no other run can be affected. Erasing
    // 15..20 from 10..30 leaves 10..14 and a new run 21..30.
    if (r->first < x && r->last > e) {
      VrRun* right = newRun(raster, uint16_t(e + 1), r->last);
      if (right == nullptr) {
        failNoMemory(raster, 502);
        return 0;
      }
      r->last = uint16_t(x - 1);
      right->prev = r;
      right->next = next;
      if (next != nullptr) next->prev = right;
      r->next = right;
      return 1;
    }
    if (r->first < x) r->last = uint16_t(x - 1);
    else if (r->last > e) r->first = uint16_t(e + 1);
    else unlinkRun(raster, y, r);
    r = next;
  }
  return 1;
}

void VrRasterFree(VrRaster* raster) {
  if (raster == nullptr) return;
  releaseContents(raster);
  ogmmFree(raster);
}

void VrRasterResetIter(VrRaster* raster) {
  if (raster == nullptr) return;
  raster->iterRow = 0xFFFF;
  raster->iterRun = nullptr;
}

int VrRasterNextRun(VrRaster* raster, uint16_t* x, uint16_t* y, uint16_t* n) {
  // An emptied header has no rows; without this test the parking step below would compute its last
  // row as 0 - 1.
  if (raster == nullptr || raster->rows == 0) return 0;
  VrRun* run = nullptr;
  uint32_t row = 0;
  if (raster->iterRow != 0xFFFF) {
    row = raster->iterRow;
    run = raster->iterRun != nullptr ? raster->iterRun->next : raster->rowTable[row];
    if (run == nullptr) ++row;
  }
  if (run == nullptr) {
    while (row < raster->rows && raster->rowTable[row] == nullptr) ++row;
    if (row >= raster->rows) {
      // Parked on the last row's last run, so that every later call ends too.
      row = raster->rows - 1u;
      VrRun* tail = raster->rowTable[row];
      while (tail != nullptr && tail->next != nullptr) tail = tail->next;
      raster->iterRow = uint16_t(row);
      raster->iterRun = tail;
      return 0;
    }
    run = raster->rowTable[row];
  }
  raster->iterRow = uint16_t(row);
  raster->iterRun = run;
  *x = run->first;
  *y = uint16_t(row);
  *n = uint16_t(run->last - run->first + 1);
  return 1;
}

int VrRasterToTPicture(TPicture* picture, const VrRaster* raster, uint16_t rowOffset) {
  if (raster == nullptr || picture == nullptr) return 0;
  if (raster->empty) return 1;
  for (uint32_t i = 0; i < raster->rows; ++i) {
    // The sum wraps at 16 bits, so an offset of 65535 puts raster row 1 on picture row 0. Rows
    // that land below the picture are skipped.
    const uint32_t row = uint16_t(rowOffset + i);
    if (row >= picture->rows) continue;
    for (const VrRun* r = raster->rowTable[i]; r != nullptr; r = r->next) {
      // The runs are sorted, so once one starts past the right edge the rest of the row does too.
      if (r->first >= picture->columns) break;
      const int32_t last = std::min<int32_t>(r->last, int32_t(picture->columns) - 1);
      if (FillSpanTPicture(picture, row, r->first, last, 1) == 0) return 0;
    }
  }
  return 1;
}
