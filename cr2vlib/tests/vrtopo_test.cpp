// Selections by type mask, topology references and their repair, merging of
// blobs, collapsing of links, owners, orientation and list links.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

using vrtest::blobAt;
using vrtest::continuations;
using vrtest::linkBetween;

// Exercises the record graph in memory: junction records (blobs and nodes) hold ordered references
// to links, while links, crossovers and owning records point back at their junctions. Every test
// starts from an empty root with one fresh current object, which receives the records that get
// linked. A typical test places junctions with blobAt, joins them with linkBetween, applies one
// operation and then checks both directions, since a merge or collapse has to change references
// and back pointers together. Object lists and continuation counts are checked as well, to show
// that absorbed records and spare slots are really gone.
class Topology : public vrtest::WithMemory {
 protected:
  // Root, selection and current object are set through free functions that take no handle, so they
  // would carry over from the test before. The base set-up runs first because the new object needs
  // the record memory.
  void SetUp() override {
    WithMemory::SetUp();
    V_Set_root(nullptr);
    V_End_selection();
    object = V_Create_object();
    V_Set_current_object(object);
  }
  // Bit t of the mask stands for type number t: 0x1 blobs, 0x2 lines, 0x8 arcs, 0x1000 nodes,
  // 0x8000 objects. A non-zero second argument leaves out records that carry a merge mark. The
  // selection is a single shared cursor, so it is run to its end and closed before the caller can
  // open another.
  std::vector<vrRecord*> selectAll(uint16_t mask, int unowned) {
    std::vector<vrRecord*> got;
    V_Select_records(mask, unowned);
    for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) got.push_back(r);
    V_End_selection();
    return got;
  }
  // The internal-error text a call ends with, or "" when it returned.
  std::string internalError(const std::function<void()>& call) {
    // Only vrError is turned into text; any other exception passes through and fails the test by
    // itself.
    try {
      call();
    } catch (const vrError& e) {
      return e.what();
    }
    // No expected error text is empty, so a call that wrongly returns cannot match one.
    return "";
  }
  vrRecord* object = nullptr;
};

// The mask is walked type by type; within a type, object by object; within an object, along its
// list. New records and new objects go to the head, so the newest come first: l3 before l2, and
// the second object before the first.
TEST_F(Topology, SelectionOrderTypeObjectList) {
  vrRecord* first = object;
  vrRecord* b1 = blobAt(0, 0);
  vrRecord* l1 = V_Create_record(VR_LINE);
  V_Link_record(l1);
  vrRecord* second = V_Create_object();
  V_Set_current_object(second);
  vrRecord* l2 = V_Create_record(VR_LINE);
  V_Link_record(l2);
  vrRecord* l3 = V_Create_record(VR_LINE);
  V_Link_record(l3);
  vrRecord* b2 = blobAt(1, 1);
  vrRecord* arc = V_Create_record(VR_ARC);
  V_Link_record(arc);
  // Root order: second, first.
  std::vector<vrRecord*> want{b2, b1, l3, l2, l1};
  EXPECT_EQ(selectAll(0x3, 0), want);
  // 0x800A has bits 1, 3 and 15 set, so all lines of both objects come before the arc, and the
  // objects themselves come last.
  std::vector<vrRecord*> withObjects{l3, l2, l1, arc, second, first};
  EXPECT_EQ(selectAll(uint16_t(0x800A), 0), withObjects);
  std::vector<vrRecord*> objects{second, first};
  EXPECT_EQ(selectAll(0x8000, 0), objects);
  // Bit 2 names a type of which no record exists here, and a mask of 0 names no type; both
  // selections end at once.
  EXPECT_TRUE(selectAll(0x4, 0).empty());
  V_Select_records(0, 0);
  EXPECT_EQ(V_Next_record(), nullptr);
}

TEST_F(Topology, UnownedOnlySkipsBothMergeMarks) {
  vrRecord* a = V_Create_record(VR_LINE);
  vrRecord* b = V_Create_record(VR_LINE);
  vrRecord* c = V_Create_record(VR_LINE);
  for (vrRecord* r : {a, b, c}) V_Link_record(r);
  // The two marks are set by different routes, a directly and b through V_Mark_record, and either
  // one alone is enough to drop a record from an unowned-only selection.
  a->flags |= VR_FLAG_MERGED;
  EXPECT_EQ(V_Mark_record(b), 0x0800);
  std::vector<vrRecord*> unowned{c};
  EXPECT_EQ(selectAll(0x2, 1), unowned);
  EXPECT_EQ(selectAll(0x2, 0).size(), 3u);
}

TEST_F(Topology, DeletingUnderTheCursorContinues) {
  // Heads of lists, the first record of the first object, and middles.
  vrRecord* second = V_Create_object();
  V_Set_current_object(second);
  // These vectors mirror the object lists: each new blob goes to the front, so index 0 is the list
  // head.
  std::vector<vrRecord*> inSecond, inFirst;
  for (int i = 0; i < 3; ++i) inSecond.insert(inSecond.begin(), blobAt(i, 0));
  V_Set_current_object(object);
  for (int i = 0; i < 3; ++i) inFirst.insert(inFirst.begin(), blobAt(i, 1));
  // The braces copy the three pointers before the first pass, so erasing from the vectors later
  // does not change which records are deleted. Once inSecond[0] is gone, inSecond[1] has become a
  // head in its turn.
  for (vrRecord* victim : {inSecond[0], inSecond[1], inFirst[1]}) {
    V_Select_records(0x1, 0);
    std::vector<vrRecord*> seen;
    for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
      seen.push_back(r);
      // The record just handed out is the one the cursor stands on, so the step to the next record
      // must not depend on it still being there.
      if (r == victim) V_Delete_record(r);
    }
    // The victim was seen before it was deleted, so it still counts here and leaves the mirrors
    // only afterwards: 6, then 5, then 4 records.
    EXPECT_EQ(seen.size(), inSecond.size() + inFirst.size());
    std::erase(inSecond, victim);
    std::erase(inFirst, victim);
  }
  // Retyping under the cursor keeps it too.
  V_Select_records(0x1, 0);
  int seen = 0;
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    ++seen;
    // Retyping moves the record out of the blob list being walked and into the node list, which
    // mask 0x1 does not cover. The three remaining blobs must therefore turn up once each.
    V_Set_record_type(r, VR_NODE);
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(selectAll(0x1000, 0).size(), 3u);
}

TEST_F(Topology, ResetFlagsKeepsTypeAndMergeMarks) {
  vrRecord* a = V_Create_record(VR_ARC);
  V_Link_record(a);
  // This sets all twelve bits below the type. The reset leaves the type in the top four bits and
  // the two merge marks 0x0C00, giving 0x3C00 for an arc.
  a->flags |= 0x0FFF;
  V_Reset_flags(0x8);
  EXPECT_EQ(a->flags, (VR_ARC << 12) | 0x0C00);
  V_Select_records(0x8, 0);
  EXPECT_EQ(V_Next_record(), a);
  V_End_selection();
}

// A blob has 11 inline slots and each continuation record adds 19, so 12 to 30 references need one
// continuation and the 31st needs a second.
TEST_F(Topology, ContinuationRecordsGrowAndShrink) {
  vrRecord* blob = blobAt(0, 0);
  std::vector<vrRecord*> lines;
  for (int i = 0; i < 31; ++i) {
    lines.push_back(V_Create_record(VR_LINE));
    V_Add_topo_ref(blob, lines.back());
    int n = i + 1;
    EXPECT_EQ(continuations(blob), n <= 11 ? 0 : n <= 30 ? 1 : 2) << n;
  }
  for (int i = 0; i < 31; ++i) EXPECT_EQ(V_Get_topo_ref(blob, i), lines[size_t(i)]);
  EXPECT_EQ(V_Get_topo_ref(blob, 31), nullptr);
  EXPECT_EQ(V_Get_topo_ref(blob, -1), nullptr);
  V_Add_topo_ref(blob, lines[3]);  // a second occurrence
  for (int i = 12; i < 31; ++i) V_Remove_topo_references(blob, lines[size_t(i)]);
  EXPECT_EQ(vrAsJunction(blob)->refCount, 13);
  EXPECT_EQ(continuations(blob), 1);
  V_Remove_topo_references(blob, lines[3]);
  EXPECT_EQ(vrAsJunction(blob)->refCount, 11);
  EXPECT_EQ(continuations(blob), 0);
  EXPECT_EQ(V_Get_topo_ref(blob, 3), lines[4]);
  EXPECT_EQ(V_Junction_references_record(blob, lines[3]), 0);
  EXPECT_EQ(V_Junction_references_record(blob, lines[11]), 1);
}

// Removing every reference of one type in a pass leaves the blob as removing
// each such record in turn does: the others in order, repeats and empty slots
// kept, the continuation records trimmed to what is left.
TEST_F(Topology, ReferencesOfOneTypeGoInOnePass) {
  struct Case {
    int refs;
    int crossoverEvery;  // 0: none
    bool repeats;        // some crossovers listed twice
  };
  // In the case of 300 with every entry a crossover, only empty slots survive: 23 indexes leave
  // remainder 5 modulo 13, and 11 of them are even and so added twice. That leaves 34 empty slots
  // and two continuations out of 450 entries.
  for (const Case c : {Case{5, 0, false}, Case{12, 3, false}, Case{40, 7, true}, Case{300, 1, true},
                       Case{300, 11, true}}) {
    SCOPED_TRACE(std::to_string(c.refs) + "/" + std::to_string(c.crossoverEvery));
    vrRecord* one = blobAt(0, 0);
    vrRecord* other = blobAt(0, 0);
    std::vector<vrRecord*> crossovers;
    for (int i = 0; i < c.refs; ++i) {
      const bool crossover = c.crossoverEvery != 0 && i % c.crossoverEvery == 0;
      vrRecord* r = i % 13 == 5 ? nullptr : V_Create_record(crossover ? VR_CROSSOVER : VR_LINE);
      // Empty slots have no type and must stay, so they are kept out of the list of records to
      // remove.
      if (crossover && r != nullptr) crossovers.push_back(r);
      V_Add_topo_ref(one, r);
      V_Add_topo_ref(other, r);
      if (c.repeats && crossover && i % 2 == 0) {
        V_Add_topo_ref(one, r);
        V_Add_topo_ref(other, r);
      }
    }
    vrRemoveTopoRefsOfType(one, VR_CROSSOVER);
    // Each crossover is listed once even if it was added twice, because a single removal takes out
    // all its occurrences.
    for (vrRecord* r : crossovers) V_Remove_topo_references(other, r);
    // Equal counts are asserted first because the loop below reads both blobs by the same index.
    ASSERT_EQ(V_Ref_count(one), V_Ref_count(other));
    for (int i = 0; i < V_Ref_count(one); ++i)
      ASSERT_EQ(V_Get_topo_ref(one, i), V_Get_topo_ref(other, i)) << i;
    EXPECT_EQ(continuations(one), continuations(other));
    for (vrRecord* r : crossovers) EXPECT_EQ(V_Junction_references_record(one, r), 0);
  }
}

TEST_F(Topology, BlobsKeepMoreReferencesThanSixteenBitsCount) {
  // Two blobs of 20,000 references merge into one of 40,000, every one in
  // its place; removing some of the first blob's lines moves the rest down.
  const int kEach = 20000;
  vrRecord* first = blobAt(0, 0);
  vrRecord* second = blobAt(8, 8);
  std::vector<vrRecord*> lines;
  for (vrRecord* blob : {first, second})
    for (int i = 0; i < kEach; ++i) {
      lines.push_back(V_Create_record(VR_LINE));
      // The back pointer is set by hand because adding a reference changes the blob only; the
      // merge needs it to have something to redirect.
      vrAsLine(lines.back())->startJunction = blob;
      V_Add_topo_ref(blob, lines.back());
    }
  V_Merge_blobs(first, second);
  ASSERT_EQ(V_Ref_count(first), 2 * kEach);
  // Rounds up: 40,000 less the 11 inline leaves 39,989, which at 19 a record takes 2,105
  // continuations.
  EXPECT_EQ(continuations(first), (2 * kEach - 11 + 18) / 19);
  for (int i = 0; i < 2 * kEach; ++i) ASSERT_EQ(V_Get_topo_ref(first, i), lines[size_t(i)]) << i;
  EXPECT_EQ(vrAsLine(lines.back())->startJunction, first);
  EXPECT_EQ(V_Junction_references_record(first, lines.back()), 1);
  // The last line stands only in slot 39,999, far out in the continuations. Afterwards the first
  // line is listed twice, in slot 0 and in that last slot.
  V_Replace_topo_references(first, lines.back(), lines.front());
  EXPECT_EQ(V_Get_topo_ref(first, 2 * kEach - 1), lines.front());
  for (int i = 1; i <= 100; ++i) V_Remove_topo_references(first, lines[size_t(i)]);
  ASSERT_EQ(V_Ref_count(first), 2 * kEach - 100);
  for (int i = 1; i < 2 * kEach - 101; ++i) ASSERT_EQ(V_Get_topo_ref(first, i), lines[size_t(i + 100)]) << i;
  EXPECT_EQ(V_Get_topo_ref(first, 2 * kEach - 101), lines.front());
}

// A blob grown by merges and additions, with removals and reads anywhere in
// between (which move its read cursor about): after every step it holds the
// model's references in order and exactly the continuation records they need.
TEST_F(Topology, BlobsGrownAndShrunkInTurnKeepTheirReferences) {
  // The fixed seed makes a failing step repeat exactly.
  std::mt19937 random(3);
  vrRecord* blob = blobAt(0, 0);
  std::vector<vrRecord*> model;
  // Makes a line that starts at the junction but does not add it there; the caller adds the
  // reference and extends the model, keeping the two in step.
  auto fresh = [&](vrRecord* junction) {
    vrRecord* r = V_Create_record(VR_LINE);
    vrAsLine(r)->startJunction = junction;
    return r;
  };
  for (int step = 0; step < 300; ++step) {
    // Kinds 0 to 3 are add, merge, remove and read. While the model is empty, removing and reading
    // are skipped, as there is no index to draw.
    const unsigned kind = random() % 4;
    if (kind == 0) {
      vrRecord* r = fresh(blob);
      V_Add_topo_ref(blob, r);
      model.push_back(r);
    } else if (kind == 1) {
      vrRecord* other = blobAt(5, 5);
      // Draws 0 to 59 references, so the merge also meets an empty blob and ones with several
      // continuations. They go on the end of the model because a merge appends the second blob's
      // references after the first's.
      for (unsigned k = random() % 60; k > 0; --k) {
        vrRecord* r = fresh(other);
        V_Add_topo_ref(other, r);
        model.push_back(r);
      }
      V_Merge_blobs(blob, other);
    } else if (kind == 2 && !model.empty()) {
      vrRecord* gone = model[random() % model.size()];
      V_Remove_topo_references(blob, gone);
      std::erase(model, gone);
    } else if (!model.empty()) {
      const int at = int(random() % model.size());
      ASSERT_EQ(V_Get_topo_ref(blob, at), model[size_t(at)]);
    }
    ASSERT_EQ(V_Ref_count(blob), int(model.size())) << step;
    const int n = int(model.size());
    // The added 18 rounds the division up: 30 references give 37 / 19 = 1, and 31 give 38 / 19 =
    // 2.
    ASSERT_EQ(continuations(blob), n <= 11 ? 0 : (n - 11 + 18) / 19) << step;
    // A full read leaves the cursor at the end: only now and then.
    if (step % 5 != 4) continue;
    for (int i = 0; i < n; ++i) ASSERT_EQ(V_Get_topo_ref(blob, i), model[size_t(i)]) << step;
  }
}

TEST_F(Topology, InternalErrorsOnWrongTypesAndPositions) {
  vrRecord* node = blobAt(0, 0, VR_NODE);
  vrRecord* blob = blobAt(0, 0);
  vrRecord* line = V_Create_record(VR_LINE);
  // Reading past a node's two slots gives null, while writing to the same position is an internal
  // error.
  EXPECT_EQ(V_Get_topo_ref(node, 2), nullptr);
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { V_Set_topo_ref(node, 2, line); },
       "Error: V_Set_topo_ref(): position too high in node : Internal Error 58"},
      {[&] { V_Set_topo_ref(blob, 11, line); },
       "Error: V_Set_topo_ref(): position too high in blob : Internal Error 58"},
      {[&] { V_Set_topo_ref(line, 0, line); },
       "Error: V_Set_topo_ref(): default case : Internal Error 58"},
      {[&] { V_Get_topo_ref(line, 0); }, "Error: V_Get_topo_ref(): default case : Internal Error 58"},
      {[&] { V_Add_topo_ref(node, line); },
       "Error: V_Add_topo_ref(): not a blob record : Internal Error 58"},
      {[&] { V_Remove_topo_references(node, line); },
       "Error: V_Remove_topo_references(): not a blob : Internal Error 58"},
      {[&] { V_Replace_topo_references(line, line, line); },
       "Error: V_Replace_topo_references(): default case : Internal Error 58"},
      {[&] { V_Junction_references_record(line, line); },
       "Error: V_Junction_references_record(): default case : Internal Error 58"},
      {[&] { V_Get_basic_line_type(node); },
       "Error: V_Get_basic_line_type(): default case : Internal Error 58"},
      {[&] { V_Internal_error("broken"); }, "broken : Internal Error 57"},
  };
  for (const auto& c : cases) EXPECT_EQ(internalError(c.call), c.text);
  // Slot 10 is the last inline one and can be written while the count is still 0. Slot 11 was
  // refused above because it would lie in a continuation, and this blob has none.
  V_Set_topo_ref(blob, 10, line);  // inline slots need no count
  EXPECT_EQ(vrAsJunction(blob)->refs[10], line);
}

TEST_F(Topology, ReferenceCountIsRefusedAtItsLimit) {
  vrRecord* blob = blobAt(0, 0);
  vrRecord* line = V_Create_record(VR_LINE);
  // The limit is far past what memory holds, so the count is set there: the
  // refusal comes before any slot is touched.
  vrAsJunction(blob)->refCount = VR_MAX_BLOB_REFS;
  EXPECT_EQ(internalError([&] { V_Add_topo_ref(blob, line); }),
            "Error: V_Add_topo_ref(): too many references : Internal Error 58");
  // A refused addition must leave the count as it was.
  EXPECT_EQ(vrAsJunction(blob)->refCount, VR_MAX_BLOB_REFS);
  vrAsJunction(blob)->refCount = 0;
}

TEST_F(Topology, ReplaceFirstOrAll) {
  vrRecord* node = blobAt(0, 0, VR_NODE);
  vrRecord* loop = V_Create_record(VR_LINE);
  vrRecord* other = V_Create_record(VR_LINE);
  // The same line in both slots is how a loop at a node looks. The plain replacement changes only
  // the first occurrence, and the second needs the variant that replaces all.
  vrAsJunction(node)->refs[0] = vrAsJunction(node)->refs[1] = loop;
  V_Replace_topo_references(node, loop, other);
  EXPECT_EQ(vrAsJunction(node)->refs[0], other);
  EXPECT_EQ(vrAsJunction(node)->refs[1], loop);
  V_Replace_all_topo_references(node, loop, other);
  EXPECT_EQ(vrAsJunction(node)->refs[1], other);
}

TEST_F(Topology, NodeToBlobKeepsItsTwoReferences) {
  vrRecord* node = blobAt(5, 6, VR_NODE);
  vrRecord* a = blobAt(0, 0);
  vrLine* l1 = linkBetween(node, a);
  vrLine* l2 = linkBetween(a, node);
  // The record is changed in place and keeps its address, so the links' pointers to it stay valid.
  // Its two slots become the first two of the blob, the count is set to match, and it moves from
  // the node list to the head of the blob list.
  V_Node_to_blob(node);
  EXPECT_EQ(vrType(node), VR_BLOB);
  EXPECT_EQ(vrAsJunction(node)->refCount, 2);
  EXPECT_EQ(V_Get_topo_ref(node, 0), l1);
  EXPECT_EQ(V_Get_topo_ref(node, 1), l2);
  EXPECT_EQ(vrAsObject(object)->lists[VR_NODE], nullptr);
  EXPECT_EQ(vrAsObject(object)->lists[VR_BLOB], node);
}

TEST_F(Topology, MergeBlobsSumsAndRedirects) {
  vrRecord* a = blobAt(3, 3);
  vrRecord* b = blobAt(4, 8);
  vrRecord* c = blobAt(9, 9);
  // The sum would be 0x8000, one more than a signed 16-bit value holds, so the merged count stops
  // at 0x7FFF.
  a->pixelCount = 0x7000;
  b->pixelCount = 0x1000;
  b->width = 30;
  vrAsJunction(a)->spareCount = 2;
  vrAsJunction(b)->spareCount = 3;
  vrLine* ab = linkBetween(a, b);
  std::vector<vrLine*> fromB;
  for (int i = 0; i < 12; ++i) fromB.push_back(linkBetween(b, c));
  vrRecord* owner = V_Create_record(VR_JOINED_LINE);
  // The owner ends at b but is not among b's references; it can be reached only through the owners
  // of a link that b refers to. Without that detour it would keep pointing at the absorbed blob.
  vrAsLink(owner)->endJunction = b;
  fromB[0]->own.owners[0] = owner;
  vrAsJunction(a)->fills = V_Create_fill_item(1280, 0);
  vrAsJunction(a)->fills->next = V_Create_fill_item(1024, 2);
  vrAsJunction(b)->fills = V_Create_fill_item(768, 0);
  vrFillItem* bFill = vrAsJunction(b)->fills;
  // Centres are averaged and rounded down: (3 + 4) / 2 = 3 and (3 + 8) / 2 = 5. The fill items of
  // a go from 1280 to 768 and from 1024 to 512, each 512 less, and b's list is hung on behind
  // them.
  V_Merge_blobs(a, b);
  vrJunction* j = vrAsJunction(a);
  EXPECT_EQ(j->centreX, 3);
  EXPECT_EQ(j->centreY, 5);
  EXPECT_EQ(a->pixelCount, 0x7FFF);
  EXPECT_EQ(a->width, 30);
  EXPECT_EQ(j->spareCount, 5);
  // One reference to ab from a, one more from b, and the twelve links to c. The link ab is listed
  // twice because it is now a loop with both ends at a.
  EXPECT_EQ(j->refCount, 1 + 1 + 12);
  EXPECT_EQ(continuations(a), 1);
  EXPECT_EQ(ab->startJunction, a);
  EXPECT_EQ(ab->endJunction, a);
  for (vrLine* l : fromB) EXPECT_EQ(l->startJunction, a);
  EXPECT_EQ(vrAsLink(owner)->endJunction, a);
  EXPECT_EQ(j->fills->kind, 768);
  EXPECT_EQ(j->fills->next->kind, 512);
  EXPECT_EQ(j->fills->next->next, bFill);
  EXPECT_EQ(vrtest::listLength(object, VR_BLOB), 2);
}

TEST_F(Topology, MergeNodeIntoBlob) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* n = blobAt(2, 2, VR_NODE);
  vrRecord* c = blobAt(4, 4);
  vrLine* an = linkBetween(a, n);
  vrLine* nc = linkBetween(n, c);
  // The node brings both its references, an and nc, to the one a already had. It also leaves the
  // node list, although the receiving record is a blob.
  V_Merge_blobs(a, n);
  EXPECT_EQ(vrAsJunction(a)->refCount, 3);
  EXPECT_EQ(an->endJunction, a);
  EXPECT_EQ(nc->startJunction, a);
  EXPECT_EQ(vrAsObject(object)->lists[VR_NODE], nullptr);
}

TEST_F(Topology, MergeRedirectsCrossoversAndRefusesOverfullBlobs) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(2, 2);
  vrCrossover* cross = vrAsCrossover(V_Create_record(VR_CROSSOVER));
  cross->link1 = V_Create_record(VR_LINE);
  cross->blob = b;
  V_Add_topo_ref(b, cross);
  V_Add_topo_ref(b, cross);
  V_Merge_blobs(a, a);  // a blob is never merged into itself
  EXPECT_EQ(vrtest::listLength(object, VR_BLOB), 2);
  V_Merge_blobs(a, b);
  EXPECT_EQ(cross->blob, a);
  // Only the field that named the absorbed blob may change, so link1 must not have been
  // overwritten with a.
  EXPECT_NE(cross->link1, a);  // the crossover's other fields are left alone
  EXPECT_EQ(vrAsJunction(a)->refCount, 2);
  vrRecord* c = blobAt(4, 4);
  vrRecord* line = V_Create_record(VR_LINE);
  V_Add_topo_ref(c, line);
  V_Add_topo_ref(c, line);
  // As at the reference limit, the count is set just under it: the refusal
  // comes before any slot is touched.
  vrAsJunction(a)->refCount = VR_MAX_BLOB_REFS - 1;
  // Two more references would make the sum one greater than the limit. The check covers the whole
  // sum before anything moves, so both blobs keep their counts.
  EXPECT_EQ(internalError([&] { V_Merge_blobs(a, c); }),
            "Error: V_Merge_blobs(): too many references : Internal Error 58");
  EXPECT_EQ(vrAsJunction(a)->refCount, VR_MAX_BLOB_REFS - 1);
  EXPECT_EQ(V_Ref_count(c), 2);
  // Puts back the two references that a really holds.
  vrAsJunction(a)->refCount = 2;
}

TEST_F(Topology, CollapseLoopKeepsItsJunction) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(9, 0);
  linkBetween(a, b);
  vrLine* loop = linkBetween(a, a, VR_LINE, 2);
  // Both ends are the same blob, so nothing is merged. The loop's two references go, the one to
  // the other line stays, and the loop's 20 pixels are added to the blob's 1.
  V_Collapse_link(loop);
  EXPECT_EQ(vrtest::listLength(object, VR_BLOB), 2);
  EXPECT_EQ(vrAsJunction(a)->refCount, 1);
  EXPECT_EQ(a->pixelCount, 1 + 20);
}

TEST_F(Topology, CollapseLink) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(2, 0);
  vrRecord* c = blobAt(9, 0);
  vrLine* ab = linkBetween(a, b, VR_LINE, 3);
  ab->width = 20;
  vrLine* bc = linkBetween(b, c);
  // The blob b is absorbed into a and the link vanishes from the references of both, leaving bc
  // alone. Pixels add up as 1 for a, 20 wide times 3 long for the link, and 1 for b.
  V_Collapse_link(ab);
  EXPECT_EQ(vrAsJunction(a)->refCount, 1);
  EXPECT_EQ(V_Get_topo_ref(a, 0), bc);
  EXPECT_EQ(bc->startJunction, a);
  EXPECT_EQ(a->pixelCount, 1 + 60 + 1);
  EXPECT_EQ(vrtest::listLength(object, VR_LINE), 1);
  EXPECT_EQ(vrtest::listLength(object, VR_BLOB), 2);
}

TEST_F(Topology, CollapseFatLinkDropsItsOwnOwnerAndMovesTheOther) {
  // p -- L -- q -- m -- r : owner A is L alone, owner B runs over L and m.
  vrRecord* p = blobAt(0, 0);
  vrRecord* q = blobAt(4, 0);
  vrRecord* r = blobAt(10, 0);
  vrLine* fat = linkBetween(p, q, VR_FLATARC, 4);
  vrLine* m = linkBetween(q, r, VR_FLATARC, 6);
  vrLine* ownA = vrAsLine(V_Create_record(VR_JOINED_FLATARC));
  vrLine* ownB = vrAsLine(V_Create_record(VR_JOINED_FLATARC));
  V_Link_record(ownA);
  V_Link_record(ownB);
  ownA->startJunction = p;
  ownA->endJunction = q;
  V_Set_compact_ends(ownA, 0, 0, 4, 0);
  ownB->startJunction = p;
  ownB->endJunction = r;
  V_Set_compact_ends(ownB, 0, 0, 10, 0);
  // The owners are entered on the links by hand: the collapse tells from these slots that ownA has
  // no other link, while ownB goes on over m.
  fat->own.owners[0] = ownA;
  fat->own.owners[1] = ownB;
  m->own.owners[0] = ownB;
  fat->flags |= VR_FLAG_MERGED;
  // With L gone, ownA has nothing left to run over and is deleted. The other owner survives but
  // must start where m starts, so its startX goes from 0 to 4 while its junction stays p.
  V_Collapse_fat_link(fat);
  EXPECT_EQ(vrtest::listLength(object, VR_JOINED_FLATARC), 1);
  EXPECT_EQ(vrAsObject(object)->lists[VR_JOINED_FLATARC], ownB);
  EXPECT_EQ(ownB->startJunction, p);  // q merged into p
  EXPECT_EQ(ownB->ends.c.startX, 4);   // moved to m's start
  EXPECT_EQ(m->startJunction, p);
  EXPECT_EQ(vrtest::listLength(object, VR_FLATARC), 1);
  // The fat link stood in the references of both p and q; after the merge only m is left.
  EXPECT_EQ(vrAsJunction(p)->refCount, 1);
}

TEST_F(Topology, OwnersAndJunctionSharing) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(5, 0);
  vrRecord* c = blobAt(9, 0);
  vrLine* l1 = linkBetween(a, b);
  vrLine* l2 = linkBetween(b, c);
  vrRecord* joined = V_Create_record(VR_JOINED_LINE);
  vrAsLink(joined)->startJunction = a;
  vrAsLink(joined)->endJunction = c;
  vrRecord* other = V_Create_record(VR_JOINED_LINE);
  l1->own.owners[0] = other;
  l1->own.owners[1] = joined;
  l2->own.owners[0] = joined;
  l1->flags |= VR_FLAG_MERGE_MARKS;
  // An owner passes a junction when two of its links meet there: joined has l1 and l2 at b. At a
  // it merely ends, and other owns l1 alone, so neither counts as passing.
  EXPECT_EQ(V_Owner_passes_junction(joined, b), 1);
  EXPECT_EQ(V_Owner_passes_junction(joined, a), 0);
  EXPECT_EQ(V_Owner_passes_junction(other, b), 0);
  EXPECT_EQ(V_Share_junction(l1, l2), 1);
  EXPECT_EQ(V_Share_junction(l1, joined), 1);
  // The remaining owner moves up from slot 1 to slot 0, so no gap is left at the front. The merge
  // marks stay as long as an owner remains and are cleared with the last one.
  V_Remove_owner(l1, other);
  EXPECT_EQ(l1->own.owners[0], joined);
  EXPECT_EQ(l1->own.owners[1], nullptr);
  EXPECT_EQ(l1->flags & VR_FLAG_MERGE_MARKS, VR_FLAG_MERGE_MARKS);
  V_Remove_owner(l1, joined);
  EXPECT_EQ(V_Has_owner(l1, joined), 0);
  EXPECT_EQ(l1->flags & VR_FLAG_MERGE_MARKS, 0);
}

TEST_F(Topology, BasicLineTypes) {
  // Indexed by type number; 0 means the call must end in an internal error. The results 1, 6 and 9
  // are types that map to themselves, and an arc, type 3, gives 6.
  const int want[15] = {0, 1, 1, 6, 9, 1, 6, 1, 6, 9, 6, 0, 0, 9, 9};
  for (uint16_t t = 0; t < 15; ++t) {
    vrRecord* r = V_Create_record(t);
    if (want[t] == 0)
      EXPECT_NE(internalError([&] { V_Get_basic_line_type(r); }), "") << t;
    else
      EXPECT_EQ(V_Get_basic_line_type(r), want[t]) << t;
  }
}

TEST_F(Topology, OrientRecord) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(10, 0);
  vrLine* l = linkBetween(a, b);
  // P below the segment: cross (P - A) x (B - A) = 10 * 5 > 0 keeps it.
  V_Orient_record(l, 5, -5, 0, 0, 10, 0);
  EXPECT_EQ(l->startJunction, a);
  // Now the point lies on the other side and the product is -50, so the link is reversed:
  // junctions and end coordinates must swap together or they would disagree.
  V_Orient_record(l, 5, 5, 0, 0, 10, 0);
  EXPECT_EQ(l->startJunction, b);
  EXPECT_EQ(l->ends.c.startX, 10);
  EXPECT_EQ(l->ends.c.endX, 0);
  vrLine* arc = linkBetween(a, b, VR_ARC);
  arc->centreX = 5;
  arc->centreY = 5;
  // The arc answers the opposite way to the line: the point (5, 5) that reversed the line keeps
  // the arc, and (5, -5) turns it round.
  V_Orient_record(arc, 5, 5, 0, 0, 10, 0);
  EXPECT_EQ(arc->startJunction, a);
  V_Orient_record(arc, 5, -5, 0, 0, 10, 0);
  EXPECT_EQ(arc->startJunction, b);
}

TEST_F(Topology, ListLinksOfAPolyline) {
  vrChainRecord* poly = vrAsChain(V_Create_record(VR_POLYLINE));
  std::vector<vrLine*> members;
  std::vector<vrListLink*> links;
  for (int i = 0; i < 3; ++i) {
    members.push_back(vrAsLine(V_Create_record(VR_LINE)));
    links.push_back(V_Create_listlink());
    links.back()->member = members.back();
    // The middle member alone runs against the polyline, so a wrong position shows up in the
    // direction checks too.
    links.back()->forward = i == 1 ? 0 : 1;
    members.back()->listLink = links.back();
    members.back()->polyline = poly;
  }
  for (int i = 0; i < 3; ++i) {
    // Closes the three links into a ring: (i + 2) % 3 is one step back, so the first link's prev
    // is the last link, which is where reverse reading starts.
    links[size_t(i)]->next = links[size_t((i + 1) % 3)];
    links[size_t(i)]->prev = links[size_t((i + 2) % 3)];
  }
  poly->members = links[0];
  poly->memberCount = 3;
  EXPECT_EQ(V_Get_listlink_member(poly, 0), members[0]);
  EXPECT_EQ(V_Get_listlink_member(poly, 2), members[2]);
  EXPECT_EQ(V_Get_listlink_member_reverse(poly, 0), members[2]);
  EXPECT_EQ(V_Get_listlink_member_reverse(poly, 1), members[1]);
  EXPECT_EQ(V_Get_member_forward(poly, 1), 0);
  EXPECT_EQ(V_Get_member_forward(poly, 2), 1);
  // Position 1 from the end is the middle member again, and its stored direction comes back as it
  // is, not flipped for the reverse reading.
  EXPECT_EQ(V_Get_member_forward_reverse(poly, 1), 0);
}

}  // namespace
