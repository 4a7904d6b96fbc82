// MAP polyline joining: lines, curves, joined lines and earlier polylines
// linked into polylines (an oriented ring of members) through junctions where
// the chain's piece and the candidate pick each other as the best straight
// continuation, or across small gaps between free ends; a chain is cut where
// the members' snapped line widths change. Joints at junctions become
// crossovers, gaps connectors.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrlinejoin.h"
#include "cr2vlib/vrrecord.h"

class vrJointRefs;

// Angles over a full turn of 2147483647.
constexpr int32_t VR_ANGLE_20 = 119304647;
constexpr int32_t VR_ANGLE_30 = 178956970;
constexpr int32_t VR_ANGLE_100 = 596523235;
constexpr int32_t VR_ANGLE_150 = 894784852;
constexpr int32_t VR_ANGLE_160 = 954437176;
constexpr int32_t VR_ANGLE_HALF_TURN = 1073741823;

constexpr int VR_SNAP_WIDTHS = 8;
constexpr int VR_CONTINUATION_CANDIDATES = 30;

// Answers of the continuation search.
enum : int {
  VR_CONTINUE_FOUND = 1,
  VR_CONTINUE_STOP = 2,
  VR_CONTINUE_NONE = 3,
  VR_CONTINUE_AMBIGUOUS = 4,
};

// The working record of one polyline chain; members run in growth order
// until the first growth direction's members are reversed. forward[i] is 1
// when member i runs from its start to its end along the chain.
struct vrPolyChain {
  uint16_t width;
  uint16_t pixelCount;
  vrRecord* startNode;
  vrRecord* endNode;
  int32_t startX, startY, endX, endY;
  uint16_t count;
  uint16_t firstCount;
  vrRecord* members[VR_CHAIN_MEMBERS];
  uint32_t forward[VR_CHAIN_MEMBERS];
};

// Snap widths: at most 8 pixel values, the list ended by 255.
void Set_snap_widths(const uint8_t* widths);
int snap_val(int width);
// 1 when a chain must be cut between the neighbours a and b.
int Adjacent_snap_values(vrRecord* a, vrRecord* b);

// A record's end point at one end and the inner point that gives its
// direction there (pointing into the record). Types outside lines, curves,
// polylines and linestyles end the run (code 213).
void Set_direction_vector(vrRecord* record, int atStart, vrPoint* end, vrPoint* inner);
void Set_short_direction_vector(vrRecord* record, int atStart, vrPoint* end, vrPoint* inner);
// Angles between two records' directions at the given ends, 0 to 180 degrees.
int32_t Direction_difference(vrRecord* a, int aAtStart, vrRecord* b, int bAtStart);
int32_t Short_direction_difference(vrRecord* a, int aAtStart, vrRecord* b, int bAtStart);

// The record that continues this one straight through a four-way junction at
// that end; null for records that carry no partners.
vrRecord** Partner_slot(vrRecord* record, int atStart);
// A record's end point and junction at one end (compact form).
vrPoint End_point(vrRecord* record, int atStart);
vrRecord* End_junction(vrRecord* record, int atStart);
// The polyline a record belongs to, or null.
vrRecord* Polyline_of(vrRecord* record);

void Deseg_polylines(int32_t distance, int32_t minSeedRatio, int32_t minAngle, int32_t tieAngle,
                     uint16_t seedType, uint16_t candidateMask);
void Grow_polyline_chain(vrRecord* seed, vrPolyChain* chain, int32_t distance, int32_t minAngle,
                         int32_t tieAngle);
// From piece's end at node (its start when pieceAtStart): the next piece and
// whether the joint is at its start; VR_CONTINUE_FOUND or VR_CONTINUE_STOP.
int Find_next_polyline_piece(vrRecord* node, vrRecord* piece, int pieceAtStart,
                             const vrPolyChain* chain, int32_t distance, int32_t minAngle,
                             int32_t tieAngle, vrRecord** found, int* foundAtStart);
int Best_continuation_at(vrRecord* node, vrRecord* piece, int pieceAtStart,
                         const vrPolyChain* chain, int32_t distance, int32_t minAngle,
                         int32_t tieAngle, vrRecord** best, int* bestAtStart);
// 1 when the candidate may continue the piece at the joint; gives the
// candidate's joint end and the angle between the two.
int Candidate_angle(vrRecord* piece, int pieceAtStart, vrRecord* node, vrRecord* candidate,
                    int32_t distance, int32_t minAngle, int* atStart, int32_t* angle);
int Candidate_at_node(vrRecord* node, vrRecord* piece, int pieceAtStart, vrRecord* candidate,
                      int* atStart);
int Nearer_stub(vrRecord* p, int pAtStart, vrRecord* s, int sAtStart, vrPoint joint);

// Closes every polyline (or curve no chain took) that stops at both ends of
// a line another chain has taken and that the line continues straight at
// both, with a copy of that line; the number closed. End junctions of at
// least `indexedRefs` references are read through an index of their lines.
int Close_chains_on_shared_bands(int indexedRefs = 64);

// Makes the polyline of the members (crossovers at junctions where the two
// do not meet in one point, connectors across gaps when distance is not 0).
// Null, with nothing changed, when memory ran out and the handler returned.
// The blobs' references are read through `refs` when given, which must see
// every change to them made between its calls.
vrRecord* Make_compound_chain(vrRecord** members, int count, const uint32_t* forward,
                              const vrPolyChain* header, int32_t distance,
                              vrJointRefs* refs = nullptr);
// The blob's reference standing for the record: itself, or a piece it owns.
vrRecord* Get_blob_ref_corr_to_entity(vrRecord* blob, vrRecord* record);
// A copy of a line (type 1, compact) with its own accumulator and the given
// owners, referenced at both its end junctions; null when memory ran out
// (nothing changed). Drop_line_copy takes such a copy back.
vrRecord* Copy_line_at_ends(vrRecord* record, vrRecord* const* owners, int count);
void Drop_line_copy(vrRecord* copy);
// Leaves the piece with the one owner; a copy takes over the others. 0 when
// memory ran out (nothing changed).
int Detach_joined(vrRecord* blob, vrRecord* record, vrRecord* joined);
