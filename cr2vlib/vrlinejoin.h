// Line joining of the desegmentation passes: chains of straight pieces grown
// through their nodes (topological) or across gaps found by a spatial read,
// accepted while one least-squares line still fits them, and delivered as a
// joined line that owns its pieces. Also the pieces the arc and polyline
// passes reuse: the quadtree builders, record merging and the chain routines.
#pragma once

#include <cstdint>

#include "cr2vlib/regres.h"
#include "cr2vlib/vrquadtree.h"
#include "cr2vlib/vrrecord.h"

class vrBlobPieces;

constexpr int VR_CHAIN_MEMBERS = 100;

enum : uint16_t {
  VR_FLAG_LINE_JOINED = 0x0001,
  VR_FLAG_LINE_REJOINED = 0x0002,
  VR_FLAG_ARC_JOINED = 0x0004,
  VR_FLAG_ARC_REJOINED = 0x0008,
  VR_FLAG_ABSORBED = 0x0010,
  VR_FLAG_EXAMINED = 0x0020,
};

enum : int { VR_COMBINE_LINE = 1, VR_COMBINE_ARC = 3 };
enum : int { VR_CHAIN_END = 0, VR_CHAIN_START = 1 };

// The working record of one chain; members run in growth order until the
// first growth direction's members are reversed.
struct vrDesegChain {
  uint16_t type;
  uint16_t width;
  vrRecord* startNode;
  vrRecord* endNode;
  int32_t startX, startY, endX, endY;
  int32_t centreX, centreY;
  vrShape shape;
  vrRegres regres;
  uint16_t count;
  uint16_t firstCount;
  vrRecord* members[VR_CHAIN_MEMBERS];
  uint32_t forward[VR_CHAIN_MEMBERS];
};

void Set_fit_tolerance(int16_t tolerance);

// Quadtrees of leaf size 32 filing the unmerged records of the current object
// (types 1 to 3, or the MAP set) under the cells of their end points. Null
// after a lack of memory was reported and the handler returned.
vrQuadtree* Build_line_quadtree(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
vrQuadtree* Build_map_quadtree(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

uint16_t Mark_line_joined(vrRecord* record);
uint16_t Mark_arc_joined(vrRecord* record);
uint16_t Weighted_width(vrRecord* const* members, int count);
void Reverse_first(vrRecord** members, uint32_t* forward, int k);
int Shared_node(vrRecord* a, uint32_t aForward, vrRecord* b, uint32_t bForward, vrRecord** node);
int Attached_at(int32_t distance, vrRecord* node, vrRecord* piece, int32_t x, int32_t y);
int Directions_agree(int16_t ax, int16_t ay, int16_t bx, int16_t by, uint16_t k);
int Ends_within_band(const vrFitLine* fit, int32_t w, vrRecord* piece);
int Offset_too_large(const vrDesegChain* chain, uint16_t k, int32_t fx, int32_t fy,
                     vrRecord* fromPiece);

// Piece a absorbs piece b through their shared node; a mode other than line
// or arc ends the run (code 57).
int Combine_recs(vrRecord* a, vrRecord* b, vrRecord* node, int mode, int* orientation);
// Points every junction's references to absorbed records at their final
// absorbers, then deletes the absorbed records of the mask's types.
void Remove_absorbed_records(uint16_t mask);

void Init_line_chain(vrRecord* piece, vrDesegChain* chain);
// With blobs, the pieces of big blobs are taken from them instead of being
// read from the junction at every search; the answer is the same.
vrRecord* Find_next_line_piece(vrDesegChain* chain, int side, int32_t distance,
                               vrRecord* fromPiece, int32_t* jointX, int32_t* jointY,
                               vrRegres* sum, vrFitLine* fit, vrBlobPieces* blobs = nullptr);
void Grow_line_chain(vrRecord* seed, vrDesegChain* chain, int32_t distance,
                     vrBlobPieces* blobs = nullptr);
void Merge_chain_lines(vrDesegChain* chain);
// distance 0 joins through nodes; otherwise across gaps found in the current
// quadtree, which the caller built and made current.
void Deseg_lines(uint16_t seedType, uint16_t candidateMask, int32_t distance,
                 int32_t minChainRatio, int32_t minSeedRatio, int mapRule);
