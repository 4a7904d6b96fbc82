// The formats dialog as a model and its text form.
#include "launcher/tests/launchertest.h"

#include <sstream>

#include "launcher/desktop.h"
#include "launcher/formatsdialog.h"

using namespace launcher;

namespace {

// Checks the formats dialog without a screen, first as a model of check boxes and then through its
// text form, and after that the two text helpers for desktop entries. A FormatsDialog works on the
// table it is built from: apply sets isChecked there, and checked() collects those rows in table
// order. The table therefore has to outlive its dialog.
std::vector<std::string> checked(const AssocFormatTable &table) {
  std::vector<std::string> out;
  for (const AssocFormat &row : table)
    if (row.isChecked) out.push_back(row.extension);
  return out;
}

AssocFormatTable afterInstall() {
  AssocFormatTable table = MakeAssocFormatTable();
  for (AssocFormat &row : table) row.isRegistered = InDefaultSet(row) ? 1 : 0;
  return table;
}

} // namespace

TEST(LauncherFormatsDialog, RegisteredFormatsAreCheckedAndGreyedTheDefaultSetCheckedTheRestFree) {
  AssocFormatTable fresh = MakeAssocFormatTable();
  FormatsDialog first(fresh);
  AssocFormatTable installed = afterInstall();
  FormatsDialog second(installed);
  for (size_t i = 0; i < kAssocFormatCount; ++i) {
    const bool isDefault = InDefaultSet(fresh[i]);
    EXPECT_EQ(first.box(i).checked, isDefault) << fresh[i].extension;
    EXPECT_TRUE(first.box(i).enabled) << fresh[i].extension;
    EXPECT_EQ(second.box(i).checked, isDefault) << fresh[i].extension;
    EXPECT_EQ(second.box(i).enabled, !isDefault) << fresh[i].extension;
  }
  int defaults = 0;
  for (const AssocFormat &row : fresh) defaults += InDefaultSet(row);
  EXPECT_EQ(defaults, 9);
}

TEST(LauncherFormatsDialog, ApplyMarksOnlyEnabledCheckedBoxes) {
  AssocFormatTable installed = afterInstall();
  FormatsDialog nothingNew(installed);
  // The nine checked boxes are all greyed here, so there is nothing to apply and no row is marked.
  EXPECT_FALSE(nothingNew.apply());
  EXPECT_TRUE(checked(installed).empty());
  EXPECT_FALSE(nothingNew.setBox("tif", false)); // greyed

  AssocFormatTable fresh = MakeAssocFormatTable();
  FormatsDialog dialog(fresh);
  // The name is accepted with its dot and in capitals. All boxes of a fresh table are enabled, so
  // the refusal of jpg means that no such box exists.
  EXPECT_TRUE(dialog.setBox(".TIF", false));
  EXPECT_TRUE(dialog.setBox("png", true));
  EXPECT_FALSE(dialog.setBox("jpg", true));
  EXPECT_TRUE(dialog.apply());
  EXPECT_EQ(checked(fresh), (std::vector<std::string>{".cg4", ".rlc", ".cal", ".cals", ".gp4", ".mil", ".rst",
                                                      ".png", ".tiff"}));
}

// In the first row png comes after accept and has no effect, and pcx is switched on and off again,
// which leaves bmp alone. The last row ends as Applied with no row marked, so a caller has to look
// at the table and not only at the result.
TEST(LauncherFormatsDialog, TheTextFormShowsTheBoxesAndTakesAnswerLines) {
  const struct {
    const char *answers;
    DialogEnd end;
    std::vector<std::string> checked;
  } cases[] = {
      {"tile bmp 1\n# a comment\n\ntile pcx 1\ntile pcx 0\naccept\ntile png 1\n", DialogEnd::Applied, {".bmp"}},
      {"tile bmp 1\ncancel\n", DialogEnd::Cancelled, {}},
      {"tile bmp 1\n", DialogEnd::Cancelled, {}}, // the end of the answers cancels
      {"accept\n", DialogEnd::Applied, {}},
  };
  for (const auto &c : cases) {
    AssocFormatTable table = afterInstall();
    FormatsDialog dialog(table);
    std::istringstream in(c.answers);
    std::ostringstream out;
    EXPECT_EQ(RunFormatsDialog(dialog, in, out), c.end) << c.answers;
    EXPECT_EQ(checked(table), c.checked) << c.answers;
    EXPECT_EQ(out.str().rfind("Assoclaunch : Plenvo 2019 Zedide \n", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("  [x] TIF (tif) registered\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  [ ] BMP (bmp)\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Select image formats to open by association with:\nPlenvo 2019 Zedide \n"),
              std::string::npos);
  }
  AssocFormatTable table = afterInstall();
  FormatsDialog dialog(table);
  std::istringstream in("about\ntile tif 0\nbogus\ncancel\n");
  std::ostringstream out;
  RunFormatsDialog(dialog, in, out);
  EXPECT_NE(out.str().find("Assoclaunch, Version 1.0\n"), std::string::npos);
  EXPECT_NE(out.str().find("ignored: tile tif 0\n"), std::string::npos);
  EXPECT_NE(out.str().find("ignored: bogus\n"), std::string::npos);
}

// A quote, dollar or backtick gains two backslashes and a backslash becomes four, because the
// value is escaped once for quoting and again as a key file string. % is doubled to keep it apart
// from field codes such as %f. An empty path or one with a line break gives no command.
TEST(LauncherDesktopEntry, TheOpenCommandQuotesAndEscapesTheProgramPath) {
  const struct {
    std::string path, exec;
  } cases[] = {
      {"/usr/bin/assoclaunch", "\"/usr/bin/assoclaunch\" %f"},
      {"/opt/my tools/assoclaunch", "\"/opt/my tools/assoclaunch\" %f"},
      {"/a\"b$c`d", "\"/a\\\\\"b\\\\$c\\\\`d\" %f"},
      {"/a\\b", "\"/a\\\\\\\\b\" %f"},
      {"/100%/x", "\"/100%%/x\" %f"},
      {"/line\nbreak", ""},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(OpenCommandFor(c.path), c.exec) << c.path;
}

// A line whose only entry is the id goes away entirely, while a list loses just that entry and
// keeps its closing semicolon.
TEST(LauncherDesktopEntry, RemovalTakesOnlyTheLaunchersIdOutOfTheDefaultApplications) {
  const std::string id = kDesktopId;
  const std::string before = "[Default Applications]\nimage/tiff=" + id + "\nimage/png=viewer.desktop\n"
                             "[Added Associations]\nimage/x-cals=other.desktop;" + id + ";\n";
  EXPECT_EQ(WithoutDesktopId(before, id), "[Default Applications]\nimage/png=viewer.desktop\n"
                                          "[Added Associations]\nimage/x-cals=other.desktop;\n");
}
