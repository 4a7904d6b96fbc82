// Working state of the arrowhead pass, shared by its source files only: the
// candidate under test with its bounded list of involved records, the scratch
// record that receives merged fits, and the steps the cases share.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrrecord.h"

// Records whose pixels form one symbol: the blob and the pieces taken in.
constexpr int SYM_MAX_INVOLVED = 10;

// A line-like record that is never linked, with its own regression record.
struct symFit {
  vrLine line;
  vrRegres regres;
};

struct symCandidate {
  vrJunction* blob;
  vrRecord* axis;
  vrRecord* thin;
  vrRecord* thick;
  vrRecord* far;
  vrPoint base, tip;
  int32_t w;          // blob stroke width, pixels
  int32_t thinWidth;  // pixels
  int32_t headLength;
  vrRecord* involved[SYM_MAX_INVOLVED];
  int count;
};

// The scratch record of the running pass.
extern symFit symScratch;

void symResetFit(symFit& fit);
// Copies a fit into another record, keeping the target's own regression record.
void symCopyFit(symFit& to, const symFit& from);

// Record helpers; only line-like records take part in a symbol.
bool symLineLike(vrRecord* r);
vrRecord* symOwner(vrRecord* r, int i);
vrRecord* symOwnerOrSelf(vrRecord* r);
bool symHasSecondOwner(vrRecord* r);
bool symEndsAt(vrRecord* r, vrRecord* junction);
vrPoint symEndAt(vrRecord* r, vrRecord* junction);
vrRecord* symFarJunction(vrRecord* r, vrRecord* junction);
vrPoint symCentre(vrRecord* junction);
// The axis's Q15 direction at a point: along a straight record, along the
// tangent of a circular one; (0, 0) when there is none.
void symAxisDirection(vrRecord* axis, vrPoint at, int16_t* dx, int16_t* dy);
vrPoint symClampPoint(vrPoint p);

// Appends to the involved list; false when it is full.
bool symInvolve(symCandidate& c, vrRecord* r);

int Merge_fit(vrRecord* a, vrRecord* b, symFit& target, int32_t* residual);
bool symAxisFromTwo(vrRecord* a, vrRecord* b, vrRecord** axis);
int Pick_head_by_width(symCandidate& c, vrRecord* a, vrRecord* b);
int Pick_head_by_width_or_shortness(symCandidate& c, vrRecord* a, vrRecord* b);
int Pick_head_by_tip_distance(symCandidate& c, vrRecord* a, vrRecord* b, vrPoint tip);
int Find_region_tip(vrJunction* blob, vrRecord* axis, vrPoint* tip, double* spread);
void symMoveBaseOutward(symCandidate& c);
bool symTipFromFar(symCandidate& c);
bool symFarIntoList(symCandidate& c);
void Extend_head_along_chain(symCandidate& c);
int Is_cross_line(const symCandidate& c, vrRecord* r);

int Arrow_base_corners(vrJunction* blob, vrRecord* axis, vrPoint base, vrPoint tip,
                       vrPoint* corner1, vrPoint* corner2);
int Check_symbol_shape(const symCandidate& c, vrPoint corner1, vrPoint corner2, vrPoint tip);
int Emit_arrowhead(symCandidate& c);
