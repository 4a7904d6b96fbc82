// Builders of small record graphs for the store tests.
#pragma once

#include "cr2vlib/vrstruct.h"

namespace vrtest {

// Builds small graphs in the current object: a record's type, centre, width and pixel count are
// set before V_Link_record lists it, and a link is then entered at both of its junctions. The
// counting helpers walk a chain by its next pointers, so an empty chain gives 0.
inline vrRecord* blobAt(int32_t x, int32_t y, uint16_t type = VR_BLOB) {
  vrRecord* r = V_Create_record(type);
  vrAsJunction(r)->centreX = x;
  vrAsJunction(r)->centreY = y;
  r->width = 10;
  r->pixelCount = 1;
  V_Link_record(r);
  return r;
}

// A link of the type from junction a to junction b, referenced by both.
inline vrLine* linkBetween(vrRecord* a, vrRecord* b, uint16_t type = VR_LINE,
                           uint16_t pixels = 5) {
  vrLine* l = vrAsLine(V_Create_record(type));
  l->startJunction = a;
  l->endJunction = b;
  vrJunction* ja = vrAsJunction(a);
  vrJunction* jb = vrAsJunction(b);
  V_Set_compact_ends(l, ja->centreX, ja->centreY, jb->centreX, jb->centreY);
  l->centreX = (ja->centreX + jb->centreX) / 2;
  l->centreY = (ja->centreY + jb->centreY) / 2;
  l->width = 10;
  l->pixelCount = pixels;
  V_Link_record(l);
  // With a equal to b the link is entered twice at the same junction.
  for (vrRecord* j : {a, b}) {
    if (vrType(j) == VR_BLOB) {
      V_Add_topo_ref(j, l);
    } else {
      vrJunction* n = vrAsJunction(j);
      // The first link takes slot 0 and a later one slot 1, so such a junction keeps two links at
      // most.
      n->refs[n->refs[0] == nullptr ? 0 : 1] = l;
    }
  }
  return l;
}

inline int listLength(vrRecord* object, int type) {
  int n = 0;
  for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) ++n;
  return n;
}

inline int continuations(vrRecord* blob) {
  int n = 0;
  for (vrContinuation* c = vrAsJunction(blob)->continuation; c != nullptr; c = c->next) ++n;
  return n;
}

}  // namespace vrtest
