// The vector records every stage after tracing works on: a doubly linked list
// node with a 16-bit flag word whose top four bits give the record type, in a
// compact form (16-bit pixel end points) or, after junction processing, an
// extended-integer form (32-bit coordinates in 1/1024 pixel).
#pragma once

#include <cstdint>

#include "cr2vlib/regres.h"

enum : uint16_t {
  VR_BLOB = 0,
  VR_LINE = 1,
  VR_FLATARC = 2,
  VR_ARC = 3,
  VR_CURVE = 4,
  VR_JOINED_LINE = 5,
  VR_CIRCLE = 6,
  VR_JOINED_FLATARC = 7,
  VR_JOINED_ARC = 8,
  VR_POLYLINE = 9,
  VR_JOINED_CIRCLE = 10,
  VR_LINESTYLE = 11,
  VR_NODE = 12,
  VR_CROSSOVER = 13,
  VR_CONNECTOR = 14,
  VR_OBJECT = 15,
};

enum : uint16_t {
  VR_FLAG_WORK = 0x00FF,
  VR_FLAG_EXTENDED = 0x0200,
  VR_FLAG_MERGED = 0x0400,
  VR_FLAG_MARKED = 0x0800,
  VR_FLAG_MERGE_MARKS = 0x0C00,
  VR_FLAG_RESETTABLE = 0x03FF,
};

// Type masks, bit t for type t.
enum : uint16_t {
  VR_MASK_LINKS = 18430,          // types 1 to 10 and 14
  VR_MASK_LINE_LIKE = 0x45EE,     // types 1, 2, 3, 5, 6, 7, 8, 10, 14
  VR_MASK_PRIMITIVES = 0x004E,    // types 1, 2, 3, 6
  VR_MASK_OWNERS = 1440,          // types 5, 7, 8, 10
  VR_MASK_CIRCULAR = 1484,        // types 2, 3, 6, 7, 8, 10
  VR_MASK_JUNCTIONS = 4097,       // types 0, 12
  VR_MASK_BLOB_REFS = 26110,      // what a blob may reference
  VR_MASK_NODE_REFS = 17918,      // what a node may reference
};

constexpr uint64_t VR_MAX_EXTENDED = 0x3FFFC00;  // 65535 pixels in 1/1024 pixel
constexpr int VR_BLOB_INLINE_REFS = 11;
constexpr int VR_CONTINUATION_REFS = 19;
// A blob past this many references is refused rather than wrapped.
constexpr int32_t VR_MAX_BLOB_REFS = INT32_MAX - 1;
constexpr int VR_CHUNK_POINTS = 18;

struct vrRecord {
  vrRecord* prev;
  vrRecord* next;
  uint16_t readMark;
  uint8_t snapState;
  uint8_t alignCount;
  uint16_t flags;
  uint16_t width;       // full stroke width in fifths of a pixel
  uint16_t pixelCount;
  // The object whose list holds the record (the root anchor for objects);
  // lets a list head be unlinked without searching every object.
  vrRecord* holder;
};

inline int vrType(const vrRecord* r) { return r->flags >> 12; }
inline bool vrIsExtended(const vrRecord* r) { return (r->flags & VR_FLAG_EXTENDED) != 0; }
inline bool vrTypeIn(const vrRecord* r, uint32_t mask) { return (mask >> vrType(r)) & 1u; }

struct vrCompactEnds {
  uint16_t startX, startY, endX, endY;
};
struct vrExtendedEnds {
  int32_t startX, startY, endX, endY;
};
union vrEnds {
  vrCompactEnds c;
  vrExtendedEnds x;
};

struct vrContinuation {
  vrRecord* refs[VR_CONTINUATION_REFS];
  vrContinuation* next;
};

struct vrFillItem {
  vrFillItem* next;
  int16_t kind;   // 768 dot, 512 polygon, 1280 and 1024 their stroke-end forms
  int16_t count;  // polygon points
};
// The kind's data follows the item: a dot's x, y, size (u16); a polygon's
// count points of (x, y) as i16, ended by -1.
inline uint16_t* vrFillDot(vrFillItem* item) { return reinterpret_cast<uint16_t*>(item + 1); }
inline int16_t* vrFillPoints(vrFillItem* item) { return reinterpret_cast<int16_t*>(item + 1); }

// Blobs and nodes share one layout, so that a node turns into a blob in
// place; a node's two references are refs[0] and refs[1].
struct vrJunction : vrRecord {
  int32_t centreX, centreY;
  int32_t refCount;  // wider than the other counts: one thick region can meet tens of thousands of strokes
  int16_t spareCount;
  vrFillItem* fills;
  vrRecord* refs[VR_BLOB_INLINE_REFS];
  vrContinuation* continuation;
  // The continuation record last reached and its place in the chain, so
  // that reading a big blob's references in order costs one step each; good
  // only while cursorHead is still the chain's head.
  vrContinuation* cursorHead;
  vrContinuation* cursor;
  int32_t cursorChunk;
};

// Whether the blob's cursor still lies in its continuation chain; a blob that
// grows by merges is read to its end between them, so its end is found from
// there.
inline bool vrCursorGood(const vrJunction* blob) {
  return blob->cursor != nullptr && blob->cursorHead == blob->continuation;
}

// Records with two end junctions and end points: line-like records, curves,
// polylines and linestyles.
struct vrLinkRecord : vrRecord {
  vrRecord* startJunction;
  vrRecord* endJunction;
  vrEnds ends;
};

struct vrExtendedOwner {
  vrRecord* owner;  // or, during junction processing, the split-list head
  uint16_t circleJunctionMark;
  uint16_t splitKind;
};
union vrOwnership {
  vrRecord* owners[4];  // compact form, packed from the first slot
  vrExtendedOwner x;
};

struct vrDirection {
  int16_t dirX, dirY;  // Q15 unit direction
};
union vrShape {
  vrDirection d;   // straight kinds
  int32_t radius;  // circular kinds
};

struct vrListLink;

struct vrLine : vrLinkRecord {
  int32_t centreX, centreY;
  vrShape shape;
  vrRegres* regres;
  vrOwnership own;
  vrListLink* listLink;
  vrRecord* polyline;
  vrRecord* linestyle;  // startPartner during MAP desegmentation
  vrRecord* endPartner;
};

struct vrPointChunk {
  uint32_t points[VR_CHUNK_POINTS];  // x low, y high 16 bits
  void* back;                        // previous chunk, or the curve
  vrPointChunk* forward;
};

struct vrCurve : vrLinkRecord {
  int32_t pointCount;
  vrLine* line1;
  vrLine* line2;
  uint32_t firstStepLength, lastStepLength;  // compact form only
  vrPointChunk* points;
  vrListLink* listLink;
  vrRecord* polyline;
  vrRecord* linestyle;  // startPartner during MAP desegmentation
  vrRecord* endPartner;
};

struct vrChainRecord : vrLinkRecord {  // polyline and linestyle
  vrListLink* members;
  int32_t memberCount;
  vrRecord* linestyle;
};

struct vrListLink {
  vrListLink* prev;
  vrListLink* next;
  vrRecord* member;
  uint32_t forward;
};

struct vrCrossover : vrRecord {
  vrRecord* link1;
  vrLine* intvec;
  vrRecord* link2;
  vrRecord* blob;
};

struct vrObject : vrRecord {
  uint16_t bounds[4];
  vrRecord* lists[15];
};

// The one allocation size of records 0 to 14, so that a type change never
// outgrows its record.
constexpr uint64_t VR_RECORD_BYTES = [] {
  uint64_t sizes[] = {sizeof(vrJunction), sizeof(vrLine), sizeof(vrCurve),
                      sizeof(vrChainRecord), sizeof(vrCrossover), sizeof(vrObject)};
  uint64_t most = 0;
  for (uint64_t s : sizes) most = s > most ? s : most;
  return most;
}();

inline vrJunction* vrAsJunction(vrRecord* r) { return static_cast<vrJunction*>(r); }
inline vrLinkRecord* vrAsLink(vrRecord* r) { return static_cast<vrLinkRecord*>(r); }
inline vrLine* vrAsLine(vrRecord* r) { return static_cast<vrLine*>(r); }
inline vrCurve* vrAsCurve(vrRecord* r) { return static_cast<vrCurve*>(r); }
inline vrChainRecord* vrAsChain(vrRecord* r) { return static_cast<vrChainRecord*>(r); }
inline vrCrossover* vrAsCrossover(vrRecord* r) { return static_cast<vrCrossover*>(r); }
inline vrObject* vrAsObject(vrRecord* r) { return static_cast<vrObject*>(r); }

// End points of a link record in its own form, as 32-bit values.
inline void vrGetEnds(const vrLinkRecord* r, int32_t& sx, int32_t& sy, int32_t& ex,
                      int32_t& ey) {
  if (vrIsExtended(r)) {
    sx = r->ends.x.startX, sy = r->ends.x.startY, ex = r->ends.x.endX, ey = r->ends.x.endY;
  } else {
    sx = r->ends.c.startX, sy = r->ends.c.startY, ex = r->ends.c.endX, ey = r->ends.c.endY;
  }
}
