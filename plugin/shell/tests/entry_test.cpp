// The module's life cycle through a host session: the group registered at
// the first drawing only, kept while a drawing stays open, removed with the
// last one and registered again after; the version read at the first load;
// registration that fails midway leaves nothing behind; disabled and
// pending commands; the function-code dispatch.
#include "plugin/shell/tests/shelltest.h"

#include <fstream>

#include "host/app/lisp.h"
#include "host/db/database.h"
#include "host/db/imagedef.h"
#include "host/ui/progress.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/docreactor.h"
#include "plugin/shell/savewatch.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/modulestate.h"

using shelltest::ModuleSession;
using shelltest::SupportFolder;

namespace {

// Loads the module into a host session, opens and closes drawings, and checks the command group,
// the printed text and the module's variables. Commands are registered at load when a drawing is
// already open, and otherwise when the next one opens; CommandsRegistered stays 0 after a failed
// attempt, so a later drawing tries again. The group is shared by name, and some tests put a
// foreign command into it to force a collision. Tests that need other catalogue texts change a
// copy and build the support folder from it before the session starts, because the module reads
// them from there.
constexpr const char *Loaded = "Rasedit Loaded - MDE aware.\n";
constexpr const char *Unloaded = "Rasedit Unloaded.\n";

} // namespace

TEST(Entry, FirstDrawingRegistersTheWholeGroupWithHelpTopics) {
  SupportFolder support("first");
  ModuleSession s("", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  EXPECT_EQ(s.count(Loaded), 1u) << s.out;
  EXPECT_EQ(CommandsRegistered, 1);
  EXPECT_EQ(s.groupSize(), CommandCount);
  EXPECT_EQ(AcadMajorVersion, 15); // the host answers "15.0"
  const host::Command *trace = s.session.commands().lookup("GTRACE");
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->globalName, "GTRACE");
  EXPECT_EQ(trace->helpFile, "brelwin.chm");
  EXPECT_EQ(trace->helpTopic, "GTRACE");
  // Flags as the table gives them: a snap is transparent, GRASTER takes the pick set.
  EXPECT_EQ(s.session.commands().lookupGlobal("RMID")->flags, host::ACRX_CMD_TRANSPARENT);
  EXPECT_EQ(s.session.commands().lookupGlobal("GRASTER")->flags, host::ACRX_CMD_USEPICKSET);
  const host::Command *plot = s.session.commands().lookupGlobal("TESTPLOT");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->localName, "TESTPLOT");
  EXPECT_EQ(plot->helpTopic, "TESTPLOT");
}

TEST(Entry, SecondDrawingNeitherRegistersNorSaysLoaded) {
  SupportFolder support("second");
  ModuleSession s("", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  // The group is already registered, so this drawing must leave both the commands and the message
  // count alone.
  s.session.documents().newDocument();
  EXPECT_EQ(s.count(Loaded), 1u) << s.out;
  EXPECT_EQ(s.groupSize(), CommandCount);
}

TEST(Entry, GroupLivesUntilTheLastDrawingClosesAndComesBackWithTheNext) {
  SupportFolder support("closing");
  ModuleSession s("", support);
  host::DocumentManager &docs = s.session.documents();
  host::Document &first = docs.newDocument();
  ASSERT_NE(s.load(), nullptr);
  host::Document &second = docs.newDocument();
  docs.closeDocument(first);
  // The unload text is printed when a drawing closes even though another is still open; the group
  // and the flag change only with the last one.
  EXPECT_EQ(s.count(Unloaded), 1u);
  EXPECT_EQ(s.groupSize(), CommandCount);
  EXPECT_EQ(CommandsRegistered, 1);
  docs.closeDocument(second);
  EXPECT_EQ(s.count(Unloaded), 2u);
  EXPECT_EQ(s.groupSize(), 0);
  EXPECT_EQ(CommandsRegistered, 0);
  // The module is still loaded, so opening a drawing is enough to register everything again and
  // print the loaded text a second time.
  docs.newDocument();
  EXPECT_EQ(s.groupSize(), CommandCount);
  EXPECT_EQ(s.count(Loaded), 2u) << s.out;
}

TEST(Entry, LoadedWithTwoDrawingsOpenStillRegisters) {
  SupportFolder support("twoopen");
  ModuleSession s("", support);
  s.session.documents().newDocument();
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  EXPECT_EQ(s.groupSize(), CommandCount);
  // Two drawings were open at load, but registration, and its message, happens once for the
  // module, not once per drawing.
  EXPECT_EQ(s.count(Loaded), 1u);
}

TEST(Entry, UnreadableVersionKeepsDialogBoxesOff) {
  shelltest::Texts main = shelltest::mainTexts();
  // Text 332 names the system variable from which the version is read. With an unknown name the
  // read fails and the major version stays 0, but the commands are registered all the same.
  main[332] = "NOSUCHVARIABLE";
  SupportFolder support("noversion", true, true, main);
  ModuleSession s("", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  EXPECT_EQ(AcadMajorVersion, 0);
  EXPECT_EQ(s.groupSize(), CommandCount);
}

TEST(Entry, RegistrationFailingMidwayLeavesNothingAndTheNextAttemptSucceeds) {
  SupportFolder support("midway");
  ModuleSession s("", support);
  host::CommandStack &stack = s.session.commands();
  // Another party's command of the same group and name as row 36.
  ASSERT_TRUE(stack.addCommand("VYR_", "GCIRCLE", "GCIRCLE", host::ACRX_CMD_MODAL, [] { return host::RTNORM; }));
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  EXPECT_EQ(CommandsRegistered, 0);
  // The rows before the collision are taken back one by one. Removing the whole group would be
  // shorter but would also remove the other party's command, which has to survive.
  EXPECT_EQ(s.groupSize(), 1); // only the other party's command
  EXPECT_EQ(stack.lookupGlobal("GTRACE"), nullptr);
  // With the collision gone, the next drawing is enough for a full registration, because the
  // failed attempt left the flag at 0.
  ASSERT_TRUE(stack.removeCommand("VYR_", "GCIRCLE"));
  s.session.documents().newDocument();
  EXPECT_EQ(CommandsRegistered, 1);
  EXPECT_EQ(s.groupSize(), CommandCount);
}

TEST(Entry, RegisterCommandsAnswersWhetherEveryRowWent) {
  SupportFolder support("direct");
  ModuleSession s("", support);
  ASSERT_NE(s.load(), nullptr); // no drawing: nothing registered yet
  EXPECT_EQ(s.groupSize(), 0);
  // Takes the name of the table's last row, so the collision comes after the other rows have gone
  // in and the longest possible undo is tested.
  ASSERT_TRUE(s.session.commands().addCommand("VYR_", "GPDFSAVE", "X", 0, [] { return host::RTNORM; }));
  EXPECT_EQ(RegisterCommands(CommandTable, CommandCount), 0);
  EXPECT_EQ(s.groupSize(), 1);
  // Clears the foreign command as well; the second call then starts from an empty group and
  // answers 1.
  s.session.commands().removeGroup("VYR_");
  EXPECT_EQ(RegisterCommands(CommandTable, CommandCount), 1);
  EXPECT_EQ(s.groupSize(), CommandCount);
}

TEST(Entry, DisabledCommandsPrintTheDisabledText) {
  SupportFolder support("disabled");
  ModuleSession s("GLINE\nTESTPLOT\nGLINE\n", support);
  ASSERT_NE(s.load(), nullptr);
  // The state is set before any drawing is open, and so before the commands are registered; it
  // must still hold when they run.
  EXPECT_EQ(SetCommandState("C:GLINE", 2), 1);
  EXPECT_EQ(SetCommandState("c:gline", 2), 0); // whole names, case kept
  EXPECT_EQ(SetCommandState("C:NOSUCH", 2), 0);
  s.session.documents().newDocument();
  ASSERT_EQ(s.session.runScript(), host::RTNORM) << s.out;
  // GLINE is entered twice around TESTPLOT, so the text is expected twice, and the command between
  // them must run as usual.
  EXPECT_EQ(s.count("This command is disabled.\n"), 2u) << s.out;
  EXPECT_EQ(s.count("Test plot done.\n"), 1u) << s.out;
  // A disabled command stays listed under both names.
  EXPECT_NE(s.session.commands().lookup("_GLINE"), nullptr);
}

TEST(Entry, InvokeFunctionRunsOnlyTheRowsCodes) {
  SupportFolder support("invoke");
  ModuleSession s("(plot18)\n(beyond89)\n", support);
  s.session.documents().newDocument();
  host::Module *m = s.load();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(s.session.functions().defun("plot18", 18, m), host::RTNORM);
  // 18 is the code of a row and runs the test plot. 89 belongs to none, so the call prints no
  // second plot text, and the script still ends normally.
  ASSERT_EQ(s.session.functions().defun("beyond89", 89, m), host::RTNORM);
  ASSERT_EQ(s.session.runScript(), host::RTNORM) << s.out;
  EXPECT_EQ(s.count("Test plot done.\n"), 1u) << s.out;
  // No function running: the code is -1.
  const std::string before = s.out;
  // Called outside any function, it must find nothing to run and print nothing.
  InvokeFunction();
  EXPECT_EQ(s.out, before);
}

TEST(Entry, RowsWithoutTheirCatalogueTextRegisterUnderTheirGlobalNames) {
  // Works on a copy of the default texts, so the gaps made here don't reach other tests.
  shelltest::Texts main = shelltest::mainTexts();
  main.erase(353);     // GTRACE: out of the catalogue
  main[355] = "";      // GPASTE: empty
  main[356] = "SAVE";  // GSAVE: no command name
  main.erase(1213);    // GPDFSAVE: the last row, beyond the catalogue's end
  SupportFolder support("sparse", true, true, main);
  ModuleSession s("GTRACE\n", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  EXPECT_EQ(s.groupSize(), CommandCount);
  // Whether the text is absent, empty or unusable as a command name, the global name stands in for
  // both the local name and the help topic.
  for (const char *name : {"GTRACE", "GPASTE", "GSAVE", "GPDFSAVE", "TESTPLOT"}) {
    const host::Command *c = s.session.commands().lookupGlobal(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->localName, name);
    EXPECT_EQ(c->helpTopic, name);
  }
  // The row can still be found by its "C:" name although its catalogue text is gone.
  EXPECT_EQ(SetCommandState("C:GTRACE", 2), 1);
}

TEST(Entry, RefusedRegistrationsAreReportedAndStartUpGoesOn) {
  SupportFolder support("nopacket");
  ModuleSession s("", support);
  // No application packet: both registrations are refused.
  EXPECT_EQ(acrxEntryPoint(host::kInitAppMsg, nullptr), 0);
  EXPECT_NE(s.out.find("Error can't register app as MDI\nError can't register app as SDI\n"), std::string::npos)
      << s.out;
  EXPECT_EQ(PromptFileError, 0);
  EXPECT_EQ(DocReactor(), nullptr); // installed only for a multi-document module
}

TEST(Entry, UnloadTakesTheReactorsAndTheService) {
  SupportFolder support("unload");
  ModuleSession s("", support);
  s.session.documents().newDocument();
  host::Module *m = s.load();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(DocReactor(), nullptr);
  EXPECT_EQ(SaveWatchInstalled(), 1);
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 1);
  // What the load installed has to go with the module; a reactor or service left behind would have
  // the host call code that is no longer there.
  EXPECT_TRUE(s.session.modules().unload(*m));
  EXPECT_EQ(DocReactor(), nullptr);
  EXPECT_EQ(SaveWatchInstalled(), 0);
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 0);
}

TEST(Entry, ProgressGoesToTheStatusBar) {
  SupportFolder support("progress");
  ModuleSession s("", support);
  ASSERT_NE(s.load(), nullptr);
  // The meter is started through the host and moved through the module, so the recorded event
  // shows that both use the same status bar.
  s.session.progress().start("Converting", 0, 100);
  SetProgressMeterPos(40);
  ASSERT_FALSE(s.session.progress().events().empty());
  EXPECT_EQ(s.session.progress().events().back().value, 40);
}

TEST(Entry, DrawingLoadSetsDraftImageQuality) {
  SupportFolder support("quality");
  ModuleSession s("", support);
  // The drawing is open before the load, so the load itself has to set the quality of a drawing it
  // finds.
  host::Document &doc = s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  host::ObjectId id;
  ASSERT_EQ(doc.database().rasterVariables(&id, false), host::Es::Ok);
  auto vars = doc.database().open<host::RasterVariables>(id, host::OpenMode::ForRead);
  ASSERT_TRUE(vars);
  EXPECT_EQ(vars->quality, 0);
}

TEST(Entry, SystemVariableHelpers) {
  SupportFolder support("sysvars");
  ModuleSession s("", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = 37;
  ASSERT_EQ(acedSetVar("OSMODE", &v), host::RTNORM);
  EXPECT_EQ(GetOsnapMode(), 37);
  v.resval.rint = 1;
  ASSERT_EQ(acedSetVar("CMDECHO", &v), host::RTNORM);
  // Sets the new value and returns the old one: passing 0 gives back the 1 set above, and passing
  // 1 gives back that 0. A caller can therefore restore the variable with the value it got.
  EXPECT_EQ(SwapPromptSysVar(0), 1);
  EXPECT_EQ(SwapPromptSysVar(1), 0);
}

TEST(Entry, GsaveWrapperMarksTheSaveThroughTheImage) {
  // The body saves through the image only when the wrapper set the flag:
  // with no image to choose the chooser says so (texts 883, 1102), and the
  // body clears the flag after that failed save.
  shelltest::Texts texts = shelltest::mainTexts();
  // Short markers replace the two texts so that the output can be searched for them; either one
  // shows that the chooser was reached.
  texts[883] = "#883";
  texts[1102] = "#1102";
  SupportFolder support("gsave", true, true, texts);
  ModuleSession s("GSAVE\n", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  // Cleared first, so that a value left by an earlier test can't stand in for the one the wrapper
  // sets.
  ImageSaveFlag = 0;
  ASSERT_EQ(s.session.runScript(), host::RTNORM);
  EXPECT_TRUE(s.out.find("#883") != std::string::npos || s.out.find("#1102") != std::string::npos) << s.out;
  EXPECT_EQ(ImageSaveFlag, 0);
}
