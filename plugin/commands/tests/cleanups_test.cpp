// The automatic clean-ups on a page of solid marks sprinkled with single
// black pixels: the pixels go, the marks stay, in the engine and in the
// image definition; rubbing out under vector entities that the user does
// not give changes nothing.
#include <string>

#include "plugin/commands/editcommands.h"
#include "plugin/commands/tests/edittest.h"

using namespace edittest;

namespace {

// Solid 12 x 8 marks on a grid, and the page with single pixels between.
BitmapModel marks() {
  BitmapModel m(64, 96);
  for (uint32_t top = 4; top + 8 <= 64; top += 20)
    for (uint32_t left = 4; left + 12 <= 96; left += 24)
      for (uint32_t y = top; y < top + 8; ++y)
        for (uint32_t x = left; x < left + 12; ++x) m.set(x, y, 1);
  return m;
}

// No black pixel in the 3 x 3 block around (x, y).
bool alone(const BitmapModel &m, uint32_t x, uint32_t y) {
  for (uint32_t v = y == 0 ? 0 : y - 1; v <= y + 1 && v < m.rows; ++v)
    for (uint32_t u = x == 0 ? 0 : x - 1; u <= x + 1 && u < m.columns; ++u)
      if (m.get(u, v)) return false;
  return true;
}

BitmapModel speckled(const BitmapModel &clean) {
  BitmapModel m = clean;
  for (uint32_t y = 1; y < 64; y += 7)
    for (uint32_t x = 2 + y % 5; x < 96; x += 11)
      if (alone(clean, x, y)) m.set(x, y, 1);
  return m;
}

} // namespace

TEST_F(EditTest, TheCleanUpsTakeOutSinglePixelsAndKeepTheMarks) {
  for (const char *command : {"TGACLEAN", "TGCLEANIOP"}) {
    SCOPED_TRACE(command);
    reset();
    const BitmapModel clean = marks();
    const BitmapModel page = speckled(clean);
    ASSERT_NE(differences(page, clean), "");
    // The speckle clean-up's selection is accepted as it is (Enter).
    EditSession e(page, "cleanups", std::string(command) + "\n\n");
    probe<GACLEAN>("TGACLEAN");
    probe<GCLEANIOP>("TGCLEANIOP");
    lastResult = -1;
    e.run();
    EXPECT_EQ(lastResult, 1) << e.s.out;
    EXPECT_EQ(differences(e.engine(), clean), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), clean), "") << e.s.out;
  }
}

TEST_F(EditTest, RubbingOutWithoutEntitiesChangesNothing) {
  const BitmapModel page = speckled(marks());
  EditSession e(page, "rub", "TGRUB\n");
  probe<GRUB>("TGRUB");
  lastResult = -1;
  e.run();
  EXPECT_EQ(lastResult, 0) << e.s.out;
  EXPECT_EQ(differences(e.engine(), page), "") << e.s.out;
  EXPECT_EQ(differences(e.definition(), page), "") << e.s.out;
}
