// The frame creator: an object of the grabber, or the runs of a raster, made
// into a frame of row records.
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrframe.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrframcr";

// Reports at the fatal level, so with the default handler this throws and the caller's next
// statement is not reached. Whatever must be released has to be released before the call.
void report(long line, int code, const char* text) {
  vrLogError(kSource, line, VR_LEVEL_FATAL, code, text, nullptr, 0);
}

}  // namespace

// The row must hold at least one run; an empty row is reported as invalid. Running out of memory
// returns null without a report, which vrFrameRowsFromRaster relies on to tell the two apart.
FrameRecd* CreateFrameRecd(const VrRaster* raster, uint16_t row) {
  if (raster == nullptr || row >= raster->rows || raster->rowTable[row] == nullptr) {
    report(370, VR_ERR_INVALID, "VrFrameCreator - illegal offset in CreateFrameRecd");
    return nullptr;
  }
  int32_t n = 0;
  for (const VrRun* r = raster->rowTable[row]; r != nullptr; r = r->next) ++n;
  auto* recd = static_cast<FrameRecd*>(ogmmCalloc(1, sizeof(FrameRecd)));
  if (recd == nullptr) return nullptr;
  recd->count = n;
  FrameRun* slots = recd->runs;
  // The record itself takes 7 runs and each further block 9, so 20 runs are stored as 7 + 9 + 4.
  int room = VR_FRAME_FIRST_RUNS, used = 0;
  FrameBlock* block = nullptr;
  for (const VrRun* r = raster->rowTable[row]; r != nullptr; r = r->next) {
    // A block is added only when another run is waiting, so a row of exactly 7 runs has none.
    if (used == room) {
      auto* more = static_cast<FrameBlock*>(ogmmCalloc(1, sizeof(FrameBlock)));
      if (more == nullptr) return nullptr;
      more->prevBlock = block;
      if (block != nullptr) block->nextBlock = more;
      else recd->nextBlock = more;
      block = more;
      slots = more->runs;
      room = VR_FRAME_MORE_RUNS;
      used = 0;
    }
    // The last column is inclusive: a run from 5 to 9 has length 5. Its values stay null until
    // VrDistTransform allocates them.
    slots[used++] = {r->first, uint16_t(r->last - r->first + 1), nullptr};
  }
  return recd;
}

void VrFreeFrame(VrFrame* frame) {
  if (frame == nullptr) return;
  for (FrameRecd* row = frame->first; row != nullptr;) {
    FrameRecd* next = row->next;
    // The values go first, since the pointers to them live in the row and its blocks, which are
    // freed next.
    vrForEachFrameRun(row, [](FrameRun& r) {
      ogmmFree(r.values);
      r.values = nullptr;
    });
    for (FrameBlock* b = row->nextBlock; b != nullptr;) {
      FrameBlock* nb = b->nextBlock;
      ogmmFree(b);
      b = nb;
    }
    ogmmFree(row);
    row = next;
  }
  frame->first = frame->last = nullptr;
  ogmmFree(frame);
}

int vrFrameRowsFromRaster(VrFrame* frame, VrRaster* raster) {
  for (uint32_t i = 0; i < raster->rows; ++i) {
    FrameRecd* recd = CreateFrameRecd(raster, uint16_t(i));
    if (recd == nullptr) {
      // Looked up before the raster is freed. An empty row was already reported by
      // CreateFrameRecd, so only the memory failure is reported here.
      const bool empty = raster->rowTable[i] == nullptr;
      VrRasterFree(raster);
      VrFreeFrame(frame);
      if (!empty) report(390, VR_ERR_NOMEM, "VrFrameCreator - Insufficient memory");
      return 0;
    }
    recd->prev = frame->last;
    if (frame->last != nullptr) frame->last->next = recd;
    else frame->first = recd;
    frame->last = recd;
  }
  VrRasterFree(raster);
  return 1;
}

// Copies the object's segments into a temporary raster, which gathers the runs of each row, and
// then turns that raster into row records.
VrFrame* VrFrameCreator(const VrObject* object) {
  if (object == nullptr) return nullptr;
  // The frame keeps 16-bit coordinates; a raster row and column index too.
  if (object->minColumn < 0 || object->maxColumn > 65534 || object->firstRow < 0 ||
      object->lastRow > 32767 || object->lastRow - object->firstRow > 65534 ||
      object->maxColumn > 32767) {
    report(120, VR_ERR_INVALID, "VrFrameCreator - BlackSlice");
    return nullptr;
  }
  auto* frame = static_cast<VrFrame*>(ogmmCalloc(1, sizeof(VrFrame)));
  if (frame == nullptr) {
    report(110, VR_ERR_NOMEM, "VrFrameCreator - Insufficient memory");
    return nullptr;
  }
  // Caps the pixel count at INT32_MAX so the narrowing cannot wrap.
  frame->area = int32_t(object->pixels > INT32_MAX ? INT32_MAX : object->pixels);
  frame->left = int16_t(object->minColumn);
  frame->right = int16_t(object->maxColumn);
  frame->top = int16_t(object->firstRow);
  frame->bottom = int16_t(object->lastRow);
  // Rows are counted from the object's first row, columns from 0. Rows 40 to 42 with a largest
  // column of 99 need a raster of 3 by 100.
  VrRaster* raster = VrRasterCreate(uint16_t(object->lastRow - object->firstRow + 1),
                                    uint16_t(object->maxColumn + 1));
  if (raster == nullptr) {
    VrFreeFrame(frame);
    return nullptr;
  }
  for (const VrSegment* s = object->firstSegment; s != nullptr; s = s->next) {
    int32_t y = s->firstRow;
    int32_t rowsLeft = s->lastRow - s->firstRow + 1;
    for (const VrRunChunk* c = s->firstChunk; c != nullptr && rowsLeft > 0; c = c->next)
      for (int k = 0; k < VR_CHUNK_RUNS && rowsLeft > 0; ++k) {
        // An entry of length 0 is skipped without using up a row; each other entry is the
        // segment's run for the next row down.
        if (c->run[k][1] == 0) continue;
        const int32_t x = c->run[k][0], n = c->run[k][1];
        // The tests on x, n and y come before the casts to 16 bits, where a negative or oversized
        // value would wrap into a plausible one.
        if (x < 0 || n > 65535 || y < object->firstRow ||
            VrRasterAddRun(raster, uint16_t(x), uint16_t(y - object->firstRow), uint16_t(n)) == 0) {
          // A raster emptied by running out of memory has reported already.
          const bool refused = raster->rows != 0;
          VrRasterFree(raster);
          VrFreeFrame(frame);
          if (refused) report(160, VR_ERR_INVALID, "VrFrameCreator - BlackSlice");
          return nullptr;
        }
        ++y;
        --rowsLeft;
      }
    // The object ends at its last segment, even if that segment's next pointer leads on.
    if (s == object->lastSegment) break;
  }
  // The raster is released in either case, and on failure the frame is too, so nothing is left to
  // free here.
  return vrFrameRowsFromRaster(frame, raster) ? frame : nullptr;
}
