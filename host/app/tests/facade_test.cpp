// The calls a module makes, over a running session: input into buffers of
// a given size, services, loading by name refused, files, units, progress,
// and a host command run from a module's command.
#include <fstream>

#include "host/app/tests/apptest.h"

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/lisp.h"
#include "host/app/modules.h"
#include "host/ui/progress.h"

using apptest::ScriptedSession;

// The first two prompts each take one word or quoted phrase from the script, so each result
// depends on the answer's length against the size passed in.
TEST(Facade, StringsComeBackOnlyWhenTheyFit) {
  ScriptedSession s("short \"a longer answer\"\n");
  char small[8];
  EXPECT_EQ(acedGetString(0, "Word: ", small, sizeof small), host::RTNORM);
  EXPECT_STREQ(small, "short");
  // The answer has 15 characters and needs 16 bytes with its terminator, but the buffer has 8. The
  // call fails and leaves an empty string, so a module never reads a cut-off answer.
  EXPECT_EQ(acedGetString(1, "Text: ", small, sizeof small), host::RTERROR);
  EXPECT_STREQ(small, "");
  // A size of zero leaves no room even for the terminator, so the call fails whatever the answer
  // is.
  EXPECT_EQ(acedGetString(1, "Text: ", small, 0), host::RTERROR);
  // The end of the answers cancels.
  EXPECT_EQ(acedGetString(1, "More: ", small, sizeof small), host::RTCAN);
}

TEST(Facade, PointsAndNumbersThroughTheEditor) {
  // One script line feeds four prompts: a point, a relative point, a real, and a bad integer
  // followed by a good one.
  ScriptedSession s("3,4 @1,1 2.5 x 7\n");
  ads_point p{}, q{};
  ASSERT_EQ(acedGetPoint(nullptr, "Point: ", p), host::RTNORM);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], 4);
  // The first point is passed as the base for the relative answer: 3,4 plus @1,1 gives 4,5.
  ASSERT_EQ(acedGetPoint(p, "Next: ", q), host::RTNORM);
  EXPECT_EQ(q[0], 4);
  EXPECT_EQ(q[1], 5);
  double r = 0;
  ASSERT_EQ(acedGetReal("Real: ", &r), host::RTNORM);
  EXPECT_EQ(r, 2.5);
  int n = 0;
  // "x" is not an integer: asked again, 7 taken.
  ASSERT_EQ(acedGetInt("Int: ", &n), host::RTNORM);
  EXPECT_EQ(n, 7);
}

TEST(Facade, ServicesAndModulesByName) {
  ScriptedSession s("");
  // This query answers 0 or 1, while registering and unregistering answer with result codes. A
  // second registration of the same name is refused and leaves the first in place.
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 0);
  EXPECT_EQ(acrxRegisterService("SAVER"), host::RTNORM);
  EXPECT_EQ(acrxRegisterService("SAVER"), host::RTERROR);
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 1);
  EXPECT_EQ(acrxUnregisterService("SAVER"), host::RTNORM);
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 0);
  // A module named by text is never loaded.
  EXPECT_EQ(acrxLoadModule("/tmp/anything.so", 1), host::RTERROR);
  EXPECT_NE(s.out.find("modules load only from the command line"), std::string::npos);
  EXPECT_TRUE(s.session.modules().modules().empty());
}

TEST(Facade, FindFileUnitsAndProgress) {
  ScriptedSession s("");
  char path[4096];
  ASSERT_EQ(acedFindFile("brel.dcl", path, sizeof path), host::RTNORM);
  // The comparison asks whether both paths lead to the same file, so the spelling of the returned
  // path doesn't matter.
  EXPECT_TRUE(std::filesystem::equivalent(path, std::filesystem::path(KORVANE_SOURCE_DIR) / "data" / "brel.dcl"));
  char tiny[4];
  // Four bytes can't hold even the bare file name, so the call fails although the file exists.
  EXPECT_EQ(acedFindFile("brel.dcl", tiny, sizeof tiny), host::RTERROR);
  EXPECT_EQ(acedFindFile("no-such-file.txt", path, sizeof path), host::RTERROR);
  double mm = 0;
  ASSERT_EQ(acutCvUnit(2, "Inch", "Millimeter", &mm), host::RTNORM);
  // 2 inches times 25.4 gives 50.8.
  EXPECT_DOUBLE_EQ(mm, 50.8);
  acedSetStatusBarProgressMeter("Converting", 0, 200);
  acedSetStatusBarProgressMeterPos(100);
  acedRestoreStatusBar();
  // Each of the three calls leaves one event, in call order. Position 100 in the range 0 to 200 is
  // reported as 50 percent.
  const auto &events = s.session.progress().events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].label, "Converting");
  EXPECT_EQ(events[1].percent, 50);
  EXPECT_EQ(events[2].kind, host::ProgressEvent::Kind::Restore);
}

TEST(Facade, HelpTopicsOfCommands) {
  ScriptedSession s("");
  // The command must exist before help can be set for it: the same call for NOSUCH fails below.
  // The C: prefix isn't part of the registered name.
  ASSERT_TRUE(s.session.commands().addCommand("T_", "GHELP", "GHELP", host::ACRX_CMD_MODAL, [] { return host::RTNORM; }));
  EXPECT_EQ(acedSetFunHelp("C:GHELP", "brelwin.chm", "GHELP", 257), host::RTNORM);
  EXPECT_EQ(acedSetFunHelp("C:NOSUCH", "brelwin.chm", "NOSUCH", 257), host::RTERROR);
  EXPECT_EQ(s.session.commands().lookup("GHELP")->helpTopic, "GHELP");
}

TEST(Facade, AModuleCommandRunsAHostCommand) {
  ScriptedSession s("ERASEALL\n");
  ASSERT_TRUE(s.session.commands().addCommand("T_", "ERASEALL", "ERASEALL", host::ACRX_CMD_MODAL, [] {
    // The count passed is 3, so the closing nullptr isn't one of the tokens.
    const char *tokens[] = {"_CIRCLE", "0,0", "2", nullptr};
    if (acedCommandS(tokens, 3) != host::RTNORM) return host::RTERROR;
    // The empty last token is the Enter that ends ERASE's selection.
    const char *erase[] = {"_.ERASE", "ALL", ""};
    return acedCommandS(erase, 3);
  }));
  // Registering a command adds no undo step, so the single step counted after the run comes from
  // ERASEALL and the two commands inside it.
  EXPECT_EQ(s.db().undoSteps(), 0u);
  EXPECT_EQ(s.run(), host::RTNORM);
  EXPECT_TRUE(apptest::modelSpace(s.db()).empty());
  EXPECT_EQ(s.db().undoSteps(), 1u); // one command, one step
}
