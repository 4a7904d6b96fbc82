// Every allocation of a drag failed in turn: the drag answers 0 and writes
// nothing (the rectangle and shape drags say the memory ran out), or it
// finishes as without the failure; nothing leaks.
#include <string>

#include "plugin/commands/jigs.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/tests/shellsession.h"
#include "tests/support/failing_new.h"

using shelltest::PluginSession;

namespace {

// Runs drag with the nth allocation failing; whether that failure happened.
template <class Drag> bool failing(long n, Drag drag) {
  testsupport::allocationsLeft = n;
  drag();
  const bool failed = testsupport::allocationsLeft.load() < 0;
  testsupport::allocationsLeft = -1;
  return failed;
}

} // namespace

TEST(JigsMemory, RectangleAndShapeDragsReportTheFailure) {
  int reached = 0;
  for (long n = 0; n < 400; ++n) {
    PluginSession s("~2,2 3,4\n~2,2 3,4\n");
    G_POINT v[4] = {{0, 0}, {10, 0}, {-1, -1}, {-1, -1}};
    int r = -1;
    if (!failing(n, [&] { r = DragRotatedRectangle(v, "Side: "); })) break;
    ++reached;
    if (r == 0) {
      EXPECT_EQ(v[2].x, -1) << n;
      EXPECT_TRUE(s.shown(PromptText(27))) << n;
    } else {
      EXPECT_EQ(v[2].y, 4) << n;
    }
    G_POINT corners[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const double base[2] = {0, 0};
    double point[2] = {-1, -1};
    if (!failing(n, [&] { r = DragPolyShape(corners, base, point, "Place: "); })) continue;
    if (r == 0) {
      EXPECT_EQ(corners[1].x, 2) << n;
      EXPECT_EQ(point[0], -1) << n;
    }
  }
  EXPECT_GT(reached, 0);
}

TEST(JigsMemory, ArcAndCircleDragsFailQuietly) {
  int reached = 0;
  for (long n = 0; n < 400; ++n) {
    PluginSession s("~0,-1 -1,0\n~5,4 7,4\n");
    const double first[2] = {1, 0}, second[2] = {0, 1};
    ArcRec arc{7, 7, 7, 7, 7};
    int r = -1;
    if (!failing(n, [&] { r = DragArc3Points(first, second, "Third: ", &arc); })) break;
    ++reached;
    EXPECT_EQ(arc.radius, r ? 1.0 : 7.0) << n;
    CircleRec c{0, 0, -1};
    const double at[2] = {3, 4};
    if (!failing(n, [&] { r = DragCircle2Points("Other end: ", at, &c); })) continue;
    EXPECT_EQ(c.radius, r ? 2.0 : -1.0) << n;
  }
  EXPECT_GT(reached, 0);
}
