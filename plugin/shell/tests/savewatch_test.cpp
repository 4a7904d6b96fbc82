// The save tracker in scripted sessions: the format line once per save and
// where it falls among the save's notifications, automatic saves, the
// "SAVER" entry only while a drawing is written (failed saves included),
// "lastsave", QUIT with and without dialog boxes, the command state ended
// by every command end, and the class and service at load and unload.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/app/lisp.h"
#include "host/app/services.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/modulestate.h"
#include "plugin/shell/saver.h"
#include "plugin/shell/savewatch.h"
#include "plugin/shell/tests/shellsession.h"

using shelltest::PluginSession;

namespace {

// Added after the module's tracker, so it hears each event after it: what it
// records is the state the tracker left.
struct Recorder : host::EditorReactor {
  // Holds a reference to the session and unregisters through it, so declare a Recorder after its
  // PluginSession: locals are destroyed in reverse order, and the session is then still alive when
  // the reactor is removed.
  explicit Recorder(PluginSession &session) : s(session) { s.session.addEditorReactor(this); }
  ~Recorder() override { s.session.removeEditorReactor(this); }
  // Adds the state at the moment of the event to its name, in a fixed order: "beginSave entry
  // told". The transcript is searched from its start, so once the format line has been printed,
  // every later event carries " told" as well.
  void note(const std::string &what) {
    events.push_back(what + (HasSaverEntry() ? " entry" : "") +
                     (s.session.transcript().find(formatLine) != std::string::npos ? " told" : ""));
  }
  void beginSave(host::Database &, const std::string &) override { note("beginSave"); }
  void saveComplete(host::Database &, const std::string &) override { note("saveComplete"); }
  void abortSave(host::Database &) override { note("abortSave"); }
  void commandWillStart(const std::string &name) override { note("start " + name); }
  void commandEnded(const std::string &name) override { note("ended " + name); }
  void commandCancelled(const std::string &name) override { note("cancelled " + name); }
  void commandFailed(const std::string &name) override { note("failed " + name); }
  PluginSession &s;
  // Looked up when the Recorder is built, which needs the prompt catalogue; the PluginSession has
  // loaded the module by then.
  std::string formatLine = PromptText(SaveFormatText(host::kSaveFormatR15Dxf));
  std::vector<std::string> events;
};

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ASSERT_EQ returns from this helper alone: when the variable cannot be set, the test is marked
// failed but its caller runs on.
void setShort(const char *name, int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = static_cast<short>(value);
  ASSERT_EQ(acedSetVar(name, &v), host::RTNORM);
}

// Gives a reference to the record in force, the current layer's own or the shared one when no
// layer is current, so writes through it take effect there.
RastLayerState &settings() { return RastLayerTable.current != nullptr ? *RastLayerTable.current : RasterSettings; }

// Sets the option for one scope. The destructor asks settings() again, so the current layer must
// stay the same in between, or the old value goes back into a different record.
struct KeepImages {
  explicit KeepImages(int keep) : old(settings().keepImagesOnSave) { settings().keepImagesOnSave = keep; }
  ~KeepImages() { settings().keepImagesOnSave = old; }
  int old;
};

} // namespace

TEST(SaveWatch, SaveCommandsTellTheFormatOnceAfterTheDrawingIsWritten) {
  // Made once for both rounds, so SAVE writes over the plan.dxf that SAVEAS left.
  const auto dir = shelltest::scratch("savecommands");
  const std::string file = (dir / "plan.dxf").string();
  for (const char *command : {"SAVEAS", "SAVE"}) {
    PluginSession s(std::string(command) + " " + file + "\nQSAVE\n");
    const std::string line = PromptText(1026);
    // With images kept no format line is printed at all, so the option is switched off here.
    KeepImages keep(0);
    Recorder r(s);
    ASSERT_EQ(s.session.runScript(), host::RTNORM) << s.out;
    // In the first save "saveComplete" is still without " told" and the command's end has it, so
    // the line falls between the two. The QSAVE events all say " told" because of that earlier
    // line; the count below is what proves the second one.
    EXPECT_EQ(r.events, (std::vector<std::string>{
                            "start " + std::string(command), "beginSave entry", "saveComplete",
                            "ended " + std::string(command) + " told", "start QSAVE told", "beginSave entry told",
                            "saveComplete told", "ended QSAVE told"}))
        << command;
    EXPECT_EQ(count(s.out, line), 2u) << s.out;
    EXPECT_FALSE(s.session.documents().curDocument()->isModified());
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

TEST(SaveWatch, OtherSavesTellTheFormatBeforeTheDrawingIsWrittenAndAutomaticSavesNothing) {
  const auto dir = shelltest::scratch("othersaves");
  PluginSession s("");
  KeepImages keep(0);
  Recorder r(s);
  host::Document &doc = *s.session.documents().curDocument();
  std::string error;
  // Saved through the document list, not by a command, so no command events are recorded. A name
  // ending in .sv$ and one without an extension both have to stay silent.
  ASSERT_TRUE(s.session.documents().saveDocument(doc, (dir / "auto.sv$").string(), &error)) << error;
  ASSERT_TRUE(s.session.documents().saveDocument(doc, (dir / "noext").string(), &error)) << error;
  // The entry is still put in for these saves; just the format line is left out.
  EXPECT_EQ(r.events, (std::vector<std::string>{"beginSave entry", "saveComplete", "beginSave entry",
                                                "saveComplete"}));
  ASSERT_TRUE(s.session.documents().saveDocument(doc, (dir / "plan.dxf").string(), &error)) << error;
  EXPECT_EQ(r.events.back(), "saveComplete told");
  // The tracker hears beginSave before the recorder does, so " told" here means the line was out
  // before any drawing data was written.
  EXPECT_EQ(r.events[r.events.size() - 2], "beginSave entry told");
  EXPECT_EQ(count(s.out, PromptText(1026)), 1u) << s.out;
}

TEST(SaveWatch, KeptImagesMeanNoFormatLine) {
  const auto dir = shelltest::scratch("keep");
  // Covers both ways of saving: the command in the script, then a direct save below.
  PluginSession s("SAVEAS " + (dir / "plan.dxf").string() + "\n");
  KeepImages keep(1);
  ASSERT_EQ(s.session.runScript(), host::RTNORM);
  std::string error;
  ASSERT_TRUE(s.session.documents().saveDocument(*s.session.documents().curDocument(),
                                                 (dir / "other.dxf").string(), &error));
  EXPECT_EQ(s.out.find(PromptText(1026)), std::string::npos) << s.out;
}

TEST(SaveWatch, AFailedSaveLeavesNoEntryInTheDrawing) {
  const auto dir = shelltest::scratch("failed");
  // The folder "missing" is not created, so the file cannot be opened for writing.
  PluginSession s("SAVEAS " + (dir / "missing" / "plan.dxf").string() + "\n");
  Recorder r(s);
  host::Database &db = s.session.documents().curDocument()->database();
  s.session.runScript();
  ASSERT_FALSE(r.events.empty());
  // An exact match: with the entry still present the event would read "abortSave entry". The
  // tracker has thus removed it before the recorder hears of the failure.
  EXPECT_NE(std::find(r.events.begin(), r.events.end(), "abortSave"), r.events.end());
  EXPECT_NE(std::find(r.events.begin(), r.events.end(), "beginSave entry"), r.events.end());
  EXPECT_EQ(HasSaverEntry(), 0);
  // Reads the drawing's dictionary itself, so the result does not rest on HasSaverEntry() alone.
  auto nod = db.open<host::Dictionary>(db.namedObjectsDictionaryId(), host::OpenMode::ForRead);
  ASSERT_TRUE(nod);
  for (const auto &[key, id] : nod->entries()) EXPECT_NE(key, "SAVER");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SaveWatch, LastSaveIsZeroBeforeASaveThenTheWrittenVersion) {
  const auto dir = shelltest::scratch("lastsave");
  PluginSession s("(lastsave)\nSAVEAS " + (dir / "plan.dxf").string() + "\n(lastsave)\n");
  ASSERT_EQ(s.session.runScript(), host::RTNORM) << s.out;
  const std::size_t zero = s.out.find("\n0\n");
  ASSERT_NE(zero, std::string::npos) << s.out;
  // The search starts at the zero found above, so the version must come after it in the output.
  EXPECT_NE(s.out.find("\n23\n", zero), std::string::npos) << s.out;
}

TEST(SaveWatch, LastSaveAnswersNilForLargeVersionsAndNothingWithoutATracker) {
  PluginSession s("");
  ASSERT_NE(SaveWatchTracker(), nullptr);
  // 32767 is the first value answered with nil; 32766, tried below, still comes back as an
  // integer.
  SaveWatchTracker()->lastSaveVersion = 32767;
  int invoked = 0;
  ASSERT_EQ(s.session.functions().call("lastsave", [&](host::Module *) { return ++invoked, host::RTNORM; }),
            host::RTNORM);
  EXPECT_EQ(invoked, 0); // the registered function answers, not the entry point
  EXPECT_EQ(s.session.functions().result().kind, host::LispValue::Kind::Nil);
  SaveWatchTracker()->lastSaveVersion = 32766;
  s.session.functions().call("lastsave", {});
  EXPECT_EQ(s.session.functions().result().kind, host::LispValue::Kind::Int);
  EXPECT_EQ(s.session.functions().result().integer, 32766);
}

TEST(SaveWatch, QuitWithoutDialogBoxesIsRemembered) {
  struct Case {
    int dialogs;
    int before;
    const char *command;
    int after;
  };
  // Columns: dialogs on or off, flag before, command, flag after. Without dialogs QUIT and CLOSE
  // set the flag; with dialogs QUIT and EXIT leave it as it was (0 stays 0, 1 stays 1); REDRAW
  // clears it.
  const Case cases[] = {
      {0, 0, "QUIT", 1}, {1, 0, "QUIT", 0}, {1, 1, "EXIT", 1}, {0, 1, "REDRAW", 0}, {0, 0, "CLOSE", 1},
  };
  for (const Case &c : cases) {
    PluginSession s(std::string(c.command) + "\n");
    setShort("CMDDIA", c.dialogs);
    setShort("FILEDIA", c.dialogs);
    QuitWithoutDialogs = c.before;
    s.session.runScript();
    EXPECT_EQ(QuitWithoutDialogs, c.after) << c.command << " dialogs " << c.dialogs;
    // The flag is a global that outlives the session, so it is cleared for the tests that follow.
    QuitWithoutDialogs = 0;
  }
}

TEST(SaveWatch, EveryEndOfACommandEndsTheModulesCommandState) {
  // Three ends: cancelled at the prompt, finished normally, and a script that runs out while
  // SAVEAS still waits for input.
  for (const char *script : {"SAVEAS\n^C\n", "REDRAW\n", "SAVEAS\n"}) {
    PluginSession s(script);
    // The state is opened by hand, so it is the end of a host command that has to close it.
    ASSERT_EQ(BeginCommand(), 1);
    ASSERT_EQ(IsCommandActive(), 1);
    s.session.runScript();
    EXPECT_EQ(IsCommandActive(), 0) << script;
  }
}

TEST(SaveWatch, TheClassAndServiceLiveFromLoadToUnload) {
  PluginSession s("");
  const host::ClassInfo *cls = s.session.classes().find("Saver");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->parent, "AcDbObject");
  EXPECT_EQ(cls->dxfName, "SAVER");
  EXPECT_EQ(cls->proxyFlags, 1024);
  // The name is two quote characters, not an empty string.
  EXPECT_EQ(cls->appName, "\"\"");
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 1);
  AddSaverEntry();
  EXPECT_EQ(HasSaverEntry(), 1);
  AddSaverEntry(); // the old entry goes first
  EXPECT_EQ(HasSaverEntry(), 1);
  EXPECT_TRUE(s.session.functions().defined("lastsave"));
  // Unloaded with the entry still in the drawing, so the unload itself has to take it out.
  ASSERT_TRUE(s.session.modules().unload(*s.module));
  EXPECT_EQ(HasSaverEntry(), 0);
  EXPECT_EQ(s.session.classes().find("Saver"), nullptr);
  EXPECT_EQ(acrxServiceIsRegistered("SAVER"), 0);
  EXPECT_EQ(SaveWatchInstalled(), 0);
}

TEST(SaveWatch, ALaterFirstDrawingTakesAStaleEntryOut) {
  PluginSession s("");
  // Put in by hand, outside a save, so no end of a save will remove it.
  AddSaverEntry();
  ASSERT_EQ(HasSaverEntry(), 1);
  host::Document &first = *s.session.documents().curDocument();
  s.session.documents().closeDocument(first);
  s.session.documents().newDocument();
  AddSaverEntry();
  ASSERT_EQ(HasSaverEntry(), 1);
  s.session.documents().closeDocument(*s.session.documents().curDocument());
  s.session.documents().newDocument(); // the only document again: the tracker is armed once more
  EXPECT_EQ(HasSaverEntry(), 0);
  EXPECT_TRUE(s.session.functions().defined("lastsave"));
}

TEST(SaveWatch, FormatCodesNameTheirTexts) {
  // An even code and the odd one after it share a text, as 36 and 37 both give 1136. Codes 0 and 2
  // get the same text as 60, which is 1195.
  const std::pair<int, int> cases[] = {{1, 897},   {4, 896},   {8, 895},   {9, 895},   {12, 1026}, {13, 1026},
                                       {24, 1135}, {25, 1135}, {36, 1136}, {37, 1136}, {48, 1150}, {49, 1150},
                                       {64, 1219}, {65, 1219}, {60, 1195}, {0, 1195}, {2, 1195}};
  for (const auto &[code, text] : cases) EXPECT_EQ(SaveFormatText(code), text) << code;
}
