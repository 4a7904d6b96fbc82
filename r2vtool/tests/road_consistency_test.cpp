// The consistency check forced on after every stage of the CAD road, run
// step by step on seeded synthetic drawings: no stage leaves a broken
// invariant behind, and the error log receives no "DBG:" line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncproc.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrr2v.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrsymbol.h"
#include "r2vtool/r2valign.h"
#include "r2vtool/r2vsnap.h"
#include "tests/support/drawgen.h"

namespace {

// Resets the global record pointer in teardown as well as in the test body, so leaving the body
// early cannot carry a pointer into this test's database over to the next test.
class RoadConsistency : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
  void TearDown() override {
    DBG_faulty_record = nullptr;
    WithMemory::TearDown();
  }
};

TEST_F(RoadConsistency, EveryStageLeavesTheDatabaseConsistent) {
  std::vector<G_POINT> axes = {{0, 0}, {0, 0}, {0, 0}, {M_PI / 2, 0}};
  G_PGON rectify{};
  rectify.vertcnt = 4;
  // Borrows the vector's storage: axes must outlive every r2vSnapAngles call and must not be
  // resized, and vertcnt has to match its four entries.
  rectify.vertlst = axes.data();
  for (unsigned seed : {1u, 2u, 3u}) {
    // Promoting alignments and keeping single owners are alternative stages, so each seed runs
    // twice, six passes in all. Each pass draws and vectorizes afresh because the stages alter the
    // database in place.
    for (int promote : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (promote ? ", promoted" : ""));
      testsupport::Drawing d = testsupport::seededDrawing(seed, 800, 1000);
      TPicture* p = testsupport::pictureFromModel(d.page);
      p->rowDPI = p->columnDPI = 300;
      vrRecogParam* param = vrCreateVrRecogParam(VR_CAD);
      ASSERT_NE(param, nullptr);
      param->dpi = 300;
      param->noiseMin = 0;
      param->noiseMax = 4;
      param->recognizeSymbols = 1;
      param->smallMin = param->smallMax = 0;
      param->lineWidthMax = 64;
      Set_coordinate_unit(1);
      vrDatabasePair* pair = vrCadR2vImage(p, param, nullptr);
      ASSERT_NE(pair, nullptr);
      vrDatabase* db = pair->large;
      ASSERT_NE(db->objects, nullptr);
      // Any record named here switches the check on.
      DBG_faulty_record = db->objects;

      // EXPECT rather than ASSERT lets the later stages run after a failure, with the stage's name
      // in the message.
      auto check = [&](const char* stage, int value) {
        EXPECT_EQ(DBG_vr_data_consistent_stage(db, value), 1) << stage;
      };
      check("vectorized", 1);
      vrMergeShortLinks(db);
      check("short links merged", 1);
      // Several stages below take no database argument, so the root and current record are set
      // before the first of them.
      V_Set_root(db->objects);
      V_Set_current_object(db->objects);
      db->flatArcStepDone = 1;
      Mark_right_angle_records();
      check("flat arcs", 1);
      db->symbolsDone = 1;
      Recognize_symbols();
      check("arrowheads", 1);
      if (promote) {
        r2vPromoteAlignments(1);
        check("alignments promoted", 1);
      } else {
        keep_single_owners();
        check("single owners", 1);
      }
      convert_db_to_extended();
      // Set after the conversion but before the check, which therefore sees converted data and
      // flag together.
      db->extendedInteger = 1;
      check("extended", 1);
      r2vSnapAngles(db, 5, 0, 2, 0, &rectify, 0);
      check("angles snapped", 1);
      r2vRefitArcs();
      check("arcs refitted", 1);
      resolve_junctions();
      db->junctionsDone = 1;
      // From here the check is given 351 instead of 1, once junctionsDone is set.
      check("junctions resolved", 351);
      r2vComposeSegments(0);
      check("composed", 351);

      EXPECT_EQ(log().find("DBG:"), std::string::npos) << log();
      // Cleared before the pair is freed, since it points at one of its records.
      DBG_faulty_record = nullptr;
      vrFreeVrDatabasePair(pair);
      vrFreeVrRecogParam(param);
      FreeTPicture(p);
    }
  }
}

}  // namespace
