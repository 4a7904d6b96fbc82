// Write, read, compare: a drawing with one of everything comes back the same
// field by field, and so does a second save of the read drawing.
#include "host/dxf/dxf.h"
#include "sampledrawing.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace host;

TEST(DxfRoundTrip, EverythingComesBackFieldByField) {
  auto db = dxftest::sampleDrawing();
  std::string text, error;
  ASSERT_TRUE(dxf::writeDxf(*db, &text, &error)) << error;
  dxf::ReadResult back = dxf::readDxf(text, "sample.dxf");
  ASSERT_TRUE(back.db) << back.error;
  for (const std::string &w : back.warnings) ADD_FAILURE() << w;
  dxftest::expectSameDrawing(*back.db, *db);

  std::string again;
  ASSERT_TRUE(dxf::writeDxf(*back.db, &again, &error)) << error;
  dxf::ReadResult third = dxf::readDxf(again, "again.dxf");
  ASSERT_TRUE(third.db) << third.error;
  dxftest::expectSameDrawing(*third.db, *db);
  std::ofstream(std::string(KORVANE_TEST_TMP) + "/dxf_sample.dxf") << text;
}

} // namespace
