// Two-dimensional row coding. Both directions walk the reference list with a
// pointer at b1 whose index parity follows the current colour, so b1 and b2
// are plain reads and the end pair (-1, -1), read unsigned, stops every scan.
#include "korvane/rio/ccitt2d.h"

#include <algorithm>

namespace {

// The reference value at p as a column: the end of the list counts as w.
inline uint32_t refAt(const int32_t* p, uint32_t w) { return std::min(uint32_t(*p), w); }

// Moves p on, two values at a time, to the first value greater than a0 (>= 0).
inline const int32_t* skipTo(const int32_t* p, int32_t a0) {
  while (uint32_t(*p) <= uint32_t(a0)) p += 2;
  return p;
}

}  // namespace

int32_t ccittDecode2DRow(ccittBitReader& in, const int32_t* reference, int32_t* row,
                         const int32_t* rowEnd, int32_t columns) {
  // Field by field: a whole-record copy made of the compiler's wide moves
  // stalls on the narrower stores that filled the record (one call a row of
  // a tile makes that count).
  ccittBitReader r;
  r.bits = in.bits;
  r.count = in.count;
  r.pastEnd = in.pastEnd;
  r.reverse = in.reverse;
  r.source = in.source;
  const int32_t w = columns;
  const uint32_t uw = uint32_t(columns);
  int32_t* op = row;
  // Every written value leaves room for the end pair after it.
  int32_t* const opLimit = const_cast<int32_t*>(rowEnd) - 2;
  // a0 starts on the imaginary element before column 0; b1 needs no search
  // until a0 first moves, so 0 serves for it.
  int32_t a0 = 0;
  int32_t last = -1;  // the last value written
  uint32_t black = 0;
  const int32_t* rp = reference;
  int32_t status = CCITT_ROW_DONE;

  // A changing element at or after a0. One equal to the last one written is a
  // run of length 0, whose two colour changes cancel.
  auto put = [&](int32_t v) -> bool {
    if (v == last) {
      --op;
      last = op > row ? op[-1] : -1;
      return true;
    }
    if (op >= opLimit) return false;
    *op++ = v;
    last = v;
    return true;
  };

  // A vertical code with offset delta: a1 = b1 + delta. 0 to go on, 1 when
  // the row is complete, 2 for bad data.
  auto vertical = [&](int32_t delta) -> int {
    const int32_t a1 = int32_t(refAt(rp, uw)) + delta;
    if (a1 >= w) return 1;
    if (a1 < a0 || !put(a1)) return 2;
    a0 = a1;
    black ^= 1;
    // The next b1 is the first reference value after a1 of the other
    // parity: the one before b1 (after VL), or one of those after it.
    if (rp[-1] > a1)
      --rp;
    else
      rp = skipTo(rp + (*rp >= 0), a1);
    return 0;
  };

  for (;;) {
    if (r.count < 16) ccittFill(r);
    // Vertical codes, the commonest, two to a lookup where they fit.
    const ccittVerticalPair v = ccittVerticalPairs[r.bits >> (64 - CCITT_VERTICAL_PAIR_BITS)];
    if (v.length1) {
      ccittSkip(r, v.length1);
      if (const int s = vertical(v.delta1)) {
        if (s == 1) goto complete;
        goto bad;
      }
      if (v.length2) {
        ccittSkip(r, v.length2);
        if (const int s = vertical(v.delta2)) {
          if (s == 1) goto complete;
          goto bad;
        }
      }
      continue;
    }
    const ccittModeEntry m = ccittModes[r.bits >> 57];
    const uint32_t b1 = refAt(rp, uw);
    switch (m.mode) {
      case CCITT_MODE_PASS:
        ccittSkip(r, 4);
        if (*rp < 0) goto complete;
        if (b1 == uw) continue;  // b1 is the row end itself: nothing to pass
        if (uint32_t(rp[1]) >= uw) goto complete;
        a0 = rp[1];
        rp += 2;
        continue;
      case CCITT_MODE_HORIZONTAL: {
        ccittSkip(r, 3);
        const int32_t base = a0;
        const int32_t run1 = ccittReadRun(r, black ? ccittBlackRuns : ccittWhiteRuns, w - base);
        if (run1 < 0) goto badCode;
        if (run1 > w - base) goto bad;
        const int32_t a1 = base + run1;
        const int32_t run2 = ccittReadRun(r, black ? ccittWhiteRuns : ccittBlackRuns, w - a1);
        if (run2 < 0) goto badCode;
        if (run2 > w - a1) goto bad;
        const int32_t a2 = a1 + run2;
        if (a2 == w) {
          if (a1 < w && !put(a1)) goto bad;
          goto complete;
        }
        if (!put(a1) || !put(a2)) goto bad;
        a0 = a2;
        rp = skipTo(rp, a0);
        continue;
      }
      case CCITT_MODE_EXTENSION:
        if (r.count - 10 < r.pastEnd) {
          status = CCITT_INPUT_ENDED;
        } else {
          status = ((r.bits >> 54) & 7) == 7 ? CCITT_EXTENSION : CCITT_BAD_DATA;
          ccittSkip(r, 10);
        }
        goto finish;
      default:
        // Zeros that the end of the input supplied inside a row are no EOL.
        status = (op > row || a0 > 0) && r.count - 7 < r.pastEnd ? CCITT_INPUT_ENDED
                                                                 : CCITT_END_OF_PAGE;
        goto finish;
    }
  }

complete:
  if (ccittPastEnd(r)) {
    status = CCITT_INPUT_ENDED;
    goto finish;
  }
  if ((op - row) & 1) {
    if (op >= opLimit) goto bad;
    *op++ = w;
  }
  goto finish;
badCode:
  // Bits that start no code may only lack the rest of the input.
  status = r.count - 13 < r.pastEnd ? CCITT_INPUT_ENDED : CCITT_BAD_DATA;
  goto finish;
bad:
  status = ccittPastEnd(r) ? CCITT_INPUT_ENDED : CCITT_BAD_DATA;
finish:
  // A row given up on still leaves whole pairs.
  if (status != CCITT_ROW_DONE && ((op - row) & 1)) --op;
  op[0] = -1;
  op[1] = -1;
  in.bits = r.bits;
  in.count = r.count;
  in.pastEnd = r.pastEnd;
  in.source.next = r.source.next;
  in.source.end = r.source.end;
  return status;
}

void ccittEncode2DRow(ccittBitWriter& out, const int32_t* reference, const int32_t* row,
                      int32_t columns) {
  ccittBitWriter o = out;
  const int32_t w = columns;
  const uint32_t uw = uint32_t(columns);
  int32_t a0 = -1;
  uint32_t black = 0;
  const int32_t* cp = row;
  const int32_t* rp = reference;
  for (;;) {
    int32_t a1 = int32_t(refAt(cp, uw));
    if (a1 < a0) a1 = a0;
    const uint32_t b1 = refAt(rp, uw);
    const uint32_t b2 = b1 < uw ? refAt(rp + 1, uw) : uw;
    if (int32_t(b2) < a1) {
      ccittPut(o, CCITT_PASS_CODE);
      a0 = int32_t(b2);
      rp += 2;
      continue;
    }
    const int32_t d = int32_t(b1) - a1;
    if (d >= -3 && d <= 3) {
      ccittPut(o, ccittVerticalCodes[d + 3]);
      a0 = a1;
      if (a0 >= w) break;
      black ^= 1;
      ++cp;
      rp = skipTo(rp - 1, a0);
    } else {
      int32_t a2 = a1 < w ? int32_t(refAt(cp + 1, uw)) : w;
      if (a2 < a1) a2 = a1;
      ccittPut(o, CCITT_HORIZONTAL_CODE);
      const int32_t base = a0 < 0 ? 0 : a0;
      ccittPutRun(o, black ? ccittBlackCodes : ccittWhiteCodes, a1 - base);
      ccittPutRun(o, black ? ccittWhiteCodes : ccittBlackCodes, a2 - a1);
      a0 = a2;
      if (a0 >= w) break;
      cp += 2;
      rp = skipTo(rp, a0);
    }
  }
  out = o;
}
