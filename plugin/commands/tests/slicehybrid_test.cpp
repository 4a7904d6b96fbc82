// Slicing the raster along segments, the slice's rectangle, and the hybrid
// mode switch answered on the command line.
#include <cmath>
#include <string>

#include "plugin/commands/editcommands.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/catalog.h"

using namespace edittest;

TEST(SliceRectangle, IsAStrip105PixelsWideAlongTheSegment) {
  G_POINT c[4];
  SegmentToRectangle({5, 20}, {50, 20}, c);
  const G_POINT horizontal[4] = {{5, 20.525}, {5, 19.475}, {50, 19.475}, {50, 20.525}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].x, horizontal[i].x, 1e-12) << i;
    EXPECT_NEAR(c[i].y, horizontal[i].y, 1e-12) << i;
  }
  SegmentToRectangle({10, 10}, {10, 40}, c);
  EXPECT_NEAR(c[0].x, 9.475, 1e-12);
  EXPECT_NEAR(c[1].x, 10.525, 1e-12);
  EXPECT_NEAR(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), 1.05, 1e-12);
}

TEST_F(EditTest, SliceCutsTheRowUnderEachSegment) {
  BitmapModel picture(48, 64);
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) picture.set(x, y, 1);
  // Two horizontal cuts along the middles of rows 20 and 30, then Enter.
  EditSession e(picture, "slice",
                "GSLICE\n" + at(5.5, 20.5, 48) + "\n" + at(50.5, 20.5, 48) + "\n" + at(5.5, 30.5, 48) + "\n" +
                    at(50.5, 30.5, 48) + "\n\n");
  e.run();
  // The strip 20.5 +/- 0.525 reaches into rows 19 and 21: the engine takes
  // every pixel the polygon reaches, columns 5 to 50.
  BitmapModel model = picture;
  for (uint32_t y : {19u, 20u, 21u, 29u, 30u, 31u})
    for (uint32_t x = 5; x <= 50; ++x) model.set(x, y, 0);
  EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
  EXPECT_EQ(differences(e.definition(), model), "") << e.s.out;
}

TEST_F(EditTest, HybridModeTakesZeroOrOneAndRefusesOtherNumbers) {
  struct Case {
    const char *answer;
    int start, after;
    bool refused;
  } cases[] = {{"1", 0, 1, false}, {"0", 1, 0, false}, {"", 1, 1, false}, {"2", 0, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    shelltest::PluginSession s(std::string("GHYBRIDMODE\n") + c.answer + "\n");
    RastLayerTable.current->hybridMode = c.start;
    s.session.runScript();
    EXPECT_EQ(RastLayerTable.current->hybridMode, c.after) << s.out;
    EXPECT_NE(s.out.find(c.start ? "0,<1>" : "<0>,1"), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find(std::string(PromptText(44)) + ": 2") != std::string::npos, c.refused) << s.out;
    RastLayerTable.current->hybridMode = 0;
  }
}
