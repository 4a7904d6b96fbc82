// Support services: unit conversion, the support path, the documents
// folder, help requests, the service dictionary and the class registry.
#include <cstdlib>
#include <fstream>

#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/help.h"
#include "host/app/services.h"
#include "host/app/support.h"
#include "host/app/units.h"

namespace {

// Sets an environment variable for the scope, restoring it afterwards.
class EnvVar {
public:
  EnvVar(const char *name, const std::string &value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // had_ tells a variable that was set to nothing from one that was not set at all.
    if (const char *old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  // Nested scopes on the same variable unwind in reverse order, so each one puts back what it
  // found.
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char *name_;
  std::string old_;
  bool had_ = false;
};

} // namespace

TEST(Units, ConversionsAgainstTheirDefinitions) {
  // Each row: 1 `from` is `factor` `to`, from the units' legal definitions.
  const struct {
    const char *from, *to;
    double factor;
  } rows[] = {
      {"Inch", "Millimeter", 25.4},   {"Centimeter", "Inch", 1 / 2.54}, {"Inch", "Foot", 1.0 / 12},
      {"Inch", "Mile", 1.0 / 63360},  {"Inch", "Inch", 1},               {"Inch", "Yard", 1.0 / 36},
      {"Centimeter", "Meter", 0.01},  {"Centimeter", "Kilometer", 1e-5}, {"Centimeter", "Microinch", 1e6 / 2.54},
      {"Mils", "Inch", 0.001},        {"millimeters", "MICRON", 1000},   {"Parsec", "LightYear", 3.2615637771674337},
      {"Mil", "Mils", 1},
  };
  for (const auto &r : rows) {
    double out = 0;
    ASSERT_EQ(host::cvUnit(1, r.from, r.to, &out), host::RTNORM) << r.from << " " << r.to;
    // The ratio is compared with 1 because the factors run from 1e-5 to about 394000, and one
    // absolute tolerance would be too loose for the small ones or too strict for the large ones.
    EXPECT_NEAR(out / r.factor, 1, 1e-12) << r.from << " -> " << r.to;
  }
  // 7 marks the variable, so the check after the failed call can tell that nothing was written.
  double out = 7;
  EXPECT_EQ(host::cvUnit(1, "Furlong", "Inch", &out), host::RTERROR);
  EXPECT_EQ(out, 7);
  // The facade function gives the same conversion: 2 feet are 24 inches.
  EXPECT_EQ(acutCvUnit(2, "Foot", "Inch", &out), host::RTNORM);
  EXPECT_DOUBLE_EQ(out, 24);
}

TEST(Units, NamesOfTheDrawingUnitCodes) {
  EXPECT_STREQ(host::unitName(0), "Inch");
  // 21 lies just past the last code, 20, and so falls back to Inch.
  EXPECT_STREQ(host::unitName(21), "Inch");
  EXPECT_STREQ(host::unitName(4), "Millimeter");
  EXPECT_STREQ(host::unitName(20), "Parsec");
  // Every name the codes give has to be one that cvUnit accepts, or a drawing's own units could
  // not be converted.
  for (int code = 1; code <= 20; ++code) {
    double out = 0;
    EXPECT_EQ(host::cvUnit(1, host::unitName(code), "Meter", &out), host::RTNORM) << code;
  }
}

TEST(SupportPath, SearchedInOrderAndNeverOutside) {
  const std::filesystem::path dir = apptest::scratch("support");
  const std::filesystem::path program = dir / "bin", extra1 = dir / "extra1", extra2 = dir / "extra2";
  for (const auto &d : {program / "data", extra1, extra2}) std::filesystem::create_directories(d);
  // both.txt is placed in two folders with different contents, so the path returned shows which
  // folder was searched first. only2.txt is only in the last folder and needs the search to go all
  // the way.
  std::ofstream(program / "data" / "both.txt") << "beside";
  std::ofstream(extra1 / "both.txt") << "extra";
  std::ofstream(extra2 / "only2.txt") << "2";
  std::ofstream(dir / "secret.txt") << "x";
  // The middle entry is relative and must be dropped. The checks at the end prove it: extra1 and
  // extra2 come out as neighbours.
  EnvVar path("KORVANE_SUPPORT_PATH", extra1.string() + ":relative/dir:" + extra2.string());
  EXPECT_EQ(host::findSupportFile("both.txt", program.string()), (program / "data" / "both.txt").string());
  EXPECT_EQ(host::findSupportFile("both.txt", ""), (extra1 / "both.txt").string());
  EXPECT_EQ(host::findSupportFile("only2.txt", program.string()), (extra2 / "only2.txt").string());
  EXPECT_EQ(host::findSupportFile("nothere.txt", program.string()), "");
  EXPECT_EQ(host::findSupportFile("..", program.string()), "");
  EXPECT_EQ(host::findSupportFile("", program.string()), "");
  // A name with a folder is taken as given, not looked for on the path.
  EXPECT_EQ(host::findSupportFile("../secret.txt", extra1.string()), "");
  EXPECT_EQ(host::findSupportFile((dir / "secret.txt").string(), ""), (dir / "secret.txt").string());
  const auto folders = host::supportPath(program.string());
  // Only a lower bound is checked, because other folders may stand between the program's data
  // folder and the ones from the variable. The later checks therefore count from the two ends.
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders.front(), (program / "data").string());
  EXPECT_EQ(folders[folders.size() - 2], extra1.string());
  EXPECT_EQ(folders.back(), extra2.string());
}

TEST(SupportPath, TheRepositoryDataFolderIsOnThePath) {
  EnvVar path("KORVANE_SUPPORT_PATH", "");
  const std::filesystem::path want = std::filesystem::path(KORVANE_SOURCE_DIR) / "data" / "brel.dcl";
  const std::string found = host::findSupportFile("brel.dcl", "");
  ASSERT_FALSE(found.empty());
  // equivalent asks whether both paths lead to the same file, so a different spelling of the path
  // still passes.
  EXPECT_TRUE(std::filesystem::equivalent(found, want));
  EXPECT_EQ(host::findSupportFile("samples", ""), ""); // folders are not files
}

TEST(DocumentsFolder, FromTheVariableTheUserDirsFileOrHome) {
  const std::filesystem::path dir = apptest::scratch("docs");
  std::filesystem::create_directories(dir / "home" / "Documents");
  std::filesystem::create_directories(dir / "home" / "Papiere");
  std::filesystem::create_directories(dir / "config");
  std::filesystem::create_directories(dir / "direct");
  // Both variables point into the scratch folder, which keeps the settings of whoever runs the
  // test out of the result.
  EnvVar home("HOME", (dir / "home").string());
  EnvVar config("XDG_CONFIG_HOME", (dir / "config").string());
  {
    EnvVar docs("XDG_DOCUMENTS_DIR", "");
    // No user-dirs.dirs has been written yet, so the answer is the Documents folder under HOME.
    EXPECT_EQ(host::documentsFolder(), (dir / "home" / "Documents").string());
    std::ofstream(dir / "config" / "user-dirs.dirs") << "# written by a test\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    // The file just written counts at once, so the earlier answer was not cached. Its comment line
    // is skipped and $HOME is replaced by the value set above.
    EXPECT_EQ(host::documentsFolder(), (dir / "home" / "Papiere").string());
  }
  EnvVar docs("XDG_DOCUMENTS_DIR", (dir / "direct").string());
  // user-dirs.dirs still names Papiere, so this shows that the variable is asked before the file.
  EXPECT_EQ(host::documentsFolder(), (dir / "direct").string());
}

TEST(Help, HeadlessRequestsAreRecordedNotOpened) {
  const std::filesystem::path dir = apptest::scratch("help");
  std::ofstream(dir / "topics.html") << "<p>help</p>";
  host::Help help(true);
  EXPECT_EQ(help.open((dir / "topics.html").string(), "GLINE"), host::RTNORM);
  EXPECT_EQ(help.open((dir / "missing.html").string(), "GLINE"), host::RTERROR);
  EXPECT_EQ(help.open("", ""), host::RTERROR);
  // The two failed requests leave no record; only the one for an existing file is kept.
  ASSERT_EQ(help.requests().size(), 1u);
  EXPECT_EQ(help.requests()[0].topic, "GLINE");
  EXPECT_FALSE(help.requests()[0].spawned);
}

TEST(Services, RegisteredOnceAndRemoved) {
  host::ServiceDictionary d;
  EXPECT_TRUE(d.registerService("SAVER"));
  EXPECT_FALSE(d.registerService("SAVER"));
  EXPECT_FALSE(d.registerService(""));
  EXPECT_TRUE(d.isRegistered("SAVER"));
  EXPECT_TRUE(d.removeService("SAVER"));
  // A second removal answers false, just as a second registration does.
  EXPECT_FALSE(d.removeService("SAVER"));
  EXPECT_FALSE(d.isRegistered("SAVER"));
}

TEST(ClassRegistry, ACustomClassByNameParentAndDxfName) {
  host::ClassRegistry r;
  host::ClassInfo saver{"Saver", "AcDbObject", 1, 1, 1024, "SAVER", "\"\""};
  const host::ClassInfo *c = r.newClass(saver);
  ASSERT_NE(c, nullptr);
  // The same description again answers the same class; another one under
  // the name is a mismatch.
  EXPECT_EQ(r.newClass(saver), c);
  // One differing field, the version, is enough to turn a repeated registration into a mismatch.
  host::ClassInfo other = saver;
  other.dwgVersion = 2;
  EXPECT_EQ(r.newClass(other), nullptr);
  // A parent has to be registered before a class can derive from it.
  host::ClassInfo orphan{"Orphan", "NoSuchParent", 0, 0, 0, "ORPHAN", ""};
  EXPECT_EQ(r.newClass(orphan), nullptr);
  // The class name is new but the DXF name is taken. DXF names must be unique, since findByDxfName
  // answers with a single class.
  host::ClassInfo sameDxf{"Saver2", "AcDbObject", 0, 0, 0, "SAVER", ""};
  EXPECT_EQ(r.newClass(sameDxf), nullptr);
  EXPECT_EQ(r.findByDxfName("SAVER"), c);
  // The parent given was AcDbObject, so this answer needs the chain to be followed further up.
  // AcDbEntity is not on that chain.
  EXPECT_TRUE(r.isDerivedFrom("Saver", "AcRxObject"));
  EXPECT_FALSE(r.isDerivedFrom("Saver", "AcDbEntity"));
  // A class the registry came with cannot be deleted; one added through newClass can.
  EXPECT_FALSE(r.deleteClass("AcDbObject"));
  EXPECT_TRUE(r.deleteClass("Saver"));
  EXPECT_EQ(r.find("Saver"), nullptr);
}
