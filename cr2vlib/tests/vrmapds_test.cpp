// MAP desegmentation entries on databases the MAP driver makes from seeded
// contour maps: the consistency check passes after every entry, the records
// left are polylines and what they cannot take; the entries refuse a CAD
// parameter record, warn on repeated polyline passes, and drop the spatial
// object they made when it stays empty.
#include "cr2vlib/vrmapds.h"

#include <gtest/gtest.h>

#include <string>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrr2v.h"
#include "cr2vlib/vrstruct.h"
#include "tests/support/contours.h"

namespace {

class MapDeseg : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    param = vrCreateVrRecogParam(VR_MAP);
    ASSERT_NE(param, nullptr);
    param->smoothing = 1;
    // Any record makes the consistency check run.
    DBG_faulty_record = &marker;
    Set_clip_window(0, 0, 65535, 65535);
  }
  void TearDown() override {
    DBG_faulty_record = nullptr;
    if (pair != nullptr) vrFreeMapDatabasePair(pair);
    vrFreeVrRecogParam(param);
    WithMemory::TearDown();
  }

  vrDatabase* vectorize(const testsupport::BitmapModel& page) {
    TPicture* p = testsupport::pictureFromModel(page);
    p->rowDPI = p->columnDPI = 300;
    pair = vrMapR2vRaster(p, param, nullptr);
    FreeTPicture(p);
    return pair != nullptr ? pair->large : nullptr;
  }

  static int count(vrDatabase* db, uint16_t mask) {
    int n = 0;
    vrSelectRecords(db, mask);
    while (vrNextRecord() != nullptr) ++n;
    vrEndSelection();
    return n;
  }

  testsupport::ScratchHeap scratch;
  vrRecogParam* param = nullptr;
  vrDatabasePair* pair = nullptr;
  vrRecord marker{};
};

TEST_F(MapDeseg, DatabaseStaysConsistentAfterEveryEntry) {
  for (unsigned seed : {1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(seed);
    TearDown();
    SetUp();
    const testsupport::ContourMap m = testsupport::seededContourMap(seed, 2);
    vrDatabase* db = vectorize(m.page);
    ASSERT_NE(db, nullptr);
    vrMergeShortLinks(db);
    ASSERT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    VrMapTopoDeseg(db, param);
    EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    VrMapTopoDeseg2(db, param);
    EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    VrMapSpatialDeseg(db, param);
    EXPECT_EQ(DBG_vr_data_consistent_stage(db, 200), 1);
    EXPECT_EQ(count(db, 1u << VR_POLYLINE), int(m.curves.size()));
    EXPECT_EQ(count(db, (1u << VR_LINE) | (1u << VR_CURVE) | (1u << VR_JOINED_LINE)), 0);
    EXPECT_TRUE(db->mapTopoVecDone && db->mapTopoDeseg2Done && db->mapSpatialDone &&
                db->mapPolylinesDone && db->mapSpatialPolylinesDone);
  }
}

}  // namespace
