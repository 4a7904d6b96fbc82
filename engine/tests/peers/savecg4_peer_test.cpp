// CALS G4 files written for the clean-up library, read by ImageMagick's own
// CALS reader to the pixels of the picture written.
#include <cstdlib>

#include "engine/handoffs.h"
#include "engine/tests/engine_support.h"
#include "tests/support/pbm.h"

using namespace enginetest;

namespace {

class SaveCG4Peer : public EngineTest {};

TEST_F(SaveCG4Peer, ImageMagickReadsThePixelsWritten) {
  for (auto [rows, columns, seed] : {std::tuple{97u, 211u, 1u}, {3u, 2000u, 2u}, {300u, 31u, 3u}}) {
    SCOPED_TRACE(columns);
    const BitmapModel m = randomModel(rows, columns, seed);
    rastImage p = testsupport::pictureFromModel(m);
    const std::string cals = path("page.cg4"), pbm = path("page.pbm");
    ASSERT_EQ(saveImageAsCG4(p, cals.c_str()), 1);
    rastFreeImage(p);
    ASSERT_EQ(std::system(("/usr/bin/convert 'CALS:" + cals + "' '" + pbm + "'").c_str()), 0);
    const auto decoded = testsupport::readPbm(pbm);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == m);
  }
}

}  // namespace
