// Coordinate translation, transient vectors and entity redraw as a module
// calls them.
#include "host/app/tests/apptest.h"

#include "host/app/facadegraphics.h"
#include "host/input/editor.h"

using apptest::ScriptedSession;

namespace {

// Wraps a coordinate system code in a short result buffer, the form acedTrans takes. The tests use
// 0 for world and 1 for the UCS.
resbuf code(short c) {
  resbuf rb{};
  rb.restype = host::RTSHORT;
  rb.resval.rint = c;
  return rb;
}

TEST(FacadeGraphics, TransBetweenWorldAndATurnedUcs) {
  ScriptedSession s("");
  auto &vars = s.db().sysVars();
  // The UCS has its origin at (10,20), its x axis along world Y and its y axis along world -X.
  ASSERT_EQ(vars.setInternal("UCSORG", host::Point3d{10, 20, 0}), host::Es::Ok);
  ASSERT_EQ(vars.setInternal("UCSXDIR", host::Point3d{0, 1, 0}), host::Es::Ok);
  ASSERT_EQ(vars.setInternal("UCSYDIR", host::Point3d{-1, 0, 0}), host::Es::Ok);
  const resbuf world = code(0), ucs = code(1), bad = code(7);
  const ads_point p{10, 25, 0};
  ads_point out{};
  // The point less the origin is (0,5). Along the UCS axes that is 5 in x and 0 in y.
  ASSERT_EQ(acedTrans(p, &world, &ucs, 0, out), host::RTNORM);
  EXPECT_NEAR(out[0], 5, 1e-12);
  EXPECT_NEAR(out[1], 0, 1e-12);
  ads_point back{};
  ASSERT_EQ(acedTrans(out, &ucs, &world, 0, back), host::RTNORM);
  EXPECT_NEAR(back[0], 10, 1e-12);
  EXPECT_NEAR(back[1], 25, 1e-12);
  // A displacement ignores the origin.
  ASSERT_EQ(acedTrans(p, &world, &ucs, 1, out), host::RTNORM);
  // With no origin taken off, (10,25) measured along the axes gives 25 and -10.
  EXPECT_NEAR(out[0], 25, 1e-12);
  EXPECT_NEAR(out[1], -10, 1e-12);
  EXPECT_EQ(acedTrans(p, &world, &bad, 0, out), host::RTERROR);
  EXPECT_EQ(acedTrans(p, nullptr, &ucs, 0, out), host::RTERROR);
}

TEST(FacadeGraphics, VectorsDrawnTwiceGoAndRedrawClears) {
  ScriptedSession s("");
  // This is a reference to the live list, so the sizes below follow each call without fetching it
  // again.
  const auto &shown = s.session.documents().curDocument()->editor().graphics().shown();
  const ads_point a{0, 0, 0}, b{5, 5, 0};
  ASSERT_EQ(acedGrDraw(a, b, -1, 0), host::RTNORM);
  EXPECT_EQ(shown.size(), 1u);
  // Drawing the same vector again in colour -1 takes it away, so a module can remove what it drew
  // by repeating the call.
  ASSERT_EQ(acedGrDraw(a, b, -1, 0), host::RTNORM);
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(acedGrDraw(a, b, 3, 1), host::RTNORM);
  // A null name redraws the whole view and drops the remaining vectors.
  ASSERT_EQ(acedRedraw(nullptr, 0), host::RTNORM);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(acedGraphScr(), host::RTNORM);
}

TEST(FacadeGraphics, RedrawOfAnEntityNeedsTheEntity) {
  ScriptedSession s("");
  const double p[3] = {0, 0, 0}, q[3] = {1, 1, 0};
  resbuf *line = acutBuildList(host::RTDXF0, "LINE", 10, p, 11, q, 0);
  ASSERT_EQ(acdbEntMake(line), host::RTNORM);
  acutRelRb(line);
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  EXPECT_EQ(acedRedraw(last, 1), host::RTNORM);
  ASSERT_EQ(acdbEntDel(last), host::RTNORM);
  // The name is still held after the erase, but it no longer leads to an entity that can be drawn.
  EXPECT_EQ(acedRedraw(last, 1), host::RTERROR);
  EXPECT_STREQ(acadErrorStatusText(host::Es::Ok), host::statusText(host::Es::Ok));
}

} // namespace
