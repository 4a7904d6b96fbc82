// Steps of the junction-processing driver on their own: the owner kept of
// several, adoption of the owner's geometry, re-projection of moved ends,
// arcs turned into lines, and connectors rebuilt by the conversion.
#include <gtest/gtest.h>

#include <initializer_list>

#include "cr2vlib/juncproc.h"
#include "cr2vlib/tests/juncext.h"

namespace {

using jext::junction;
using jext::line;
using jext::px;

class Driver : public jext::Fixture {};

vrRecord* ownerWithPoints(int32_t count, uint16_t type = VR_JOINED_LINE) {
  vrLine* o = vrAsLine(V_Create_record(type));
  o->regres = V_Create_regres();
  o->regres->count = count;
  V_Link_record(o);
  return o;
}

TEST_F(Driver, TheOwnerWithMostPointsIsKept) {
  Set_coordinate_unit(1);
  struct Case {
    int32_t counts[3];
    bool marked;
    int kept;  // index, or -1 when untouched
  } cases[] = {
      {{5, 9, 9}, true, 1},  // equal counts: the first of them
      {{0, 0, 3}, true, 2},
      {{0, 0, 0}, true, 0},    // no count above 0: the first stays
      {{5, 9, 1}, false, -1},  // not merged: untouched
  };
  for (const Case& c : cases) {
    vrLine* l = vrAsLine(V_Create_record(VR_LINE));
    V_Link_record(l);
    vrRecord* owners[3];
    for (int i = 0; i < 3; ++i) owners[i] = l->own.owners[i] = ownerWithPoints(c.counts[i]);
    if (c.marked) l->flags |= VR_FLAG_MERGED;
    keep_single_owners();
    if (c.kept < 0) {
      EXPECT_EQ(l->own.owners[1], owners[1]);
      continue;
    }
    EXPECT_EQ(l->own.owners[0], owners[c.kept]);
    EXPECT_EQ(l->own.owners[1], nullptr);
    EXPECT_EQ(l->own.owners[2], nullptr);
  }
}

TEST_F(Driver, MarkedLinesAdoptTheirOwnersGeometry) {
  vrRecord* a = junction(0, 0);
  vrRecord* b = junction(100, 2);
  vrLine* l = line(a, b, 0, 0, 100, 2, 100);
  vrLine* owner = line(nullptr, nullptr, 0, 1, 300, 1, 300, 10, VR_JOINED_LINE);
  l->flags |= VR_FLAG_MERGED;
  l->own.x.owner = owner;
  adopt_owner_geometry(VR_LINE);
  EXPECT_EQ(l->own.x.owner, nullptr);
  EXPECT_EQ(l->flags & VR_FLAG_MERGE_MARKS, 0);
  EXPECT_NE(l->flags & JP_ADOPTED, 0);
  EXPECT_EQ(l->centreX, owner->centreX);
  EXPECT_EQ(l->centreY, owner->centreY);
  EXPECT_EQ(l->shape.d.dirX, owner->shape.d.dirX);
  EXPECT_EQ(l->regres->count, 300);
  EXPECT_NE(l->regres, owner->regres);
  // A line whose owner is a joined arc becomes an arc, oriented by the
  // owner's centre: on the negative side of start -> end here, so its ends
  // are swapped.
  vrLine* m = line(a, b, 0, 0, 100, 0, 100);
  vrLine* arcOwner = line(nullptr, nullptr, 0, 0, 100, 0, 200, 10, VR_JOINED_ARC);
  arcOwner->centreX = px(50);
  arcOwner->centreY = px(500);
  arcOwner->shape.radius = px(502);
  m->flags |= VR_FLAG_MERGED;
  m->own.x.owner = arcOwner;
  adopt_owner_geometry(VR_LINE);
  EXPECT_EQ(vrType(m), VR_ARC);
  EXPECT_EQ(m->shape.radius, px(502));
  EXPECT_EQ(m->startJunction, b);
  EXPECT_EQ(m->ends.x.startX, px(100));
}

TEST_F(Driver, OnlyTheFreeEndOfAMovedLineIsReprojected) {
  struct Case {
    uint16_t flags;
    bool startMoves, endMoves;
  } cases[] = {
      {JP_START_SETTLED | JP_START_MOVED, false, true},
      {JP_END_MOVED, true, false},
      {JP_START_SETTLED | JP_END_SETTLED | JP_END_MOVED, false, false},
      {0, false, false},  // nothing moved: nothing projected
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // A horizontal supporting line y = 100 and ends 3 px off it.
    vrLine* l = line(junction(0, 103), junction(200, 97), 0, 103, 200, 97, 200);
    l->centreX = px(100), l->centreY = px(100);
    l->shape.d = {32767, 0};
    l->flags |= c.flags;
    reproject_moved_ends();
    EXPECT_EQ(l->ends.x.startY, c.startMoves ? px(100) : px(103));
    EXPECT_EQ(l->ends.x.endY, c.endMoves ? px(100) : px(97));
    EXPECT_EQ(l->flags & (JP_START_MOVED | JP_END_MOVED), 0);
  }
}

TEST_F(Driver, ArcsShrunkToAPixelBecomeLines) {
  vrRecord* a = junction(100, 100);
  vrLine* arc = line(a, junction(100.5, 100.75), 100, 100, 100.5, 100.75, 3, 10, VR_ARC);
  arc->centreX = px(90);
  arc->centreY = px(100);
  arc->shape.radius = px(10);
  vrLine* big = line(junction(200, 100), junction(100, 200), 200, 100, 100, 200, 160, 10, VR_ARC);
  big->centreX = px(100);
  big->centreY = px(100);
  big->shape.radius = px(100);
  resolve_junctions();
  EXPECT_EQ(vrType(arc), VR_LINE);
  EXPECT_NEAR(arc->centreX, (arc->ends.x.startX + arc->ends.x.endX) / 2, 1);
  EXPECT_EQ(vrType(big), VR_ARC);
  vrLine* joined = line(nullptr, nullptr, 0, 0, 0.5, 0.5, 3, 10, VR_JOINED_ARC);
  jpArcToLine(joined);
  EXPECT_EQ(vrType(joined), VR_JOINED_LINE);
  EXPECT_EQ(vrAsObject(object)->lists[VR_JOINED_LINE], joined);
}

TEST_F(Driver, ConnectorsAreRebuiltFromTheirEnds) {
  Set_coordinate_unit(1);
  vrLine* c = vrAsLine(V_Create_record(VR_CONNECTOR));
  V_Set_compact_ends(c, 10, 20, 30, 21);
  c->centreX = 999;
  c->centreY = 999;
  V_Link_record(c);
  convert_db_to_extended();
  EXPECT_TRUE(vrIsExtended(c));
  EXPECT_EQ(c->centreX, px(20));
  EXPECT_EQ(c->centreY, (px(20) + px(21)) / 2);
  int16_t dx, dy;
  Unit_direction_vector(px(10) - px(30), px(20) - px(21), &dx, &dy);
  EXPECT_EQ(c->shape.d.dirX, dx);
  EXPECT_EQ(c->shape.d.dirY, dy);
  EXPECT_EQ(Get_coordinate_unit(), 1024);
}

}  // namespace
