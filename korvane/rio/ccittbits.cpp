// The slow half of the CCITT bit reader: crossing the end of a byte window.
#include "korvane/rio/ccittbits.h"

ccittBitReader ccittFillSlow(ccittBitReader r) {
  while (r.count <= 56 - 8) {
    if (r.source.next == r.source.end && r.pastEnd == 0) r.source.refill(r.source);
    if (r.source.next == r.source.end) {
      // The input has ended: zeros, counted so that their use shows.
      r.pastEnd += 8;
    } else {
      uint64_t byte = *r.source.next++;
      if (r.reverse) byte = ccittReverseBytes(byte);
      r.bits |= byte << (56 - r.count);
    }
    r.count += 8;
  }
  return r;
}
