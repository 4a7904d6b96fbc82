// The recogniser's fixed tables and the orientation templates.
#include "textrec/tests/failing_guard.h"
#include "textrec/tests/icrhelpers.h"

using namespace icrtest;

namespace {

// Calls icrInit with a list of angles, then reads the weights, the products and the template list
// it built and compares them with known values. The accessors give shared state that a later
// icrInit replaces and TearDown frees, so each test makes its own icrInit call before reading.
class IcrTables : public IcrTest {};

TEST_F(IcrTables, WeightsAreTheTableOfSinglePrecisionQuotients) {
  const int expected[6][6] = {{255, 208, 114, 42, 10, 1}, {208, 170, 93, 34, 8, 1}, {114, 93, 51, 18, 4, 0},
                              {42, 34, 18, 6, 1, 0},      {10, 8, 4, 1, 0, 0},      {1, 1, 0, 0, 0, 0}};
  int16_t zero = 0;
  ASSERT_EQ(icrInit(&zero, 1), 1);
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(icrWeightTable()[j][k], expected[j][k]) << j << "," << k;
  // The largest product, 255 * 255, does not fit in a signed 16-bit entry.
  EXPECT_EQ(icrProductTable()[255][255], 65025);
  EXPECT_EQ(icrProductTable()[17][3], 51);
}

TEST_F(IcrTables, TemplatesKeepTheOrderOfTheAngles) {
  const int16_t angles[] = {0, 90, 270, 45};
  ASSERT_EQ(icrInit(angles, 4), 1);
  std::vector<int16_t> seen;
  for (const icrTemplate* t = icrTemplateList(); t; t = t->next) seen.push_back(t->angle);
  EXPECT_EQ(seen, std::vector<int16_t>(angles, angles + 4));
  // A later call replaces them.
  const int16_t one = 180;
  ASSERT_EQ(icrInit(&one, 1), 1);
  EXPECT_EQ(icrTemplateList()->angle, 180);
  EXPECT_EQ(icrTemplateList()->next, nullptr);
  EXPECT_EQ(icrOrientationCount(), 1);
}

struct Turn {
  int16_t angle;
  int outside;
};

class TemplateTurn : public IcrTest, public ::testing::WithParamInterface<Turn> {};

// map[j][k] holds the pair of cell indices that (j, k) is taken to, or a negative first index when
// that falls outside the grid. At 90 degrees (0, 0) goes to (0, 19); at 180 it goes to (19, 19).
TEST_P(TemplateTurn, MapsCellsAndCountsOutsideCells) {
  const Turn& turn = GetParam();
  ASSERT_EQ(icrInit(&turn.angle, 1), 1);
  const icrTemplate* t = icrTemplateList();
  int outside = 0;
  for (int j = 0; j < 20; ++j)
    for (int k = 0; k < 20; ++k) {
      int c = t->map[j][k][0], r = t->map[j][k][1];
      if (c < 0) {
        ++outside;
        continue;
      }
      if (turn.angle == 0) {
        EXPECT_TRUE(c == j && r == k);
      } else if (turn.angle == 90) {
        EXPECT_TRUE(c == k && r == 19 - j);
      } else if (turn.angle == 180) {
        EXPECT_TRUE(c == 19 - j && r == 19 - k);
      }
    }
  // Quarter turns keep all 400 cells inside; at 45 degrees 50 fall outside, the four corners among
  // them.
  EXPECT_EQ(outside, turn.outside);
  if (turn.angle == 45) {
    for (auto [j, k] : {std::pair{0, 0}, {0, 19}, {19, 0}, {19, 19}}) EXPECT_LT(t->map[j][k][0], 0);
  }
  if (turn.angle == 5) {
    EXPECT_LT(t->map[0][19][0], 0);
  }
}

// The angle becomes the test's name, so angles here must be distinct and not negative.
INSTANTIATE_TEST_SUITE_P(Angles, TemplateTurn,
                         ::testing::Values(Turn{0, 0}, Turn{90, 0}, Turn{180, 0}, Turn{45, 50}, Turn{5, 8}),
                         [](const auto& p) { return std::to_string(p.param.angle); });

TEST_F(IcrTables, InitFailsCleanlyWhenEachAllocationFails) {
  const int16_t angles[] = {0, 90, 180, 270};
  for (long n = 0;; ++n) {
    // Frees what the round before built, so that icrInit starts from nothing and allocation n is
    // counted from the same state.
    icrShutdown();
    failAllocation(n);
    int done = icrInit(angles, 4);
    bool reached = allocationFailed();
    failAllocation(-1);
    if (!reached) {
      EXPECT_EQ(done, 1);
      break;
    }
    EXPECT_EQ(done, 0) << n;
    EXPECT_EQ(icrTemplateList(), nullptr) << n;
  }
}

}  // namespace
