// The document activation lock around the module's commands, the command
// state of plain, guarded and nested commands, and the document reactor
// (settings read again, the active image let go).
#include "plugin/shell/tests/shelltest.h"

#include "host/app/tests/apptest.h"
#include "host/db/pixels.h"
#include "host/render/imagefile.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imagecommands.h"
#include "plugin/commands/layerstate.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/docreactor.h"
#include "plugin/shell/doclock.h"
#include "plugin/shell/modulestate.h"

using shelltest::ModuleSession;
using shelltest::SupportFolder;

namespace {

// Runs module commands from a script, or calls BeginCommand and EndCommand directly, and checks
// whether the host still lets the user switch documents. The fixture loads the module before it
// adds its event log, so the module's reactor hears each event first. The lock's owner and nesting
// count and the command flags are module variables, and each test expects them to come back to 0
// once the commands have ended. Each begun command, even a refused guarded one, is paired with one
// EndCommand, innermost first. The later tests switch, open and close documents to see what the
// document reactor does.
struct LockFixture {
  explicit LockFixture(const std::string &name, const std::string &script = "")
      : support(name), s(script, support) {
    s.session.documents().newDocument();
    s.load();
    s.session.documents().addReactor(&events);
    s.session.addEditorReactor(&events);
  }
  ~LockFixture() {
    // Taken out by hand because the log is declared last and so is destroyed before the session,
    // which would otherwise hold a pointer to a dead reactor.
    s.session.documents().removeReactor(&events);
    s.session.removeEditorReactor(&events);
  }
  bool enabled() { return s.session.documents().isDocumentActivationEnabled(); }
  SupportFolder support;
  ModuleSession s;
  apptest::EventLog events;
};

// Keeps, in their order, the entries that begin with "activation" or "command"; rfind with
// position 0 matches only at the start of the text. Other events would make the exact comparisons
// depend on unrelated traffic.
std::vector<std::string> activationEvents(const std::vector<std::string> &all) {
  std::vector<std::string> out;
  for (const std::string &e : all)
    if (e.rfind("activation", 0) == 0 || e.rfind("command", 0) == 0) out.push_back(e);
  return out;
}

} // namespace

TEST(DocLock, PlainCommandDisablesSwitchingWhileItRuns) {
  LockFixture f("plain", "TESTPLOT\n");
  ASSERT_EQ(f.s.session.runScript(), host::RTNORM);
  EXPECT_EQ(activationEvents(f.events.events),
            // The module's reactor, added first, ends the command before the log hears of it.
            (std::vector<std::string>{"commandWillStart TESTPLOT", "activation off", "activation on",
                                      "commandEnded TESTPLOT"}));
  // Nothing of the lock may outlive the command: a leftover owner or count would make the next
  // command start at the wrong level.
  EXPECT_TRUE(f.enabled());
  EXPECT_EQ(CommandRunning, 0);
  EXPECT_EQ(DocActivationOwner, 0);
  EXPECT_EQ(DocActivationNesting, 0);
}

TEST(DocLock, PlainCommandEnablesWhatAnotherPartyDisabled) {
  LockFixture f("plainother", "TESTPLOT\n");
  f.s.session.documents().disableDocumentActivation();
  // Drops the entry made by the disabling above, so that the log starts with the command.
  f.events.events.clear();
  ASSERT_EQ(f.s.session.runScript(), host::RTNORM);
  // The first "activation on" is the plain command lifting the other party's lock before it takes
  // its own. At the end it releases its own, so switching is left enabled and the other lock is
  // gone.
  EXPECT_EQ(activationEvents(f.events.events),
            (std::vector<std::string>{"commandWillStart TESTPLOT", "activation on", "activation off",
                                      "activation on", "commandEnded TESTPLOT"}));
}

TEST(DocLock, GuardedCommandLeavesAnotherPartysLockInPlace) {
  LockFixture f("guardedother", "GSCAN\n");
  f.s.session.documents().disableDocumentActivation();
  ASSERT_EQ(f.s.session.runScript(), host::RTNORM);
  // In contrast to the plain command, the guarded one neither lifts the lock it found nor releases
  // it at the end, and its own owner and count stay 0.
  EXPECT_FALSE(f.enabled());
  EXPECT_EQ(GuardedCommandActive, 0);
  EXPECT_EQ(DocActivationOwner, 0);
  EXPECT_EQ(DocActivationNesting, 0);
}

TEST(DocLock, SnapInsideAPlainCommandTakesASecondLevel) {
  LockFixture f("nested");
  EXPECT_EQ(BeginCommand(), 1);
  EXPECT_FALSE(f.enabled());
  // A guarded command may start inside a plain one; it adds a level to the lock already held
  // instead of taking a new one.
  EXPECT_EQ(BeginGuardedCommand(), 1);
  EXPECT_EQ(DocActivationNesting, 2);
  // Ends the inner level only: the count goes from 2 to 1, and switching stays disabled until the
  // second call brings it to 0.
  EndCommand(); // the snap ends
  EXPECT_FALSE(f.enabled());
  EXPECT_EQ(DocActivationNesting, 1);
  EXPECT_EQ(CommandRunning, 1);
  EndCommand(); // the plain command ends
  EXPECT_TRUE(f.enabled());
  EXPECT_EQ(CommandRunning, 0);
}

TEST(DocLock, GuardedCommandInsideAGuardedOneIsRefused) {
  LockFixture f("guardednested");
  EXPECT_EQ(BeginGuardedCommand(), 1);
  EXPECT_EQ(BeginGuardedCommand(), 0);
  EXPECT_NE(f.s.out.find("  Raster snaps cannot be nested.\n>>"), std::string::npos) << f.s.out;
  // Remembers that one end is still to come for the refused command. Without this mark, that end
  // would be taken for the outer command's and would release its lock too early.
  EXPECT_EQ(GuardedCommandRefused, 1);
  EndCommand(); // the refused one ends: the outer one keeps its state and lock
  EXPECT_EQ(GuardedCommandActive, 1);
  EXPECT_EQ(GuardedCommandRefused, 0);
  EXPECT_FALSE(f.enabled());
  EndCommand();
  EXPECT_EQ(GuardedCommandActive, 0);
  EXPECT_TRUE(f.enabled());
}

TEST(DocLock, ForeignCommandEndingOutsideModuleCommandsChangesNothing) {
  LockFixture f("foreign");
  f.s.session.documents().disableDocumentActivation();
  // No module command has begun, so this end must not enable what another party disabled.
  EndCommand();
  EXPECT_FALSE(f.enabled());
  EXPECT_EQ(DocActivationOwner, 0);
}

TEST(DocLock, UnlockAfterSomeoneElseEnabledOnlyForgets) {
  LockFixture f("reenabled");
  LockDocActivation();
  LockDocActivation();
  f.s.session.documents().enableDocumentActivation();
  // Two levels were taken, but switching is already enabled again, so a single unlock drops both:
  // the count goes from 2 straight to 0, and activation is left as found.
  EXPECT_EQ(UnlockDocActivation(), 1);
  EXPECT_EQ(DocActivationNesting, 0);
  EXPECT_EQ(DocActivationOwner, 0);
  EXPECT_TRUE(f.enabled());
}

// Built without the fixture, so there is no host session to lock. The calls answer 0, and the
// count must not rise, or a later session would start with a level nobody releases.
TEST(DocLock, NoSessionNoLock) {
  EXPECT_EQ(LockDocActivation(), 0);
  EXPECT_EQ(UnlockDocActivation(), 0);
  EXPECT_EQ(ResetDocActivation(), 0);
  EXPECT_EQ(DocActivationNesting, 0);
}

TEST(DocReactor, SwitchingDocumentsReadsTheSettingsAgain) {
  LockFixture f("switch");
  ASSERT_NE(DocReactor(), nullptr);
  host::Document &first = *f.s.session.documents().curDocument();
  f.s.session.documents().newDocument();
  const int units = RasterSettings.units;
  // Puts in the other of the two values, 1 or 2, after the second drawing has become current. Only
  // reading the settings again during the switch can bring the old value back.
  RasterSettings.units = units == 1 ? 2 : 1;
  ASSERT_TRUE(f.s.session.documents().setCurDocument(first));
  EXPECT_EQ(RasterSettings.units, units);
}

TEST(DocReactor, NoSwitchWhileAModuleCommandRuns) {
  LockFixture f("noswitch");
  host::Document &first = *f.s.session.documents().curDocument();
  f.s.session.documents().newDocument();
  BeginCommand();
  // The lock taken by BeginCommand makes the host refuse the switch; the same call succeeds once
  // EndCommand has released it.
  EXPECT_FALSE(f.s.session.documents().setCurDocument(first));
  EndCommand();
  EXPECT_TRUE(f.s.session.documents().setCurDocument(first));
}

TEST(DocReactor, ReactorGoesAtQuitAndUnload) {
  LockFixture f("quit");
  EXPECT_NE(DocReactor(), nullptr);
  // Sends the quit message straight to the entry point, without closing the session, so the
  // reactor's removal can be seen on its own.
  acrxEntryPoint(host::kPreQuitMsg, nullptr);
  EXPECT_EQ(DocReactor(), nullptr);
  RemoveDocReactor(); // nothing installed: nothing happens
  EXPECT_EQ(DocReactor(), nullptr);
}

namespace {

// Attaches a small bitonal TIFF to the current drawing and activates it.
bool activateImage(const std::filesystem::path &dir) {
  host::PixelBuffer picture;
  if (picture.create(host::PixelModel::Bitonal, 64, 48) != host::PixelStatus::Ok) return false;
  picture.setResolution(100, 100, host::ResolutionUnit::Inch);
  host::ImageWriteOptions options;
  options.kind = host::ImageFileKind::Tiff;
  options.tiffCompression = 4;
  std::string error;
  const std::string path = (dir / "scan.tif").string();
  if (!host::writeImageFile(picture, path, options, &error)) return false;
  const double origin[2] = {0, 0};
  host::ObjectId id;
  // Both calls answer 0 on failure. The order matters: activation uses the id that attaching has
  // just filled in, and && skips it when attaching failed.
  return AttachImage(path, 0, &id, origin, "", 7) != 0 && ActivateAttachedImage(0, id, 1) != 0;
}

} // namespace

TEST(DocReactor, SwitchingAwayDeactivatesTheImage) {
  LockFixture f("deactivate");
  host::Document &first = *f.s.session.documents().curDocument();
  ASSERT_TRUE(activateImage(f.support.dir));
  ASSERT_EQ(IsImageActive(), 1);
  // Opening a drawing makes it current, so this alone is the switch away. Going back to the first
  // drawing doesn't activate the image again.
  f.s.session.documents().newDocument();
  EXPECT_EQ(IsImageActive(), 0);
  ASSERT_TRUE(f.s.session.documents().setCurDocument(first));
  EXPECT_EQ(IsImageActive(), 0);
}

TEST(DocReactor, ClosingTheDrawingDeactivatesTheImage) {
  LockFixture f("closeimage");
  host::Document &first = *f.s.session.documents().curDocument();
  // A second drawing has to be open, or closing the first would close the last one and take the
  // command group along. The first is then made current again, because the image is attached to
  // the current drawing.
  f.s.session.documents().newDocument();
  ASSERT_TRUE(f.s.session.documents().setCurDocument(first));
  ASSERT_TRUE(activateImage(f.support.dir));
  ASSERT_EQ(IsImageActive(), 1);
  f.s.session.documents().closeDocument(first);
  EXPECT_EQ(IsImageActive(), 0);
  EXPECT_EQ(f.s.groupSize(), CommandCount); // one drawing is still open
}
