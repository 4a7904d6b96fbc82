// Records of every type: creation, linking, unlinking, retyping, conversion
// to the extended-integer form and release.
#include "cr2vlib/vrstruct.h"

#include <gtest/gtest.h>

#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

using vrtest::blobAt;
using vrtest::linkBetween;
using vrtest::listLength;

// Starts each test with one object that is in the root's list and also current, so the records a
// test links go to that object's lists.
class Store : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_Set_root(nullptr);
    object = V_Create_object();
    V_Set_current_object(object);
  }
  vrRecord* object = nullptr;
};

TEST_F(Store, CreatedRecordsAreZeroedAndUnlinked) {
  for (uint16_t type = 0; type <= 15; ++type) {
    vrRecord* r = V_Create_record(type);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(vrType(r), type);
    // Only the low twelve bits of the flags have to be clear; the mask leaves out the bits above
    // them.
    EXPECT_EQ(r->flags & 0x0FFF, 0);
    EXPECT_EQ(r->readMark, 0);
    EXPECT_EQ(r->prev, nullptr);
    EXPECT_EQ(r->next, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(r);
    // Checks everything behind the common header up to VR_RECORD_BYTES, whatever the type, so
    // records of all types must be allocated and cleared at that full size.
    for (uint64_t i = sizeof(vrRecord); i < VR_RECORD_BYTES; ++i) ASSERT_EQ(bytes[i], 0) << i;
    V_Free_record(r);
  }
}

TEST_F(Store, LinkPutsAtTheHeadOfTheTypeList) {
  std::vector<vrRecord*> made;
  // Types 0 to 14 each have a list in the object. Objects have none there and are linked under the
  // root instead, which the end of the test covers.
  for (uint16_t type = 0; type < 15; ++type) {
    vrRecord* first = V_Create_record(type);
    vrRecord* second = V_Create_record(type);
    V_Link_record(first);
    V_Link_record(second);
    EXPECT_EQ(vrAsObject(object)->lists[type], second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->prev, second);
    EXPECT_EQ(second->prev, nullptr);
  }
  vrRecord* another = V_Create_record(VR_OBJECT);
  V_Link_record(another);
  EXPECT_EQ(V_Get_root()->next, another);
  EXPECT_EQ(another->next, object);
  EXPECT_EQ(object->prev, another);
}

TEST_F(Store, UnlinkAHeadInAnyObject) {
  // Heads of objects that are neither current nor under a cursor are found
  // through the record itself.
  std::vector<vrRecord*> objects{object};
  std::vector<vrRecord*> heads;
  for (int k = 0; k < 50; ++k) {
    objects.push_back(V_Create_object());
    V_Set_current_object(objects.back());
    blobAt(k, k);
    // The blob made second is the head of its list, with the first one behind it.
    heads.push_back(blobAt(k, k + 1));
  }
  V_Set_current_object(object);
  for (int k = 0; k < 50; ++k) {
    vrRecord* head = heads[size_t(k)];
    vrRecord* rest = head->next;
    V_Delete_record(head);
    // The index is one higher because entry 0 is the fixture's own object.
    EXPECT_EQ(vrAsObject(objects[size_t(k) + 1])->lists[VR_BLOB], rest);
    EXPECT_EQ(rest->prev, nullptr);
  }
}

TEST_F(Store, UnlinkAHeadLinkedByHand) {
  vrRecord* other = V_Create_object();
  vrRecord* r = V_Create_record(VR_LINE);
  // The head is written straight into the list, so V_Unlink_record cannot rely on anything
  // V_Link_record might have noted, and must still clear the list.
  vrAsObject(other)->lists[VR_LINE] = r;
  V_Unlink_record(r);
  EXPECT_EQ(vrAsObject(other)->lists[VR_LINE], nullptr);
}

TEST_F(Store, FreeBlobReleasesItsPartsAndLeavesListsAlone) {
  uint64_t before = ogmmHeapBytes();
  vrRecord* a = blobAt(1, 1);
  vrRecord* b = blobAt(9, 9);
  for (int i = 0; i < 40; ++i) linkBetween(a, b);
  vrJunction* blob = vrAsJunction(a);
  blob->fills = V_Create_fill_item(512, 3);
  blob->fills->next = V_Create_fill_item(768, 0);
  // Forty links do not fit in the blob record itself and spill into two continuation records,
  // which V_Free_record has to release along with both fill items. The first item has three
  // points, six numbers, so its terminator stands at index 6.
  EXPECT_EQ(vrtest::continuations(a), 2);
  EXPECT_EQ(vrFillPoints(blob->fills)[6], -1);
  vrRecord* lines = vrAsObject(object)->lists[VR_LINE];
  uint64_t withA = ogmmHeapBytes();
  V_Free_record(a);
  EXPECT_EQ(b->next, a);  // not unlinked
  // V_Free_record does not unlink, so b still points at the released blob. The link must be cut
  // before V_Delete_record(b), which would otherwise follow it.
  b->next = nullptr;
  EXPECT_LT(ogmmHeapBytes(), withA);
  V_Delete_record(b);
  EXPECT_EQ(vrAsObject(object)->lists[VR_BLOB], nullptr);
  V_Free_list(VR_LINE);
  EXPECT_EQ(vrAsObject(object)->lists[VR_LINE], nullptr);
  EXPECT_NE(lines, nullptr);
  EXPECT_EQ(ogmmHeapBytes(), before);
}

TEST_F(Store, CurveOwnsEndLinesAndChunks) {
  uint64_t before = ogmmHeapBytes();
  vrCurve* curve = vrAsCurve(V_Create_record(VR_CURVE));
  // Each point packs two 16-bit halves, i above and 2i below, so any value read back tells which
  // point it is.
  for (uint32_t i = 0; i < 40; ++i) ASSERT_EQ(V_Add_lnpoints_pnt(curve, (i << 16) | (i * 2)), 1);
  EXPECT_EQ(curve->pointCount, 40);
  EXPECT_EQ(curve->points->back, curve);
  vrPointChunk* third = V_Get_lnpoints_chunk(curve, 2);
  ASSERT_NE(third, nullptr);
  // Point 39 at index 3 of the third chunk means 18 points to a chunk: 18 + 18 + 4 make 40, and
  // there is no fourth chunk.
  EXPECT_EQ(third->points[3], (39u << 16) | 78u);
  EXPECT_EQ(V_Get_lnpoints_chunk(curve, 3), nullptr);
  // The last argument picks the end to count from: with 0, index 0 is the newest point, 39; with
  // 1, index 19 is point 19. Setting index 1 from the end therefore changes point 38.
  EXPECT_EQ(V_Get_lnpoints_pnt(curve, 0, 0), (39u << 16) | 78u);
  EXPECT_EQ(V_Get_lnpoints_pnt(curve, 19, 1), (19u << 16) | 38u);
  V_Set_lnpoints_pnt(curve, 1, 0, 7);
  EXPECT_EQ(V_Get_lnpoints_pnt(curve, 38, 1), 7u);
  // Index 40 is one past the end of 40 points, and both calls must end with an error code
  // whichever end they count from.
  EXPECT_EQ(vrRunGuarded([&] { V_Set_lnpoints_pnt(curve, 40, 0, 1); }), 7);
  EXPECT_EQ(vrRunGuarded([&] { V_Get_lnpoints_pnt(curve, 40, 1); }), 7);
  curve->line1 = vrAsLine(V_Create_record(VR_LINE));
  curve->line1->regres = V_Create_regres();
  curve->line2 = vrAsLine(V_Create_record(VR_ARC));
  // The two end lines and the regres record are never freed by the test itself, so the heap only
  // returns to its old size if the curve releases them.
  V_Free_record(curve);
  EXPECT_EQ(ogmmHeapBytes(), before);
}

TEST_F(Store, SetRecordTypeMovesBetweenLists) {
  vrRecord* line = V_Create_record(VR_LINE);
  V_Link_record(line);
  // Sets some low flag bits, which have to survive the change of type.
  line->flags |= 0x0405;
  V_Set_record_type(line, VR_JOINED_LINE);
  EXPECT_EQ(vrType(line), VR_JOINED_LINE);
  EXPECT_EQ(line->flags & 0x0FFF, 0x0405);
  EXPECT_EQ(listLength(object, VR_LINE), 0);
  EXPECT_EQ(vrAsObject(object)->lists[VR_JOINED_LINE], line);
}

TEST_F(Store, RetypeListAndInsertChain) {
  vrRecord* a = V_Create_record(VR_JOINED_ARC);
  vrRecord* b = V_Create_record(VR_JOINED_ARC);
  V_Link_record(a);
  V_Link_record(b);
  vrRecord* arc = V_Create_record(VR_ARC);
  V_Link_record(arc);
  V_Retype_list(VR_JOINED_ARC, VR_OBJECT);  // no list 15: nothing moves
  V_Free_list(-1);
  EXPECT_EQ(listLength(object, VR_JOINED_ARC), 2);
  // The list b, a moves as a whole in front of arc, giving b, a, arc. The join between a and arc
  // has to be right in both directions, or later unlinking would break the list.
  V_Retype_list(VR_JOINED_ARC, VR_ARC);
  EXPECT_EQ(listLength(object, VR_JOINED_ARC), 0);
  ASSERT_EQ(listLength(object, VR_ARC), 3);
  EXPECT_EQ(vrAsObject(object)->lists[VR_ARC], b);
  EXPECT_EQ(a->next, arc);
  EXPECT_EQ(arc->prev, a);
  EXPECT_EQ(vrType(a), VR_ARC);
  vrRecord* c1 = V_Create_record(VR_ARC);
  vrRecord* c2 = V_Create_record(VR_ARC);
  c1->next = c2;
  c2->prev = c1;
  // The chain must already be linked within itself; its first and last records are passed, and it
  // goes in front as c1, c2, b, a, arc.
  V_Insert_chain(c1, c2);
  EXPECT_EQ(vrAsObject(object)->lists[VR_ARC], c1);
  EXPECT_EQ(c2->next, b);
  V_Delete_record(c2);  // unlinkable as any record of the list
  EXPECT_EQ(c1->next, b);
}

TEST_F(Store, MergeObjectsKeepsTheFirst) {
  blobAt(1, 1);
  vrRecord* second = V_Create_object();  // now first of the root
  V_Set_current_object(second);
  vrRecord* b = blobAt(2, 2);
  vrRecord* l = V_Create_record(VR_LINE);
  V_Link_record(l);
  // Everything goes to the object that is first under the root, here the one created last: its
  // blob and line are joined by the blob of the fixture's object, which then drops out of the
  // root's list.
  V_Merge_objects();
  EXPECT_EQ(V_Get_root()->next, second);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(listLength(second, VR_BLOB), 2);
  EXPECT_EQ(listLength(second, VR_LINE), 1);
  V_Set_current_object(second);
  V_Delete_record(b);  // the head of the merged list
  EXPECT_EQ(listLength(second, VR_BLOB), 1);
}

TEST_F(Store, CompactEndsRefuseWhatDoesNotFit) {
  vrLine* l = vrAsLine(V_Create_record(VR_LINE));
  EXPECT_EQ(V_Set_compact_ends(l, 0, 65535, 1, 2), 1);
  EXPECT_EQ(V_Set_compact_ends(l, 65536, 0, 0, 0), 0);
  EXPECT_EQ(V_Set_compact_ends(l, 0, 0, -1, 0), 0);
  // The refused calls must not have stored anything: 65535 and 2 are from the first call, where
  // the others passed 0.
  EXPECT_EQ(l->ends.c.startY, 65535);
  EXPECT_EQ(l->ends.c.endY, 2);
  EXPECT_NE(log().find("V_Set_compact_ends() - coordinate out of range"), std::string::npos);
}

TEST_F(Store, OutOfMemoryReports) {
  vrtest::RecordReports rec;
  const struct {
    const char* message;
    const char* line;
  } cases[] = {{"V_Create_record() - out of memory", "line 553"},
               {"V_Create_record() - out of memory", "line 548"},
               {"V_Create_listlink() - out of memory", "line 585"},
               {"V_Create_regres() - out of memory", "line 605"},
               {"V_Expand_blob_record() - out of memory", "line 1583"},
               {"V_Expand_blob_record() - out of memory", "line 1573"}};
  vrRecord* blob = V_Create_record(VR_BLOB);
  vrAsJunction(blob)->continuation = nullptr;
  for (int i = 0; i < 6; ++i) {
    heapFailAt(1);
    switch (i) {
      case 0: EXPECT_EQ(V_Create_record(VR_LINE), nullptr); break;
      case 1: EXPECT_EQ(V_Create_object(), nullptr); break;
      case 2: EXPECT_EQ(V_Create_listlink(), nullptr); break;
      case 3: EXPECT_EQ(V_Create_regres(), nullptr); break;
      case 4: EXPECT_EQ(V_Expand_blob_record(vrAsJunction(blob)), nullptr); break;
      case 5:
        // The first expansion has to succeed so that the blob has a continuation; the second then
        // fails in another place than case 4. The failure is armed again just before it.
        heapFailAt(0);
        V_Expand_blob_record(vrAsJunction(blob));
        heapFailAt(1);
        EXPECT_EQ(V_Expand_blob_record(vrAsJunction(blob)), nullptr);
        break;
    }
    heapFailAt(0);
    ASSERT_EQ(vrtest::reports().size(), size_t(i) + 1);
    EXPECT_EQ(vrtest::reports().back().message, cases[i].message);
    EXPECT_NE(log().find(std::string("in cr2vlib/source/vrstruct, ") + cases[i].line),
              std::string::npos);
  }
}

class Conversion : public Store {};

TEST_F(Conversion, LineShiftsAndKeepsDirection) {
  vrRecord* a = blobAt(10, 20);
  vrRecord* b = blobAt(30, 20);
  vrLine* l = linkBetween(a, b);
  // The direction is the reverse of what the ends would give, start minus end being negative here,
  // so finding it unchanged shows that it was kept and not computed anew.
  l->shape.d = {32767, 0};
  vrRecord* owner = V_Create_record(VR_JOINED_LINE);
  l->own.owners[0] = owner;
  l->own.owners[1] = V_Create_record(VR_JOINED_LINE);
  ASSERT_EQ(V_Convert_to_extended(l), 1);
  EXPECT_TRUE(vrIsExtended(l));
  // Coordinates are multiplied by 1024, so 10 becomes 10240, and the centre is the middle of the
  // ends: (10240 + 30720) / 2 = 20480.
  EXPECT_EQ(l->ends.x.startX, 10240);
  EXPECT_EQ(l->ends.x.startY, 20480);
  EXPECT_EQ(l->ends.x.endX, 30720);
  EXPECT_EQ(l->centreX, 20480);
  EXPECT_EQ(l->shape.d.dirX, 32767);
  EXPECT_EQ(l->own.x.owner, owner);
  // Only the first owner is carried over; nothing of the second may show up as a split kind.
  EXPECT_EQ(l->own.x.splitKind, 0);
  EXPECT_EQ(V_Has_owner(l, owner), 1);
  EXPECT_EQ(V_Convert_to_extended(l), 0);
  V_Convert_to_extended(a);
  EXPECT_EQ(vrAsJunction(a)->centreX, 10240);
}

TEST_F(Conversion, ArcRadiusAndConnectorDirection) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(3, 4);
  vrLine* arc = linkBetween(a, b, VR_ARC);
  arc->centreX = -70000;  // far outside: held, not wrapped
  arc->shape.radius = 7;
  V_Convert_to_extended(arc);
  EXPECT_EQ(arc->shape.radius, 7168);
  EXPECT_EQ(arc->centreX, -71680000);
  vrLine* c = linkBetween(a, b, VR_CONNECTOR);
  V_Convert_to_extended(c);
  EXPECT_EQ(c->centreX, 1536);
  EXPECT_EQ(c->centreY, 2048);
  // Computed as start minus end, scaled to 32767: (-3, -4) has length 5, so -0.6 and -0.8 give
  // -19660 and -26213, cut toward zero.
  EXPECT_EQ(c->shape.d.dirX, -19660);
  EXPECT_EQ(c->shape.d.dirY, -26213);
  vrLine* big = linkBetween(a, b, VR_CIRCLE);
  // Times 1024 this is 3072000000, more than an int32_t holds, so the centre stops at INT32_MAX.
  big->centreX = 3000000;
  V_Convert_to_extended(big);
  EXPECT_EQ(big->centreX, INT32_MAX);
}

TEST_F(Conversion, CurvePolylineAndCrossover) {
  vrCurve* curve = vrAsCurve(V_Create_record(VR_CURVE));
  V_Set_compact_ends(curve, 1, 2, 5, 6);
  curve->firstStepLength = 3;
  curve->line1 = vrAsLine(V_Create_record(VR_LINE));
  V_Set_compact_ends(curve->line1, 2, 2, 1, 2);
  curve->line2 = vrAsLine(V_Create_record(VR_ARC));
  curve->line2->shape.radius = 2;
  V_Link_record(curve);
  // Converting the curve converts its two end lines as well. line1 runs from x 2 to 1, so its
  // centre is 1.5 * 1024 = 1536 and its direction is positive.
  V_Convert_to_extended(curve);
  EXPECT_EQ(curve->ends.x.endY, 6144);
  EXPECT_EQ(curve->firstStepLength, 0u);
  EXPECT_EQ(curve->line1->centreX, 1536);
  EXPECT_EQ(curve->line1->shape.d.dirX, 32767);
  EXPECT_EQ(curve->line2->shape.radius, 2048);

  vrChainRecord* poly = vrAsChain(V_Create_record(VR_POLYLINE));
  V_Set_compact_ends(poly, 7, 8, 9, 10);
  V_Convert_to_extended(poly);
  EXPECT_EQ(poly->ends.x.startX, 7168);
  vrChainRecord* style = vrAsChain(V_Create_record(VR_LINESTYLE));
  V_Convert_to_extended(style);
  EXPECT_TRUE(vrIsExtended(style));

  vrCrossover* cross = vrAsCrossover(V_Create_record(VR_CROSSOVER));
  vrRecord* n1 = V_Create_record(VR_NODE);
  vrRecord* n2 = V_Create_record(VR_NODE);
  vrAsJunction(n1)->centreX = 4;
  vrAsJunction(n2)->centreX = 8;
  cross->intvec = vrAsLine(V_Create_record(VR_LINE));
  cross->intvec->startJunction = n1;
  cross->intvec->endJunction = n2;
  V_Set_compact_ends(cross->intvec, 4, 0, 8, 0);
  V_Link_record(cross);
  // The crossover passes the conversion on to its intvec and to both nodes at its ends, though
  // none of these was linked into a list.
  V_Convert_to_extended(cross);
  EXPECT_EQ(vrAsJunction(n1)->centreX, 4096);
  EXPECT_EQ(vrAsJunction(n2)->centreX, 8192);
  EXPECT_EQ(cross->intvec->centreX, 6144);
  EXPECT_EQ(cross->intvec->shape.d.dirX, -32767);
  EXPECT_TRUE(vrIsExtended(cross->intvec));
  EXPECT_EQ(V_Convert_to_extended(object), 1);
}

}  // namespace
