// What the polyline passes read off a record: its ends, junctions, partners
// and polyline, its direction at one end, the angle between two records, and
// the snap-width classes that decide where a chain of members is cut.
#include <algorithm>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Width classes in whole pixels. snap_val() takes the first and last entries as bounds and
// searches the pairs between them, so the list has to ascend; repeated values are allowed.
uint8_t snapTable[VR_SNAP_WIDTHS];
int snapCount = 0;

// Whole pixels of a width in fifths; thin records count as one pixel so that
// nothing divides by zero.
int64_t wholePixels(uint16_t width) { return std::max<int64_t>(width / 5, 1); }

// The low half of the word is x and the high half y, both unsigned: 0x00030005 gives (5, 3).
vrPoint pointOf(uint32_t word) { return {int32_t(word & 0xFFFF), int32_t(word >> 16)}; }

bool isChain(vrRecord* r) { return vrType(r) == VR_POLYLINE || vrType(r) == VR_LINESTYLE; }

// The ring member at one end of a polyline and whether the chain's end is
// that member's start.
vrRecord* ringEnd(vrRecord* chain, int atStart, int* memberAtStart) {
  vrListLink* first = vrAsChain(chain)->members;
  if (first == nullptr) return nullptr;
  // The member list is circular, so the link before the first one is the chain's last.
  vrListLink* link = atStart ? first : first->prev;
  const bool forward = (link->forward & 1u) != 0;
  *memberAtStart = atStart ? forward : !forward;
  return link->member;
}

void direction(vrRecord* r, int atStart, vrPoint* end, vrPoint* inner, bool longer,
               const char* name) {
  const int type = vrType(r);
  if (type == VR_LINE || type == VR_FLATARC || type == VR_JOINED_LINE) {
    *end = End_point(r, atStart);
    *inner = End_point(r, !atStart);
    return;
  }
  if (type == VR_CURVE) {
    vrCurve* c = vrAsCurve(r);
    *end = End_point(r, atStart);
    *inner = End_point(r, !atStart);
    // A curve without a second point keeps the chord to its other end as its direction.
    if (c->pointCount < 2 || c->points == nullptr) return;
    *inner = pointOf(V_Get_lnpoints_pnt(c, 1, atStart));
    if (!longer || c->pointCount < 3) return;
    // The long form steps on to the third point when the second lies within about 2.2 widths, too
    // near to give a steady direction. With width 20 (4 pixels), a second point 8 pixels away
    // gives 64 / 16 = 4 and is passed over; at 9 pixels, 81 / 16 is above 5 and it stays.
    const int64_t w = wholePixels(r->width);
    if (Sqr_dist_points(*end, *inner) / double(w * w) <= 5)
      *inner = pointOf(V_Get_lnpoints_pnt(c, 2, atStart));
    return;
  }
  if (type == VR_POLYLINE || (longer && type == VR_LINESTYLE)) {
    int memberAtStart = 0;
    vrRecord* m = ringEnd(r, atStart, &memberAtStart);
    // A member that is itself a chain is not entered, so the recursion goes one level deep at
    // most; the chord between the chain's ends serves instead.
    if (m != nullptr && !isChain(m)) {
      direction(m, memberAtStart, end, inner, longer, name);
      return;
    }
    *end = End_point(r, atStart);
    *inner = End_point(r, !atStart);
    return;
  }
  Err_Rtn(name, 213);
}

// The smaller angle between two codes, taken in 64 bits so that the difference cannot overflow.
// Codes 100 and 2147483547 differ by 2147483447, more than half a turn, which folds to 200.
int32_t fold(int32_t a, int32_t b) {
  int64_t d = int64_t(a) - b;
  if (d < 0) d = -d;
  d %= 2147483647;
  if (d > VR_ANGLE_HALF_TURN) d = 2147483647 - d;
  return int32_t(d);
}

}  // namespace

vrPoint End_point(vrRecord* record, int atStart) {
  const vrCompactEnds& e = vrAsLink(record)->ends.c;
  return atStart ? vrPoint{e.startX, e.startY} : vrPoint{e.endX, e.endY};
}

vrRecord* End_junction(vrRecord* record, int atStart) {
  return atStart ? vrAsLink(record)->startJunction : vrAsLink(record)->endJunction;
}

vrRecord** Partner_slot(vrRecord* record, int atStart) {
  if (vrType(record) == VR_CURVE)
    return atStart ? &vrAsCurve(record)->linestyle : &vrAsCurve(record)->endPartner;
  if (vrTypeIn(record, VR_MASK_LINE_LIKE))
    return atStart ? &vrAsLine(record)->linestyle : &vrAsLine(record)->endPartner;
  return nullptr;
}

vrRecord* Polyline_of(vrRecord* record) {
  if (vrType(record) == VR_CURVE) return vrAsCurve(record)->polyline;
  if (vrTypeIn(record, VR_MASK_LINE_LIKE)) return vrAsLine(record)->polyline;
  return nullptr;
}

void Set_direction_vector(vrRecord* record, int atStart, vrPoint* end, vrPoint* inner) {
  direction(record, atStart, end, inner, true, "Set_direction_vector()");
}

void Set_short_direction_vector(vrRecord* record, int atStart, vrPoint* end, vrPoint* inner) {
  direction(record, atStart, end, inner, false, "Set_short_direction_vector()");
}

// Both directions point into their records, so a straight continuation gives about 180 degrees and
// a piece doubling back gives about 0.
int32_t Direction_difference(vrRecord* a, int aAtStart, vrRecord* b, int bAtStart) {
  vrPoint a0, a1, b0, b1;
  Set_direction_vector(a, aAtStart, &a0, &a1);
  Set_direction_vector(b, bAtStart, &b0, &b1);
  return fold(angle_code(a0, a1), angle_code(b0, b1));
}

int32_t Short_direction_difference(vrRecord* a, int aAtStart, vrRecord* b, int bAtStart) {
  vrPoint a0, a1, b0, b1;
  Set_short_direction_vector(a, aAtStart, &a0, &a1);
  Set_short_direction_vector(b, bAtStart, &b0, &b1);
  return fold(angle_code(a0, a1), angle_code(b0, b1));
}

void Set_snap_widths(const uint8_t* widths) {
  snapCount = 0;
  while (snapCount < VR_SNAP_WIDTHS && widths[snapCount] != 255) {
    snapTable[snapCount] = widths[snapCount];
    ++snapCount;
  }
}

int snap_val(int width) {
  if (snapCount > 0) {
    if (width <= snapTable[0]) return snapTable[0];
    if (width >= snapTable[snapCount - 1]) return snapTable[snapCount - 1];
    for (int i = 0; i + 1 < snapCount; ++i) {
      const int lo = snapTable[i], hi = snapTable[i + 1];
      // A width midway between two classes goes to the upper one: with classes 2 and 6, width 3
      // gives 2 and width 4 gives 6.
      if (width >= lo && width <= hi) return width - lo < hi - width ? lo : hi;
    }
  }
  Err_Rtn("snap_val()", 57);
}

int Adjacent_snap_values(vrRecord* a, vrRecord* b) {
  const int wa = a->width / 5, wb = b->width / 5;
  if (snap_val(wa) == snap_val(wb)) return 0;
  vrRecord* wider = wa < wb ? b : a;
  const int W = wa < wb ? wb : wa, N = wa < wb ? wa : wb;
  // A wide record no longer than about nine of its widths causes no cut: at 4 pixels wide, 39
  // pixels of ink give 9 and stay, 40 give 10 and go on to the tests below.
  if (wider->pixelCount / std::max(W, 1) <= 9) return 0;
  const int sW = snap_val(W), sN = snap_val(N);
  // Past this line the wider record was rounded up and the narrower one down, so snapping has
  // exaggerated their difference.
  if (W >= sW || N <= sN) return 1;
  // The class above sN is the next distinct value: a list may repeat one.
  for (int i = 0; i + 1 < snapCount; ++i) {
    if (snapTable[i] != sN) continue;
    int next = i + 1;
    while (next < snapCount && snapTable[next] == sN) ++next;
    if (next == snapCount) break;
    // Neighbouring classes are cut when the real difference exceeds half the class step. With
    // classes 2 and 6, widths 3 and 4 differ by 1, not above 2, and stay together; with classes 2
    // and 10, widths 3 and 9 differ by 6, above 4, and are cut.
    return sW != snapTable[next] || W - N > (sW - sN) / 2 ? 1 : 0;
  }
  Err_Rtn("Adjacent_snap_values()", 57);
}
