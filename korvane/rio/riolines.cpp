// Row buffers of an RCB (guard pair, then the run list) and the two run-list
// routines that piecewise readers share: repair of a damaged list and joining
// of lists side by side.
#include "korvane/rio/riolines.h"

#include <algorithm>

#include "korvane/rastheap.h"

namespace {

// A buffer is one block: guard pair (0, 0), then the list, which starts empty.
int32_t* newLineBuffer(uint64_t bytes) {
  auto* block = static_cast<int32_t*>(heap_alloc(bytes));
  if (!block) return nullptr;
  block[0] = block[1] = 0;
  block[2] = block[3] = -1;
  return block + 2;
}

void freeLineBuffer(int32_t* list) {
  // The list pointer lies two values into its block, just past the guard pair, so the block to
  // release starts at list - 2.
  if (list) heap_free(list - 2);
}

}  // namespace

// Runs need at least one column between them, so a row of 5 columns holds at most 3 of them: 2 + 2
// * 3 + 2 = 10 values. Widening before the + 1 keeps INT32_MAX columns from overflowing.
uint64_t rioSlineValues(int32_t columns) {
  uint64_t runs = (uint64_t(columns) + 1) / 2;
  return 2 + 2 * runs + 2;
}

rioStatus rioInitLine(RCB* rcb, const rioFormatDriver*) {
  // A copy open runs this slot for the input format and then for the output format; the second
  // call keeps the buffer already there.
  if (rcb->slineCount >= 1) return RIO_OK;
  if (rcb->columns < 0 || rcb->columns > RIO_MAX_COLUMNS) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  rcb->slineBytes = rioSlineValues(rcb->columns) * sizeof(int32_t);
  rcb->sline = newLineBuffer(rcb->slineBytes);
  if (!rcb->sline) return rioRecordError(rcb, RIO_NO_MEMORY);
  rcb->slineCount = 1;
  return RIO_OK;
}

rioStatus rioInitTwoLines(RCB* rcb, const rioFormatDriver*) {
  if (rcb->slineCount >= 2) return RIO_OK;
  if (rioStatus s = rioInitLine(rcb); s != RIO_OK) return s;
  rcb->previousSline = newLineBuffer(rcb->slineBytes);
  if (!rcb->previousSline) {
    rioFreeLines(rcb);
    return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  rcb->slineCount = 2;
  return RIO_OK;
}

rioStatus rioFreeLines(RCB* rcb) {
  freeLineBuffer(rcb->sline);
  freeLineBuffer(rcb->previousSline);
  rcb->sline = nullptr;
  rcb->previousSline = nullptr;
  rcb->slineCount = 0;
  return RIO_OK;
}

// Compacts in place: out advances no faster than in, so no unread run is overwritten. With width
// 10, (-2, 3) (3, 5) (8, 12) becomes (0, 5) (8, 10).
void rioNormalizeSline(int32_t* runs, int32_t width) {
  int32_t* out = runs;
  // Starts are clamped to 0 or more, so -2 sends the first kept run into the writing branch, and
  // out[-1] is not touched while the list is still empty.
  int32_t previousEnd = -2;
  for (const int32_t* in = runs; in[0] != -1 && in[0] < width; in += 2) {
    int32_t start = std::max(in[0], 0);
    int32_t end = std::min(in[1], width);
    if (end <= start) continue;
    if (start > previousEnd) {
      out[0] = start;
      out[1] = end;
      out += 2;
    } else {
      out[-1] = std::max(out[-1], end);
    }
    previousEnd = out[-1];
  }
  out[0] = out[1] = -1;
}

int32_t* rioAppendSline(int32_t* position, const int32_t* source, int32_t shift) {
  if (source[0] == -1) return position;
  bool destinationEmpty = position[0] == -1;
  int32_t* out = destinationEmpty ? position : position + 1;
  // With a last end of 4 and a shift of 4, the source run (0, 3) becomes (4, 7): it starts at the
  // join, so the last end grows to 7 and no new run is stored.
  if (!destinationEmpty && source[0] + shift <= position[0]) {
    position[0] = std::max(position[0], source[1] + shift);
    source += 2;
  }
  int32_t* last = position;
  for (; source[0] != -1; source += 2) {
    out[0] = source[0] + shift;
    out[1] = source[1] + shift;
    last = out + 1;
    out += 2;
  }
  out[0] = out[1] = -1;
  return last;
}

int32_t* rioAppendSlineWithin(int32_t* position, const int32_t* source, int32_t shift,
                              int32_t width) {
  int32_t* last = position;
  bool empty = position[0] == -1;
  for (; source[0] != -1; source += 2) {
    int64_t start = std::max<int64_t>(int64_t(source[0]) + shift, 0);
    // Leaving the loop here relies on ascending source starts.
    if (start >= width) break;
    int64_t end = std::min<int64_t>(int64_t(source[1]) + shift, width);
    if (end <= start) continue;
    if (!empty && start <= *last) {
      *last = std::max(*last, int32_t(end));
      continue;
    }
    int32_t* out = empty ? last : last + 1;
    out[0] = int32_t(start);
    out[1] = int32_t(end);
    last = out + 1;
    empty = false;
  }
  // While no run is kept, last is still the first terminator slot; otherwise it is the last end
  // value, and the terminator pair goes behind it.
  if (empty) {
    last[0] = last[1] = -1;
  } else {
    last[1] = last[2] = -1;
  }
  return last;
}
