// The database consistency check. Messages go to the error log at the
// advisory level, which is logged but never reaches the error handler, so a
// broken database is reported without ending the run.
#include "cr2vlib/vrdebug.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstruct.h"

// Also the switch of DBG_Check_database(): while this is null, that check returns 1 without
// looking at any record. DBG_Check_chains() and DBG_Check_topology() do not ask for it.
vrRecord* DBG_faulty_record = nullptr;

namespace {

constexpr const char* kSource = "cr2vlib/source/vrdebug";

// State shared by all tests of a run. The entry points set result to 1 and report() alone lowers
// it to 0, so a test that finds nothing need not touch it.
struct CheckState {
  int stage = 0;
  int result = 1;
  char message[256] = {};
};
CheckState cs;

void report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Longer texts are cut to fit the buffer. The caller carries on after a report, so one run can
  // list several faults.
  std::vsnprintf(cs.message, sizeof cs.message, format, args);
  va_end(args);
  cs.result = 0;
  vrLogError(kSource, __LINE__, VR_LEVEL_ADVISORY, VR_ERR_INVALID, cs.message, nullptr, 0);
}

// Record addresses as their low 32 bits.
unsigned long addr(const void* p) { return (unsigned long)(uintptr_t(p) & 0xFFFFFFFFu); }

// False for null as well, so a caller that wants separate messages for missing and mistyped
// records must test for null itself.
bool isType(const vrRecord* r, int type) { return r != nullptr && vrType(r) == type; }
bool isJunction(const vrRecord* r) { return isType(r, VR_BLOB) || isType(r, VR_NODE); }
// In early stages linkTest() also objects to surplus references from a junction to a link; later
// it asks only for the minimum.
bool early() { return cs.stage <= DBG_EARLY_STAGE_LAST; }

// Walks the objects under the current root, so the root must be set to the database before any
// test runs.
template <class Visit>
void eachObject(Visit visit) {
  for (vrRecord* o = V_Get_root()->next; o != nullptr; o = o->next) visit(vrAsObject(o));
}
// The next link is read after the visit, so a visitor must not free or unlink the record it is
// given.
template <class Visit>
void eachInList(int list, Visit visit) {
  eachObject([&](vrObject* o) {
    for (vrRecord* r = o->lists[list]; r != nullptr; r = r->next) visit(r);
  });
}

// Number of reference slots to read. A node has two whatever its contents; a negative count in a
// blob is taken as 0 so that loops over it do not run.
int refCount(vrRecord* junction) {
  if (isType(junction, VR_NODE)) return 2;
  const int n = vrAsJunction(junction)->refCount;
  return n < 0 ? 0 : n;
}

// Counts slots, not distinct records: a link that starts and ends at the same junction is expected
// to give 2.
int timesReferenced(vrRecord* junction, const vrRecord* record) {
  int k = 0;
  for (int i = 0, n = refCount(junction); i < n; ++i)
    k += DBG_Get_topo_ref(junction, i) == record;
  return k;
}

// Callers compare as unsigned, so a negative coordinate fails too: -1 becomes 0xFFFFFFFF, above
// the compact limit of 0xFFFF.
uint32_t limit(const vrRecord* r) { return vrIsExtended(r) ? uint32_t(VR_MAX_EXTENDED) : 0xFFFFu; }

// Fifths of a pixel: a stroke one pixel across has width 5.
void widthTest(vrRecord* r) {
  if (r->width < 5)
    report("DBG: record 0x%lx has invalid width 0x%lx", addr(r), (unsigned long)r->width);
}

// Declared ahead because ownersTest() and recordTest() call each other.
void recordTest(vrRecord* r);

void ownersTest(vrRecord* r) {
  vrLine* l = vrAsLine(r);
  vrRecord* owners[4] = {};
  int count = 0;
  if (vrIsExtended(r)) {
    // The extended form holds a single owner, which may be null; the compact form holds an array,
    // handled below.
    owners[count++] = l->own.x.owner;
  } else {
    bool gap = false, reported = false;
    for (vrRecord* o : l->own.owners) {
      if (o == nullptr) {
        gap = true;
        continue;
      }
      // Owners must fill the array from the front. A, null, null is accepted, while A, null, B is
      // reported when B is reached, and only once per line however many owners follow the gap.
      if (gap && !reported) report("DBG: line 0x%lx has NULL owner", addr(r)), reported = true;
      owners[count++] = o;
    }
  }
  for (int i = 0; i < count; ++i) {
    vrRecord* o = owners[i];
    if (o == nullptr) continue;
    // Only owners of an owner type are followed: a primitive named as owner
    // could lead back round a cycle.
    if (!vrTypeIn(o, VR_MASK_OWNERS)) {
      report("DBG: line 0x%lx has owner 0x%lx of wrong type", addr(r), addr(o));
    } else {
      recordTest(o);
    }
  }
}

// Tests the values inside one record and, for primitives, those of its owners. It does not check
// links to junctions; that is left to the topology and line tests.
void recordTest(vrRecord* r) {
  const int t = vrType(r);
  // These types are left before any field is read, since the casts below would not fit all of
  // them.
  if (t == VR_CROSSOVER || t == VR_CONNECTOR || t == VR_OBJECT || t == VR_LINESTYLE) return;
  if (t == VR_BLOB || t == VR_NODE) {
    const vrJunction* j = vrAsJunction(r);
    widthTest(r);
    if (uint32_t(j->centreX) > limit(r))
      report("DBG: record 0x%lx has invalid center x 0x%lx", addr(r),
             (unsigned long)uint32_t(j->centreX));
    if (uint32_t(j->centreY) > limit(r))
      report("DBG: record 0x%lx has invalid center y 0x%lx", addr(r),
             (unsigned long)uint32_t(j->centreY));
    return;
  }
  if (vrTypeIn(r, VR_MASK_PRIMITIVES)) ownersTest(r);
  if (vrTypeIn(r, VR_MASK_PRIMITIVES | VR_MASK_OWNERS)) {
    const vrRegres* g = vrAsLine(r)->regres;
    // The unsigned cast makes a negative count fail along with one that is too large.
    if (g != nullptr && uint32_t(g->count) > 0xFFFFu)
      report("DBG: record 0x%lx has invalid regres data", addr(r));
  }
  widthTest(r);
  // End coordinates are range-tested in the extended form only; the compact form shares the same
  // storage with another layout, so reading ends.x there would give meaningless values.
  if (!vrIsExtended(r)) return;
  const vrExtendedEnds& e = vrAsLink(r)->ends.x;
  const struct {
    int32_t value;
    const char* name;
  } ends[] = {{e.startX, "start x"}, {e.startY, "start y"}, {e.endX, "end x"}, {e.endY, "end y"}};
  for (const auto& end : ends)
    if (uint32_t(end.value) > VR_MAX_EXTENDED)
      report("DBG: record 0x%lx has invalid %s 0x%lx", addr(r), end.name,
             (unsigned long)uint32_t(end.value));
}

void referenceTest(vrRecord* junction, vrRecord* r, int i) {
  if (r == nullptr) {
    report("DBG: junction 0x%lx points to null link #%d", addr(junction), i);
    return;
  }
  // Blobs and nodes may refer to different sets of types. A record of any other type is reported
  // but not passed on to recordTest().
  const uint32_t allowed = isType(junction, VR_BLOB) ? VR_MASK_BLOB_REFS : VR_MASK_NODE_REFS;
  if (!vrTypeIn(r, allowed)) {
    report("DBG: junction 0x%lx points to link 0x%lx #%d of wrong type", addr(junction), addr(r),
           i);
    return;
  }
  recordTest(r);
}

// Compares the reference count with the slots really filled: first those in the blob itself, then
// those in its chain of continuation records.
void blobSlotsTest(vrRecord* b) {
  vrJunction* j = vrAsJunction(b);
  const int n = j->refCount < 0 ? 0 : j->refCount;
  const int inlineRefs = n < VR_BLOB_INLINE_REFS ? n : VR_BLOB_INLINE_REFS;
  for (int i = 0; i < inlineRefs; ++i) referenceTest(b, j->refs[i], i);
  // The slot just past the last counted one must be empty. With all inline slots in use there is
  // no such slot, and the continuation chain is judged instead.
  if (n < VR_BLOB_INLINE_REFS && j->refs[n] != nullptr)
    report("DBG: blob 0x%lx has too many links 0x%lx", addr(b), addr(j->refs[n]));
  // Rounds up to whole records: one reference beyond the inline slots needs one record, a full
  // record's worth still needs one, and one more needs two.
  const int needed =
      n <= VR_BLOB_INLINE_REFS
          ? 0
          : (n - VR_BLOB_INLINE_REFS + VR_CONTINUATION_REFS - 1) / VR_CONTINUATION_REFS;
  vrContinuation* c = j->continuation;
  for (int k = 0; k < needed; ++k, c = c->next) {
    if (c == nullptr) {
      report("DBG: blob 0x%lx has insufficient continue records", addr(b));
      return;
    }
    // Number of the first reference held in this record, so that messages count through the whole
    // blob and not per record.
    const int base = VR_BLOB_INLINE_REFS + k * VR_CONTINUATION_REFS;
    for (int s = 0; s < VR_CONTINUATION_REFS; ++s) {
      if (base + s < n) {
        referenceTest(b, c->refs[s], base + s);
      } else {
        // Only the first unused slot is looked at before the loop is left.
        if (c->refs[s] != nullptr)
          report("DBG: blob 0x%lx has too many links 0x%lx", addr(b), addr(c->refs[s]));
        break;
      }
    }
  }
  // After the needed records the chain must have ended. With no record needed, c is still the
  // blob's first continuation, so a leftover one is reported here.
  if (c != nullptr) report("DBG: blob 0x%lx has too many continue records 0x%lx", addr(b), addr(c));
}

void junctionTest() {
  eachInList(VR_BLOB, [](vrRecord* r) {
    if (!isType(r, VR_BLOB)) report("DBG: record 0x%lx in blob chain has wrong type", addr(r));
    recordTest(r);
  });
  // Slots are read in a second walk, after the records have been tested for type; a mistyped
  // record was reported above and is passed over here.
  eachInList(VR_BLOB, [](vrRecord* r) {
    if (isType(r, VR_BLOB)) blobSlotsTest(r);
  });
  eachInList(VR_NODE, [](vrRecord* r) {
    if (!isType(r, VR_NODE)) report("DBG: record 0x%lx in node chain has wrong type", addr(r));
    recordTest(r);
  });
  eachInList(VR_NODE, [](vrRecord* r) {
    if (!isType(r, VR_NODE)) return;
    referenceTest(r, vrAsJunction(r)->refs[0], 0);
    referenceTest(r, vrAsJunction(r)->refs[1], 1);
  });
}

// The type is tested first because only links have the two junction fields.
bool endsAt(vrRecord* link, const vrRecord* junction) {
  return vrTypeIn(link, VR_MASK_LINKS) &&
         (vrAsLink(link)->startJunction == junction || vrAsLink(link)->endJunction == junction);
}

// Checks that what the junction refers to also refers back to it. Null slots are passed over;
// junctionTest() reports those.
void junctionToLinkTest(vrRecord* j) {
  const int n = refCount(j);
  for (int i = 0; i < n; ++i) {
    vrRecord* r = DBG_Get_topo_ref(j, i);
    if (r == nullptr) continue;
    bool seen = false;  // each distinct reference is judged once
    // With references A, B, A the third slot finds A at index 0 and is skipped, so a fault in A is
    // reported once.
    for (int e = 0; e < i && !seen; ++e) seen = DBG_Get_topo_ref(j, e) == r;
    if (seen) continue;
    const int k = timesReferenced(j, r);
    if (isType(r, VR_CROSSOVER)) {
      // A crossover takes up exactly two slots of its blob, and its own blob field must name this
      // junction.
      if (k != 2)
        report("DBG: junction 0x%lx points to crossover 0x%lx an invalid nr of times", addr(j),
               addr(r));
      if (vrAsCrossover(r)->blob != j)
        report("DBG: crossover 0x%lx does not point back to junction 0x%lx", addr(r), addr(j));
    } else if (k % 2 == 1 && vrTypeIn(r, VR_MASK_LINKS) && !endsAt(r, j)) {
      report("DBG: link 0x%lx does not point back to junction 0x%lx", addr(r), addr(j));
    }
  }
}

void nodeToLinkTest(vrRecord* node) {
  vrRecord* r0 = vrAsJunction(node)->refs[0];
  vrRecord* r1 = vrAsJunction(node)->refs[1];
  // The same record in both slots is an even count of two, accepted as in junctionToLinkTest().
  if (r0 == r1) return;
  for (vrRecord* r : {r0, r1})
    if (r != nullptr && vrTypeIn(r, VR_MASK_LINKS) && !endsAt(r, node))
      report("DBG: link 0x%lx does not point back to junction 0x%lx", addr(r), addr(node));
}

void topologyTest() {
  eachInList(VR_BLOB, [](vrRecord* r) {
    if (isType(r, VR_BLOB)) junctionToLinkTest(r);
  });
  eachInList(VR_NODE, [](vrRecord* r) {
    if (isType(r, VR_NODE)) nodeToLinkTest(r);
  });
}

// A link's end junction; false when it is missing or of the wrong type.
bool linkEndTest(vrRecord* link, vrRecord* junction, const char* which) {
  if (junction == nullptr) {
    report("DBG: link 0x%lx points to null %s junction", addr(link), which);
    return false;
  }
  if (!isJunction(junction)) {
    report("DBG: link 0x%lx points to %s junction 0x%lx of wrong type", addr(link), which,
           addr(junction));
    return false;
  }
  recordTest(junction);
  return true;
}

// Checks the way from link to junction: each end must be a blob or node, and that junction must
// hold the link often enough.
void linkTest(vrRecord* link) {
  vrRecord* s = vrAsLink(link)->startJunction;
  vrRecord* e = vrAsLink(link)->endJunction;
  const bool sOk = linkEndTest(link, s, "start");
  const bool eOk = linkEndTest(link, e, "end");
  if (!vrTypeIn(link, 0x005E)) return;  // types 1, 2, 3, 4 and 6
  // A loop needs two slots at its one junction: a count of 1 is too few, and 3 is too many in an
  // early stage but accepted later.
  if (sOk && eOk && s == e) {
    const int j = timesReferenced(s, link);
    if (j < 2)
      report("DBG: junction 0x%lx does not point to link 0x%lx enough times", addr(s), addr(link));
    if (early() && j >= 3)
      report("DBG: junction 0x%lx points to link 0x%lx too many times", addr(s), addr(link));
    return;
  }
  // With separate ends each junction must hold the link at least once. An end that failed
  // linkEndTest() is skipped, as it has no references that could be counted.
  for (auto [junction, ok] : {std::pair{s, sOk}, std::pair{e, eOk}}) {
    if (!ok) continue;
    const int j = timesReferenced(junction, link);
    if (j < 1)
      report("DBG: junction 0x%lx does not point back to link 0x%lx", addr(junction), addr(link));
    if (early() && j >= 2)
      report("DBG: junction 0x%lx points to link 0x%lx too many times", addr(junction), addr(link));
  }
}

bool nodeRefers(vrRecord* node, const vrRecord* r) {
  return vrAsJunction(node)->refs[0] == r || vrAsJunction(node)->refs[1] == r;
}

// Checks one end of a crossover's intvec: the node there must hold both the intvec and the link on
// the same side.
void crossoverNodeTest(vrLine* intvec, vrRecord* node, vrRecord* link, int side) {
  if (node == nullptr) {
    report("DBG: intvec 0x%lx points to null node%d", addr(intvec), side);
    return;
  }
  if (!isType(node, VR_NODE)) {
    report("DBG: intvec 0x%lx points to node%d 0x%lx of wrong type", addr(intvec), side,
           addr(node));
    return;
  }
  recordTest(node);
  // An end line of a curve has the curve in its startJunction, as curveLineTest() requires. The
  // node is then expected to hold the curve and not the line.
  vrRecord* member = link;
  if (link != nullptr && isType(vrAsLink(link)->startJunction, VR_CURVE))
    member = vrAsLink(link)->startJunction;
  bool ok = true;
  if (!nodeRefers(node, member)) {
    report("DBG: node%d 0x%lx does not point to link%d 0x%lx", side, addr(node), side,
           addr(member));
    ok = false;
  }
  if (!nodeRefers(node, intvec)) {
    report("DBG: node%d 0x%lx does not point to intvec 0x%lx", side, addr(node), addr(intvec));
    ok = false;
  }
  // Run only if both references are in place, so that one broken node does not bring a string of
  // follow-up messages.
  if (ok) nodeToLinkTest(node);
}

// Tests the parts of a crossover in turn: the two links, the intvec, the blob and last the nodes
// at the ends of the intvec.
void crossoverTest(vrRecord* c) {
  vrCrossover* x = vrAsCrossover(c);
  const struct {
    vrRecord* link;
    int side;
  } links[] = {{x->link1, 1}, {x->link2, 2}};
  for (const auto& l : links) {
    if (l.link == nullptr) {
      report("DBG: crossover 0x%lx points to null link%d", addr(c), l.side);
    } else if (!isType(l.link, VR_LINE) && !isType(l.link, VR_JOINED_LINE)) {
      report("DBG: crossover 0x%lx points to link%d 0x%lx of wrong type", addr(c), l.side,
             addr(l.link));
    } else {
      recordTest(l.link);
    }
  }
  vrLine* intvec = x->intvec;
  const bool intvecOk = isType(intvec, VR_LINE);
  if (intvecOk) {
    recordTest(intvec);
  } else if (intvec == nullptr) {
    report("DBG: crossover 0x%lx points to null intvec", addr(c));
  } else {
    report("DBG: crossover 0x%lx points to intvec 0x%lx of wrong type", addr(c), addr(intvec));
  }
  vrRecord* b = x->blob;
  if (b == nullptr) {
    report("DBG: crossover 0x%lx points to null blob", addr(c));
  } else if (!isType(b, VR_BLOB)) {
    report("DBG: crossover 0x%lx points to blob 0x%lx of wrong type", addr(c), addr(b));
  } else {
    recordTest(b);
    // Only a complete lack of references is reported here. A wrong count such as 1 or 3 is found
    // by junctionToLinkTest(), which also judges the blob's other references.
    if (timesReferenced(b, c) == 0) {
      report("DBG: blob 0x%lx does not point back to crossover 0x%lx", addr(b), addr(c));
    } else {
      junctionToLinkTest(b);
    }
  }
  // The nodes are reached through the intvec, so without a valid one there is nothing left to
  // test. Its start belongs to link1 and its end to link2.
  if (!intvecOk) return;
  crossoverNodeTest(intvec, intvec->startJunction, x->link1, 1);
  crossoverNodeTest(intvec, intvec->endJunction, x->link2, 2);
}

// An end line of a curve uses its junction fields in its own way: startJunction holds the curve
// itself, and endJunction the junction that the curve has on that side.
void curveLineTest(vrRecord* v, vrLine* line, vrRecord* junction, int n) {
  if (line == nullptr) {
    report("DBG: curve 0x%lx points to null line%d", addr(v), n);
    return;
  }
  if (!isType(line, VR_LINE)) {
    report("DBG: curve 0x%lx points to line%d 0x%lx of wrong type", addr(v), n, addr(line));
    return;
  }
  bool ok = true;
  if (line->startJunction != v) {
    report("DBG: curve line%d 0x%lx does not point back to curve 0x%lx", n, addr(line), addr(v));
    ok = false;
  }
  if (junction != line->endJunction) {
    report("DBG: curve 0x%lx and line%d 0x%lx do not point to same junction", addr(v), n,
           addr(line));
    ok = false;
  }
  if (ok) recordTest(line);
}

// The owner field of a chain member: polyline or linestyle.
vrRecord* memberOwner(vrRecord* m, bool linestyle) {
  // Curves and lines keep separate fields for the two kinds of owner, while a polyline has only a
  // linestyle above it. The last case reads line fields, so the type must have been tested first,
  // as chainTest() does.
  if (isType(m, VR_CURVE)) return linestyle ? vrAsCurve(m)->linestyle : vrAsCurve(m)->polyline;
  if (isType(m, VR_POLYLINE)) return vrAsChain(m)->linestyle;
  return linestyle ? vrAsLine(m)->linestyle : vrAsLine(m)->polyline;
}

// Walks the ring of list links, in which the last leads back to the first. The member count bounds
// the walk, so a broken ring cannot keep it running; with a count of 0 nothing is tested.
void chainTest(vrRecord* p, bool linestyle) {
  const char* kind = linestyle ? "linestyle" : "polyline";
  const uint32_t allowed = linestyle ? 0x0232 : 0x4032;  // 1, 4, 5, 9 or 1, 4, 5, 14
  const vrChainRecord* c = vrAsChain(p);
  vrListLink* first = c->members;
  vrListLink* link = first;
  for (int i = 0; i < c->memberCount; ++i) {
    if (link == nullptr) {
      report("DBG: %s 0x%lx has null listlink", kind, addr(p));
      return;
    }
    vrRecord* m = link->member;
    if (m == nullptr) {
      report("DBG: %s 0x%lx has listlink 0x%lx pointing to null member", kind, addr(p), addr(link));
      return;
    }
    if (!vrTypeIn(m, allowed)) {
      report("DBG: %s 0x%lx has member 0x%lx of wrong type", kind, addr(p), addr(m));
    } else if (memberOwner(m, linestyle) != p) {
      report("DBG: %s 0x%lx has member 0x%lx that does not show %s as owner", kind, addr(p),
             addr(m), kind);
    }
    // Backward links are tested for linestyles only.
    if (linestyle && link->next != nullptr && link->next->prev != link)
      report("DBG: linestyle 0x%lx has invalid listlink chain ", addr(p));
    link = link->next;
    const bool closed = link == first;
    // The ring must close exactly at the last member. With three members, link may equal first
    // only after i = 2; closing after i = 1, or not closing after i = 2, is reported and ends the
    // walk.
    if (closed != (i + 1 == c->memberCount)) {
      report("DBG: %s 0x%lx has invalid listlink chain ", kind, addr(p));
      return;
    }
  }
}

void lineTest() {
  for (int list = VR_LINE; list <= VR_CONNECTOR; ++list) {
    // Lists are numbered by record type, so the loop variable serves as both. Nodes are left to
    // junctionTest().
    if (list == VR_LINESTYLE || list == VR_NODE) continue;
    eachInList(list, [&](vrRecord* r) {
      if (vrType(r) != list)
        report("DBG: record 0x%lx in line chain #%d has wrong type", addr(r), list);
    });
  }
  for (int list = VR_LINE; list <= VR_CONNECTOR; ++list) {
    // Bit n of the mask stands for type n, so this picks the lists whose records have two
    // junctions.
    if (!((VR_MASK_LINKS >> list) & 1u)) continue;
    eachInList(list, [](vrRecord* r) {
      if (vrTypeIn(r, VR_MASK_LINKS)) linkTest(r);
    });
  }
  eachInList(VR_CROSSOVER, [](vrRecord* r) {
    if (isType(r, VR_CROSSOVER)) crossoverTest(r);
  });
  eachInList(VR_CURVE, [](vrRecord* r) {
    if (!isType(r, VR_CURVE)) return;
    vrCurve* v = vrAsCurve(r);
    curveLineTest(r, v->line1, v->startJunction, 1);
    curveLineTest(r, v->line2, v->endJunction, 2);
  });
  eachInList(VR_POLYLINE, [](vrRecord* r) {
    if (isType(r, VR_POLYLINE)) chainTest(r, false);
  });
  eachInList(VR_LINESTYLE, [](vrRecord* r) {
    if (isType(r, VR_LINESTYLE)) chainTest(r, true);
  });
}

bool chainsTest() {
  // Starts as null, so the first object must have no predecessor; the same holds for the first
  // record of each list below.
  vrRecord* before = nullptr;
  for (vrRecord* o = V_Get_root()->next; o != nullptr; before = o, o = o->next) {
    if (o->prev != before) {
      report("DBG: object 0x%lx does not point to previous object 0x%lx", addr(o), addr(before));
      return false;
    }
    for (vrRecord* head : vrAsObject(o)->lists) {
      vrRecord* prev = nullptr;
      for (vrRecord* r = head; r != nullptr; prev = r, r = r->next) {
        if (r->prev != prev) {
          report("DBG: element 0x%lx does not point to previous element 0x%lx", addr(r),
                 addr(prev));
          // Stops at the first broken link, and the false result keeps DBG_Check_database() from
          // going on to the tests that walk these chains.
          return false;
        }
      }
    }
  }
  return true;
}

// Runs a check with the database as root. The previous current object is put back, but the root
// stays on this database. A null database counts as consistent.
template <class Check>
int withDatabase(vrDatabase* db, Check check) {
  if (db == nullptr) return 1;
  vrRecord* previous = V_Get_current_object();
  V_Set_root(db->objects);
  V_Set_current_object(db->objects);
  const int result = check();
  V_Set_current_object(previous);
  return result;
}

}  // namespace

vrRecord* DBG_Get_topo_ref(vrRecord* junction, int32_t index) {
  // A null record or one that is neither blob nor node ends up here. The index is not tested, so
  // callers keep it below refCount().
  if (!isJunction(junction)) V_Internal_error("Error: DBG_Get_topo_ref(): default case");
  return V_Get_topo_ref(junction, index);
}

int DBG_Check_database(int stage) {
  if (DBG_faulty_record == nullptr) return 1;
  cs.stage = stage;
  cs.result = 1;
  // The steps build on each other: broken chains or bad junctions end the check, because the later
  // tests count and follow the references that junctionTest() has judged. The last two both run,
  // so their messages appear together.
  if (!chainsTest()) return 0;
  junctionTest();
  if (cs.result == 0) return 0;
  topologyTest();
  lineTest();
  return cs.result;
}

// Works on whatever root is set and sets none itself, as does DBG_Check_topology().
int DBG_Check_chains() {
  cs.result = 1;
  return chainsTest() ? 1 : 0;
}

int DBG_Check_topology() {
  cs.result = 1;
  topologyTest();
  return cs.result;
}

int DBG_vr_data_consistent_stage(vrDatabase* db, int stage) {
  return withDatabase(db, [&] { return DBG_Check_database(stage); });
}

int DBG_vr_data_consistent(const char* file, long line, vrDatabase* db) {
  // The stage follows from the database's own mark: 351 once its junctions are done, otherwise
  // 350, which a null database also gets.
  const int stage = db != nullptr && db->junctionsDone ? 351 : 350;
  const int result = DBG_vr_data_consistent_stage(db, stage);
  // Logged with the caller's file and line, so that the detailed messages before it can be traced
  // to the call that asked for the check.
  if (result == 0)
    vrLogError(file, line, VR_LEVEL_WARNING, VR_ERR_INVALID,
               "Error found in call to DBG_vr_data_consistent \nat indicated file and line",
               nullptr, 0);
  return result;
}
