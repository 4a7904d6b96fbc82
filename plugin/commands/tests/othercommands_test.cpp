// The small commands: GOSNAP's keyword lists, GCOORDS scaling the image
// entity through the host's SCALE with the user's prompt-echo setting kept,
// GHELP opening the help file found on the support path, the commands that
// only say they are not available, and the undo the text commands use.
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/app/help.h"
#include "host/app/session.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/othercommands.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/catalog.h"
#include "tests/support/drawings.h"

using namespace edittest;

namespace {

// A page of 60 rows by 80 columns with a single band, which lies inside the window that the undo
// test erases.
BitmapModel picture() {
  BitmapModel m(60, 80);
  testsupport::drawBand(m, 10, 30, 70, 30, 3);
  return m;
}

// Runs Body as the command TBODY, which the session's script has to name. The bodies tested here
// answer 0 or 1, so a result of -1 means the script never reached the command.
template <int (*Body)()> int runBody(EditSession &e) {
  probe<Body>("TBODY");
  lastResult = -1;
  e.run();
  return lastResult;
}

int shortVariable(const char *name) {
  resbuf v{};
  EXPECT_EQ(acedGetVar(name, &v), host::RTNORM);
  return v.resval.rint;
}

void setShort(const char *name, int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = static_cast<short>(value);
  ASSERT_EQ(acedSetVar(name, &v), host::RTNORM);
}

// Returns a copy of the active image's data, so two states can be compared after the entity is
// closed. On failure it records the failure and returns empty data instead of dereferencing null.
host::ImageData imageData(EditSession &e) {
  host::Database &db = e.s.session.documents().curDocument()->database();
  auto ent = db.open<host::Entity>(GetZevState().GetImageId(), host::OpenMode::ForRead);
  EXPECT_TRUE(ent);
  if (!ent) return {};
  const auto *data = std::get_if<host::ImageData>(&ent->data());
  EXPECT_NE(data, nullptr);
  return data != nullptr ? *data : host::ImageData{};
}

using OtherTest = EditTest;

TEST_F(OtherTest, SnapKeywordListsStoreTheirBits) {
  struct Case {
    const char *name;
    std::string answers;
    int result, mask;
    bool complaint; // text 508 shown
  } cases[] = {
      {"end and intersection", "END,INT\n", 1, 33, false},
      {"long names", "endpoint,nearest,edge\n", 1, 1 | 512 | 2048, false},
      {"off", "END,OFF,INT\n", 1, 0, false},
      {"up to the empty keyword", "NEA,,END\n", 1, 512, false},
      {"trailing comma", "EDG,\n", 1, 2048, false},
      {"nine characters asked again", "INTERSECT\nEND\n", 1, 1, true},
      {"unknown asked again", "END,FOO\nNEA\n", 1, 512, true},
      {"empty keeps the mask", "\n", 0, 7, false},
      {"cancel keeps the mask", "^C\n", 0, 7, false},
      {"unknown then the end cancels", "FOO\n", 0, 7, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // No answer list here produces 7, so finding it afterwards shows the mask was left alone.
    RasterSnapMask = 7;
    EditSession e(picture(), "gosnap", "TBODY\n" + c.answers);
    EXPECT_EQ(runBody<GOSNAP>(e), c.result) << e.s.out;
    EXPECT_EQ(RasterSnapMask, c.mask);
    EXPECT_EQ(e.s.shown(PromptText(508)), c.complaint) << e.s.out;
  }
}

// Both stand at namespace scope so that the BEFORE command's lambda, which captures nothing, can
// reach them. The pointer refers to a local session and is cleared before that session ends.
host::ImageData snapshot;
EditSession *current = nullptr;

TEST_F(OtherTest, CoordsScalesTheImageByTheRatioOfTheDistancesAboutTheBasePoint) {
  // BEFORE records the image once it is attached and before it is scaled. The distances 2 and 10
  // then give the factor 10 / 2 = 5, about the base point 0.2,0.1.
  EditSession e(picture(), "gcoords", "BEFORE\nTBODY\n2\n10\n0.2,0.1\n");
  current = &e;
  acedRegCmds()->addCommand("EDITTEST", "BEFORE", "BEFORE", host::ACRX_CMD_MODAL, [] {
    snapshot = imageData(*current);
    return host::RTNORM;
  });
  probe<GCOORDS>("TBODY");
  // The user's prompt echo setting is off; it stays off.
  setShort("CMDECHO", 0);
  lastResult = -1;
  e.s.session.runScript();
  EXPECT_EQ(lastResult, 1) << e.s.out;
  const host::ImageData before = snapshot, after = imageData(e);
  EXPECT_NEAR(after.u.x, 5 * before.u.x, 1e-9);
  EXPECT_NEAR(after.v.y, 5 * before.v.y, 1e-9);
  // The base point stays where it was: origin = base + 5 (origin - base).
  EXPECT_NEAR(after.origin.x, 0.2 + 5 * (before.origin.x - 0.2), 1e-9);
  EXPECT_NEAR(after.origin.y, 0.1 + 5 * (before.origin.y - 0.1), 1e-9);
  // Checks that the command put back the user's 0 instead of leaving a value of its own.
  EXPECT_EQ(shortVariable("CMDECHO"), 0);
  current = nullptr;
}

TEST_F(OtherTest, CoordsCancelledAtAnyPromptLeavesTheImage) {
  // The cancel falls on the first distance, the second distance and the base point in turn.
  const char *answers[] = {"", "2\n", "2\n10\n"};
  for (const char *a : answers) {
    SCOPED_TRACE(std::string("after: ") + a);
    reset();
    EditSession e(picture(), "gcoords-cancel", std::string("TBODY\n") + a + "^C\n");
    probe<GCOORDS>("TBODY");
    lastResult = -1;
    // The image before the command: read once the script has attached it.
    e.run();
    EXPECT_EQ(lastResult, 0) << e.s.out;
    const host::ImageData after = imageData(e);
    // The pixel step is still 0.01; scaling by 10 / 2 would have made it 0.05.
    EXPECT_NEAR(after.u.x, 0.01, 1e-12);
    EXPECT_NEAR(after.origin.x, 0.0, 1e-12);
  }
}

TEST_F(OtherTest, CommandsNotAvailableSaySo) {
  int (*const bodies[])() = {GQEL, GSCAN, GVSCAN};
  for (auto body : bodies) {
    reset();
    EditSession e(picture(), "notavailable", "TBODY\n");
    // The body is a runtime value here, so it can't be a template argument of probe; the lambda
    // captures it instead.
    acedRegCmds()->addCommand("EDITTEST", "TBODY", "TBODY", host::ACRX_CMD_MODAL, [body] {
      lastResult = body();
      return host::RTNORM;
    });
    lastResult = -1;
    e.run();
    // The answer is 1 although nothing was done.
    EXPECT_EQ(lastResult, 1);
    EXPECT_TRUE(e.s.shown("This command is not available.")) << e.s.out;
  }
}

TEST_F(OtherTest, HelpOpensTheFileFoundOnTheSupportPath) {
  const auto dir = imagetest::scratch("help-support");
  {
    // Without the file on the path the command still answers 1, but it asks the host to open
    // nothing. The block ends this session before the next one starts.
    EditSession e(picture(), "help-missing", "TBODY\n");
    EXPECT_EQ(runBody<GHELP>(e), 1);
    EXPECT_TRUE(e.s.session.help().requests().empty());
  }
  reset();
  std::ofstream(dir / "brelwin.chm") << "help";
  ASSERT_EQ(setenv("KORVANE_SUPPORT_PATH", dir.c_str(), 1), 0);
  EditSession e(picture(), "help-found", "TBODY\n");
  EXPECT_EQ(runBody<GHELP>(e), 1);
  // Removed before the assertion below, which could leave the test early and pass the variable on
  // to later tests.
  unsetenv("KORVANE_SUPPORT_PATH");
  ASSERT_EQ(e.s.session.help().requests().size(), 1u);
  EXPECT_EQ(e.s.session.help().requests()[0].file, (dir / "brelwin.chm").string());
}

TEST_F(OtherTest, RasterUndoTakesBackTheLastEngineChange) {
  const BitmapModel scan = picture();
  const Points p{scan.rows};
  // The erase comes first so that the undo has a change to take back. Both the engine's picture
  // and the drawing's image definition must then match the scan again.
  EditSession e(scan, "rasterundo", "GERASE\n" + p.window(5, 20, 75, 40) + "TBODY\n");
  EXPECT_EQ(runBody<RasterUndo>(e), 1);
  EXPECT_EQ(differences(e.engine(), scan), "");
  EXPECT_EQ(differences(e.definition(), scan), "");
}

} // namespace
