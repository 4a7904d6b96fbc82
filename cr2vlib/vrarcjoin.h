// Arc joining of the desegmentation passes: chains of arcs, flat arcs and
// short chords grown along one circle that is refitted after every accepted
// piece, delivered as a joined arc, joined circle or joined flat arc that owns
// its pieces; and the circles found from three short lines on one circle.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrarcsect.h"
#include "cr2vlib/regres.h"
#include "cr2vlib/vrlinejoin.h"
#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrstruct.h"

// The circle a chain is grown along, refitted after every accepted piece.
struct vrCircleState {
  int32_t centreX, centreY;
  int32_t radius;
  int64_t radiusSq;
  double outer, inner;  // squared annulus bounds for a candidate's end points
  int64_t chordLimit;   // largest squared length of a straight candidate
  float swept;          // chain angle from its end to its start, in (0, 2 pi]
};

// An arc chain: the line chain's record with centre and radius in place of
// direction, and the mark of a piece taken although its radius disagreed.
struct vrArcChain : vrDesegChain {
  uint32_t deferred;
};

// A record selection ended however its scope is left.
struct vrSelectionScope {
  vrSelectionScope(uint16_t mask, int unownedOnly) { V_Select_records(mask, unownedOnly); }
  ~vrSelectionScope() { V_End_selection(); }
  vrSelectionScope(const vrSelectionScope&) = delete;
  vrSelectionScope& operator=(const vrSelectionScope&) = delete;
};

// The module's circle state, which the passes below share.
vrCircleState* Arc_circle_state();
void Set_circle(vrCircleState* state, int32_t cx, int32_t cy, int32_t radius);
void Set_circle_state(vrRecord* piece);

void Init_arc_chain(vrRecord* piece, vrArcChain* chain);
uint16_t Arc_tolerance(int side, vrPoint far, const vrArcChain* chain, const vrFitCircle* fit);
int Is_radial_piece(const vrCircleState* state, vrRecord* piece);
int Radius_consistent(const vrCircleState* state, const vrRegres* chainSum,
                      const vrFitCircle* fit, const vrRegres* combined, uint16_t width);
// 0 when the chain's circle holds without its first member, 1 otherwise.
int Chain_radius_consistent(const vrArcChain* chain);

// side is VR_SIDE_START or VR_SIDE_END.
vrRecord* Find_next_arc_piece(vrArcChain* chain, int side, int32_t distance,
                              vrRecord* fromPiece, vrPoint* joint, vrPoint* far,
                              vrRegres* sum, vrFitCircle* fit);
// Grows at the start, then at the end; a growth whose circle wandered off is
// undone back to the chain as it was given (for a seed, the seed alone).
void Grow_arc_chain(vrRecord* seed, vrArcChain* chain, int32_t distance);
void Drop_covered_lines(vrArcChain* chain);
void Merge_chain_arcs(vrArcChain* chain);
// Linked into the object for new records and owning the members when link is
// set; otherwise returned alone for the caller to free. Null when memory ran
// out or a member has no free owner slot.
vrRecord* Create_joined_curve(vrArcChain* chain, uint16_t seedType, int link);
void Finish_arc_chain(vrRecord* seed, vrArcChain* chain, uint16_t seedType, int32_t distance,
                      int32_t minChainRatio);
// distance 0 joins through nodes; otherwise across gaps found in the current
// quadtree, which the caller built and made current.
void Deseg_arcs(uint16_t seedType, uint16_t candidateMask, int32_t distance,
                int32_t minChainRatio, int32_t minSeedRatio);
// Spatial only: a short line with a short neighbour of like width at each end,
// all three on one circle, starts an arc chain.
void Circles_from_line_triples(int32_t distance);
