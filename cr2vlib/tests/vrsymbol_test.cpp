// Arrowhead recognition on hand-built databases: filled heads at line ends
// become three-point triangles whose corners are checked against the drawn
// geometry; other shapes, oversized and small blobs are left as they were; a
// lack of memory for the shape test leaves the blob and is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "cr2vlib/symstate.h"
#include "cr2vlib/tests/symbols.h"
#include "cr2vlib/vrsymbol.h"
#include "platform/heap.h"

namespace {

using symtest::P;
using symtest::along;
using symtest::gap;

class Arrowheads : public symtest::Fixture {};

// A shaft of width 2 px ending at base B; the head is a filled triangle from
// B to the tip, its half base `half`, as one polygon on the blob at the shaft's
// end. The blob's centre lies a third of the way to the tip and its width is
// that of the triangle there, as the vectorizer measures it.
struct Head {
  double degrees, length, half;
};

struct Drawn {
  vrRecord* blob;
  P corner1, corner2, tip;
};

Drawn drawHead(const Head& h, P base) {
  const P tip = along(base, h.degrees, h.length);
  const P c1 = along(base, h.degrees + 90, h.half);
  const P c2 = along(base, h.degrees - 90, h.half);
  const P centre = along(base, h.degrees, h.length / 3);
  const double widthThere = 2 * h.half * 2 / 3;
  vrRecord* blob = symtest::blobAt(centre, uint16_t(std::lround(5 * (widthThere - 2))));
  symtest::addPolygon(blob, {c1, tip, c2});
  vrRecord* far = jtest::blob(along(base, h.degrees, -100).x, along(base, h.degrees, -100).y);
  symtest::lineFrom(far, blob, along(base, h.degrees, -100), base, 10);
  return {blob, c1, c2, tip};
}

// Heads along an axis come out within a pixel of the drawn corners. Oblique
// ones lose up to a pixel more: their polygon vertices are whole pixels and the
// integer geometry truncates every foot toward zero.
void expectTriangle(const Drawn& d, double within = 1.0) {
  vrJunction* blob = vrAsJunction(d.blob);
  ASSERT_NE(blob->fills, nullptr);
  EXPECT_EQ(blob->fills->kind, 512);
  ASSERT_EQ(blob->fills->count, 3);
  EXPECT_EQ(blob->fills->next, nullptr);
  P got[3] = {symtest::fillPoint(d.blob, 0), symtest::fillPoint(d.blob, 1),
              symtest::fillPoint(d.blob, 2)};
  // The base corners come in either order; the tip is last.
  if (gap(got[0], d.corner1) > gap(got[1], d.corner1)) std::swap(got[0], got[1]);
  EXPECT_LE(gap(got[0], d.corner1), within) << got[0].x << "," << got[0].y;
  EXPECT_LE(gap(got[1], d.corner2), within) << got[1].x << "," << got[1].y;
  EXPECT_LE(gap(got[2], d.tip), within) << got[2].x << "," << got[2].y;
}

TEST_F(Arrowheads, FilledHeadsAtLineEndsBecomeTriangles) {
  const Head heads[] = {
      {0, 30, 9},   {90, 30, 9},  {180, 45, 12}, {270, 24, 9},
      {30, 36, 12}, {135, 30, 9}, {200, 45, 15}, {333, 27, 9},
  };
  for (const Head& h : heads) {
    SCOPED_TRACE(testing::Message() << h.degrees << " degrees, " << h.length << " long");
    Drawn d = drawHead(h, {1000, 1000});
    Recognize_symbols();
    const bool axial = std::fmod(h.degrees, 90) == 0;
    expectTriangle(d, axial ? 1.0 : 2.5);
  }
  EXPECT_TRUE(vrtest::reports().empty());
}

TEST_F(Arrowheads, SeveralHeadsInOneDatabaseAreAllFound) {
  Drawn a = drawHead({0, 30, 9}, {500, 500});
  Drawn b = drawHead({90, 45, 12}, {2000, 600});
  Recognize_symbols();
  expectTriangle(a);
  expectTriangle(b);
}

struct Kept {
  vrRecord* blob;
  vrFillItem* first;
  int16_t kind;
  int16_t count;
  int items;
  std::vector<int16_t> data;
};

std::vector<int16_t> fillData(vrFillItem* f) {
  const int16_t* p = vrFillPoints(f);
  const bool dot = f->kind == 768 || f->kind == 1280;
  return std::vector<int16_t>(p, p + (dot ? 3 : 2 * f->count + 1));
}

Kept keep(vrRecord* blob) {
  vrFillItem* f = vrAsJunction(blob)->fills;
  return {blob, f, f->kind, f->count, symtest::fillCount(blob), fillData(f)};
}

void expectKept(const Kept& k) {
  vrFillItem* f = vrAsJunction(k.blob)->fills;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, k.kind);
  EXPECT_EQ(f->count, k.count);
  EXPECT_EQ(symtest::fillCount(k.blob), k.items);
  EXPECT_EQ(f, k.first);
  EXPECT_EQ(fillData(f), k.data);
}

// Each case here is a sound head but for the one property it breaks.
TEST_F(Arrowheads, ShapesThatAreNotArrowheadsStay) {
  const P base{1000, 1000};
  std::vector<Kept> kept;
  // A square region at a line end: no vertex stands out along the line.
  {
    vrRecord* blob = symtest::blobAt({base.x + 10, base.y}, 100);
    symtest::addPolygon(blob, {{base.x, base.y - 10}, {base.x + 20, base.y - 10},
                               {base.x + 20, base.y + 10}, {base.x, base.y + 10}});
    symtest::lineFrom(jtest::blob(base.x - 100, base.y), blob, {base.x - 100, base.y}, base, 10);
    kept.push_back(keep(blob));
  }
  // A sliver: its base is less than a fifth of its length.
  {
    const P b{1000, 2000};
    vrRecord* blob = symtest::blobAt({b.x + 20, b.y}, 10);
    symtest::addPolygon(blob, {{b.x, b.y - 3}, {b.x + 60, b.y}, {b.x, b.y + 3}});
    symtest::lineFrom(jtest::blob(b.x - 100, b.y), blob, {b.x - 100, b.y}, b, 10);
    kept.push_back(keep(blob));
  }
  // A head spanning 200 rows or more (210 long, 48 wide at its base).
  {
    Drawn d = drawHead({90, 210, 24}, {3000, 1000});
    kept.push_back(keep(d.blob));
  }
  // A head of 100 pixels or fewer (12 long, 12 wide at its base).
  {
    Drawn d = drawHead({0, 12, 6}, {4000, 1000});
    kept.push_back(keep(d.blob));
  }
  // A true head on a blob of 10,000 pixels is never examined.
  {
    Drawn d = drawHead({0, 30, 9}, {5000, 1000});
    d.blob->pixelCount = 10000;
    kept.push_back(keep(d.blob));
  }
  // A dot at the end of a line no wider than a third of the dot.
  {
    const P b{6000, 1000};
    vrRecord* blob = symtest::blobAt(b, 60);
    symtest::addDot(blob, b, 6);
    symtest::lineFrom(jtest::blob(b.x - 100, b.y), blob, {b.x - 100, b.y}, b, 20);
    kept.push_back(keep(blob));
  }
  Recognize_symbols();
  for (const Kept& k : kept) {
    SCOPED_TRACE(testing::Message() << "blob at " << vrAsJunction(k.blob)->centreX);
    expectKept(k);
  }
}

TEST_F(Arrowheads, MergedBlobsAreSkipped) {
  Drawn d = drawHead({0, 30, 9}, {1000, 1000});
  d.blob->flags |= VR_FLAG_MERGED;
  Kept k = keep(d.blob);
  Recognize_symbols();
  expectKept(k);
}

TEST_F(Arrowheads, OtherFillItemsLeaveTheList) {
  Drawn d = drawHead({0, 30, 9}, {1000, 1000});
  symtest::addDot(d.blob, {1010, 1000}, 1);
  // The dot went first; put the head polygon back in front.
  vrFillItem* dot = vrAsJunction(d.blob)->fills;
  vrAsJunction(d.blob)->fills = dot->next;
  dot->next = nullptr;
  vrAsJunction(d.blob)->fills->next = dot;
  Recognize_symbols();
  expectTriangle(d);
}

// A head whose shaft and head piece meet at the blob: the head piece is the
// wider record, the tip lies at its far junction.
TEST_F(Arrowheads, AHeadPieceBeyondTheBlobGivesTheTip) {
  const P base{1000, 1000};
  const P tip{1030, 1000};
  vrRecord* blob = symtest::blobAt({1006, 1000}, 70);
  symtest::addPolygon(blob, {{1000, 991}, {1012, 994}, {1012, 1006}, {1000, 1009}});
  vrRecord* shaftEnd = jtest::blob(900, 1000);
  symtest::lineFrom(shaftEnd, blob, {900, 1000}, base, 10);
  vrRecord* tipJunction = jtest::blob(tip.x, tip.y);
  vrLine* head = symtest::lineFrom(blob, tipJunction, {1012, 1000}, {1027, 1000}, 40);
  head->pixelCount = 15;
  Recognize_symbols();
  vrJunction* b = vrAsJunction(blob);
  ASSERT_EQ(b->fills->kind, 512);
  ASSERT_EQ(b->fills->count, 3);
  EXPECT_LE(gap(symtest::fillPoint(blob, 2), tip), 1.0);
  const P c1 = symtest::fillPoint(blob, 0), c2 = symtest::fillPoint(blob, 1);
  EXPECT_LE(std::abs(c1.x - base.x), 1.0);
  EXPECT_LE(std::abs(c2.x - base.x), 1.0);
}

// A head whose tip touches a line across it (a dimension arrow against its
// extension line): the blob holds the shaft and both halves of the cross line.
Drawn headAgainstLine(P base, int16_t kind) {
  const P tip{base.x + 30, base.y};
  vrRecord* blob = symtest::blobAt({base.x + 10, base.y}, 50);
  symtest::addPolygon(blob, {{base.x, base.y - 9}, tip, {base.x, base.y + 9}});
  vrAsJunction(blob)->fills->kind = kind;
  symtest::lineFrom(jtest::blob(base.x - 100, base.y), blob, {base.x - 100, base.y}, base, 10);
  symtest::lineFrom(jtest::blob(tip.x, base.y - 100), blob, {tip.x, base.y - 100},
                    {tip.x, base.y - 2}, 10);
  symtest::lineFrom(blob, jtest::blob(tip.x, base.y + 100), {tip.x, base.y + 2},
                    {tip.x, base.y + 100}, 10);
  return {blob, {base.x, base.y - 9}, {base.x, base.y + 9}, tip};
}

TEST_F(Arrowheads, AHeadAgainstACrossLineBecomesATriangle) {
  Drawn d = headAgainstLine({1000, 1000}, 512);
  ASSERT_EQ(V_Ref_count(d.blob), 3);
  Recognize_symbols();
  expectTriangle(d);
}

// The same region marked as only widening a stroke end needs a head piece of
// its own: without one it stays.
TEST_F(Arrowheads, AWidenedStrokeEndWithoutAHeadPieceStays) {
  Drawn d = headAgainstLine({1000, 1000}, 1024);
  Kept k = keep(d.blob);
  Recognize_symbols();
  expectKept(k);
}

TEST_F(Arrowheads, ALackOfMemoryForTheShapeTestLeavesTheBlob) {
  Drawn d = drawHead({0, 30, 9}, {1000, 1000});
  Kept k = keep(d.blob);
  heapRefuseAbove(100);
  Recognize_symbols();
  heapRefuseAbove(SIZE_MAX);
  expectKept(k);
  ASSERT_FALSE(vrtest::reports().empty());
  EXPECT_EQ(vrtest::reports()[0].message, "VrRaster - Insufficient memory");
  EXPECT_EQ(vrLastErrorCode, 6);
  // Memory back: the same database now gives the head.
  Recognize_symbols();
  expectTriangle(d);
}

TEST_F(Arrowheads, ALackOfMemoryThrowsOutOfThePassUnderTheDefaultHandler) {
  Drawn d = drawHead({0, 30, 9}, {1000, 1000});
  Kept k = keep(d.blob);
  vrErrorHandler mine = vrSetErrorHandler(recording.previous);
  heapRefuseAbove(100);
  const int code = vrRunGuarded([] { Recognize_symbols(); });
  heapRefuseAbove(SIZE_MAX);
  vrSetErrorHandler(mine);
  EXPECT_EQ(code, 6);
  expectKept(k);
}

}  // namespace
