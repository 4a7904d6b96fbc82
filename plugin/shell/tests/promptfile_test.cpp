// A catalogue that cannot be read: the module says so, stays loaded without
// commands, and from then on every message only repeats the prompt-file error
// on the command line and in an alert box.
#include "plugin/shell/tests/shelltest.h"

#include "host/ui/boxes.h"
#include "plugin/shell/modulestate.h"

using shelltest::ModuleSession;
using shelltest::SupportFolder;

TEST(PromptFile, MissingDialogCatalogueStopsBeforeTheMainOne) {
  SupportFolder support("nodialog", false, true);
  ModuleSession s("", support);
  host::Module *m = s.load(); // init only: no drawing open
  ASSERT_NE(m, nullptr);
  EXPECT_NE(s.out.find("vyr_FindFile() cannot find breldlg.pmt.\n"), std::string::npos) << s.out;
  EXPECT_EQ(s.out.find("brel.pmt"), std::string::npos) << s.out;
  EXPECT_EQ(PromptFileError, 1);
  EXPECT_TRUE(s.session.boxes().messageBoxes().empty());

  s.session.documents().newDocument();
  EXPECT_EQ(s.count(PromptFileErrorLine), 1u) << s.out;
  ASSERT_EQ(s.session.boxes().messageBoxes().size(), 1u);
  const host::MessageBoxRecord &box = s.session.boxes().messageBoxes()[0];
  EXPECT_EQ(box.text, PromptFileErrorAlert);
  EXPECT_EQ(box.caption, PromptFileErrorCaption);
  EXPECT_EQ(box.style, 48);
  EXPECT_EQ(s.groupSize(), 0);
  EXPECT_EQ(s.out.find("Rasedit Loaded"), std::string::npos);
  EXPECT_EQ(s.session.commands().lookup("TESTPLOT"), nullptr);
}

TEST(PromptFile, MissingMainCatalogueLeavesTheModuleInertThroughEveryMessage) {
  SupportFolder support("nomain", true, false);
  ModuleSession s("", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr); // init, then the load of the open drawing
  EXPECT_NE(s.out.find("vyr_FindFile() cannot find brel.pmt.\n"), std::string::npos) << s.out;
  EXPECT_EQ(s.count(PromptFileErrorLine), 1u);
  host::Document &second = s.session.documents().newDocument();
  s.session.documents().closeDocument(second);
  EXPECT_EQ(s.count(PromptFileErrorLine), 3u);
  EXPECT_EQ(s.session.boxes().messageBoxes().size(), 3u);
  EXPECT_EQ(s.out.find("Rasedit Unloaded"), std::string::npos);
  EXPECT_EQ(s.groupSize(), 0);
}

TEST(PromptFile, UnreadableCatalogueCountsAsMissing) {
  SupportFolder support("garbled", true, false);
  // Not a catalogue: its first byte is not the stored '$'.
  std::ofstream(support.dir / "data" / "brel.pmt") << "plain text\n";
  ModuleSession s("", support);
  ASSERT_NE(s.load(), nullptr);
  EXPECT_NE(s.out.find("ERROR: brel.pmt: Initialization of prompt table failed.\n"), std::string::npos) << s.out;
  EXPECT_EQ(PromptFileError, 1);
}
