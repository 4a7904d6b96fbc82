// Collects the runs a reader decodes into the RCB's row buffer without ever
// writing past it, whatever the data. Runs that are not ascending, separated,
// non-empty and inside the width make the row unclean; those with nothing
// inside the row are left out, the others are stored cut to the row, and an
// unclean row is repaired in place at the end. A row that fills the buffer is
// repaired once on the way, and runs that still find no room are dropped.
#pragma once

#include <algorithm>
#include <cstdint>

#include "korvane/rio/riolines.h"

struct rioRowBuilder {
  int32_t* list;
  int32_t* out;
  int32_t* end;  // the terminator's place once every pair slot is used
  int32_t width;
  int32_t previousEnd = -1;
  bool clean = true;
  bool repaired = false;

  explicit rioRowBuilder(RCB* rcb)
      : list(rcb->sline),
        out(rcb->sline),
        end(rcb->sline + (rcb->slineBytes / sizeof(int32_t) - 4)),
        width(rcb->columns) {}

  // Adds the run of columns start to stop - 1 (64-bit so that no file value
  // wraps); a run with nothing inside the row is only noted. Answers false
  // when the run lies partly or wholly outside the row.
  bool add(int64_t start, int64_t stop) {
    bool inside = start >= 0 && stop <= width;
    if (!inside || stop <= start || start <= previousEnd) clean = false;
    if (stop <= start || start >= width || stop <= 0) return inside;
    previousEnd = int32_t(std::min<int64_t>(stop, width));
    if (out == end && !makeRoom()) return inside;
    out[0] = int32_t(std::max<int64_t>(start, 0));
    out[1] = previousEnd;
    out += 2;
    return inside;
  }

  // Ends the list; an unclean row is repaired for the width. Answers clean.
  bool finish() {
    out[0] = out[1] = -1;
    if (!clean) rioNormalizeSline(list, width);
    return clean;
  }

 private:
  bool makeRoom() {
    clean = false;
    if (repaired) return false;
    repaired = true;
    out[0] = out[1] = -1;
    rioNormalizeSline(list, width);
    for (out = list; out[0] != -1; out += 2) {
    }
    return out != end;
  }
};
