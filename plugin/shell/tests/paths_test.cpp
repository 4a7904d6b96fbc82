// Paths and free names: new names stay in their folder whatever dots the
// folders have, free-name searches end, splitting and number pairs follow
// their rules, and the debug log goes under the XDG state folder.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "plugin/shell/debuglog.h"
#include "plugin/shell/paths.h"

namespace fs = std::filesystem;

namespace {

// Checks path helpers against real files in scratch folders, mostly through character buffers that
// the helpers rewrite in place. A small helper creates files to occupy names, so that a search for
// a free name has something to step over. Results are compared with whole paths, which also proves
// that the folder part was kept. Tests that set TMPDIR or XDG_STATE_HOME unset it at their end,
// since the environment is shared by the whole process.
void touch(const fs::path &p) { std::ofstream(p) << "x"; }

// Gives the helpers a writable array of the full size they expect. The copy has no bounds check,
// so the string must be shorter than PathBufferSize.
struct Buffer {
  char text[PathBufferSize];
  explicit Buffer(const std::string &s) { std::strcpy(text, s.c_str()); }
};

TEST(MakeUniqueFileName, NumbersTheNameInItsOwnFolder) {
  // Both folders contain a dot, so a search for the last dot of the whole path would cut inside a
  // folder name.
  const fs::path dir = catalogtest::scratch("unique") / "scans.v2" / "a.b";
  fs::create_directories(dir);
  // No extension in the name: the number goes at the end of the name, not
  // after the folders' dots.
  touch(dir / "plan");
  // The name is taken and has no extension, so the number and the given extension are both
  // appended: plan becomes plan1.tif.
  Buffer b((dir / "plan").string());
  EXPECT_EQ(MakeUniqueFileName(b.text, "tif"), 1);
  EXPECT_EQ(std::string(b.text), (dir / "plan1.tif").string());

  // With plan.tif and plan1.tif both taken, counting goes on to 2, and the number lands before the
  // extension.
  touch(dir / "plan.tif");
  touch(dir / "plan1.tif");
  Buffer c((dir / "plan.tif").string());
  EXPECT_EQ(MakeUniqueFileName(c.text, "tif"), 1);
  EXPECT_EQ(std::string(c.text), (dir / "plan2.tif").string());

  // A hidden file's leading dot is no extension.
  touch(dir / ".scan");
  Buffer d((dir / ".scan").string());
  EXPECT_EQ(MakeUniqueFileName(d.text, "cg4"), 1);
  EXPECT_EQ(std::string(d.text), (dir / ".scan1.cg4").string());
}

TEST(MakeUniqueFileName, AbsentNameStaysAsItIs) {
  const fs::path dir = catalogtest::scratch("unique-absent");
  // A free name is returned untouched: the tif argument does not replace the cg4 already there.
  Buffer b((dir / "new.cg4").string());
  EXPECT_EQ(MakeUniqueFileName(b.text, "tif"), 1);
  EXPECT_EQ(std::string(b.text), (dir / "new.cg4").string());
}

TEST(FreeNames, TifNamesInTheGivenFolder) {
  const fs::path dir = catalogtest::scratch("tif");
  touch(dir / "vyr1.tif");
  // The buffer goes in holding a folder with its closing slash and comes back holding the full
  // file name. As vyr1.tif exists, the result is vyr2.tif.
  Buffer b(dir.string() + "/");
  EXPECT_EQ(MakeTempTifName(b.text), 1);
  EXPECT_EQ(std::string(b.text), (dir / "vyr2.tif").string());
  // The name is claimed: the next call cannot give it again.
  EXPECT_TRUE(fs::exists(dir / "vyr2.tif"));
  Buffer again(dir.string() + "/");
  EXPECT_EQ(MakeTempTifName(again.text), 1);
  EXPECT_EQ(std::string(again.text), (dir / "vyr3.tif").string());
  // The name cannot be claimed in a folder that does not exist, so the call fails.
  Buffer missing((dir / "missing").string() + "/");
  EXPECT_EQ(MakeTempTifName(missing.text), 0);

  char out[PathBufferSize];
  const fs::path tmp = catalogtest::scratch("tmpdir");
  // A usable TMPDIR wins over the prefix in the last argument. Here imagei1.tif is taken, giving
  // imagei2.tif.
  setenv("TMPDIR", tmp.c_str(), 1);
  touch(tmp / "imagei1.tif");
  EXPECT_EQ(MakeTempImageName(out, "tif", "/nowhere/x"), 1);
  EXPECT_EQ(std::string(out), (tmp / "imagei2.tif").string());
  // When TMPDIR names a missing folder, the last argument serves as a plain text prefix: the p is
  // followed directly by i1.tif.
  setenv("TMPDIR", (tmp / "missing").c_str(), 1);
  EXPECT_EQ(MakeTempImageName(out, "tif", (dir.string() + "/p").c_str()), 1);
  EXPECT_EQ(std::string(out), dir.string() + "/pi1.tif");
  unsetenv("TMPDIR");
}

TEST(FreeNames, TooLongAFolderGivesNoName) {
  // The folder text has PathBufferSize - 6 characters, which leaves room for five more and the
  // terminator. Even vyr1.tif needs eight, so the call must fail and leave the buffer as it was.
  Buffer b("/" + std::string(PathBufferSize - 8, 'd') + "/");
  const std::string before = b.text;
  EXPECT_EQ(MakeTempTifName(b.text), 0);
  EXPECT_EQ(std::string(b.text), before);
}

TEST(Paths, SplitPath) {
  char drive[PathBufferSize], folder[PathBufferSize], name[PathBufferSize], ext[PathBufferSize];
  SplitPath("/data/scan.tiff", drive, folder, name, ext);
  EXPECT_STREQ(drive, "");
  EXPECT_STREQ(folder, "/data/");
  EXPECT_STREQ(name, "scan");
  EXPECT_STREQ(ext, ".tiff");
  // A backslash separates too, and the drive letter stays in the folder part.
  SplitPath("c:\\data\\scan.tiff", drive, folder, name, ext);
  EXPECT_STREQ(folder, "c:\\data\\");
  EXPECT_STREQ(name, "scan");
  SplitPath("readme", drive, folder, name, ext);
  EXPECT_STREQ(folder, "");
  EXPECT_STREQ(name, "readme");
  EXPECT_STREQ(ext, "");
  // The extension is cut to ten characters, dot included, while the dot in the folder is not
  // mistaken for its start.
  SplitPath("/a.b/file.abcdefghijkl", drive, folder, name, ext);
  EXPECT_STREQ(folder, "/a.b/");
  EXPECT_STREQ(name, "file");
  EXPECT_STREQ(ext, ".abcdefghi");
}

TEST(Paths, StripJoinAndExists) {
  Buffer b("/data/plans/site.tif");
  StripFileName(b.text);
  EXPECT_STREQ(b.text, "/data/plans/");
  // Without a separator there is no folder to keep, and the text stays whole.
  Buffer none("site.tif");
  StripFileName(none.text);
  EXPECT_STREQ(none.text, "site.tif");

  char out[PathBufferSize];
  // A null part adds nothing to the result, just like an empty one.
  EXPECT_EQ(JoinPath4(out, "/a/", "b", nullptr, ".tif"), 1);
  EXPECT_STREQ(out, "/a/b.tif");
  const std::string longPart(PathBufferSize, 'x');
  EXPECT_EQ(JoinPath4(out, "/a/", longPart.c_str(), "", ""), 0);

  const fs::path dir = catalogtest::scratch("exists");
  // A bare drive and an empty path both count as existing.
  EXPECT_EQ(PathExists("c:", nullptr), 1);
  EXPECT_EQ(PathExists("", ""), 1);
  EXPECT_EQ(PathExists((dir.string() + "/").c_str(), nullptr), 1);
  EXPECT_EQ(PathExists((dir.string() + "/").c_str(), "missing"), 0);
  EXPECT_EQ(PathExists(longPart.c_str(), nullptr), 0);
}

TEST(Paths, FilesExistReadWriteAndRemove) {
  const fs::path dir = catalogtest::scratch("files");
  const std::string f = (dir / "f.txt").string();
  EXPECT_EQ(FileExists(f.c_str()), 0);
  // Removing an absent file succeeds, because the result tells whether the file is gone.
  EXPECT_EQ(RemoveFileIfExists(f.c_str()), 1);
  touch(f);
  EXPECT_EQ(FileExists(f.c_str()), 1);
  EXPECT_EQ(IsReadWritable(f.c_str()), 1);
  EXPECT_EQ(RemoveFileIfExists(f.c_str()), 1);
  EXPECT_EQ(FileExists(f.c_str()), 0);
}

TEST(Paths, ParseRealPair) {
  // Each character of the last argument is a separator of its own, so either a colon or an equals
  // sign splits a pair under the second set.
  double a = -1, b = -1;
  EXPECT_EQ(ParseRealPair(&a, &b, "2.5,3", ", "), 1);
  EXPECT_DOUBLE_EQ(a, 2.5);
  EXPECT_DOUBLE_EQ(b, 3.0);
  EXPECT_EQ(ParseRealPair(&a, &b, "2.5", ", "), 0);
  EXPECT_EQ(ParseRealPair(&a, &b, "1:4", ":="), 1);
  EXPECT_DOUBLE_EQ(b, 4.0);
  EXPECT_EQ(ParseRealPair(&a, &b, "x=y", ":="), 1); // no numbers read as 0
  EXPECT_DOUBLE_EQ(a, 0.0);
  // A fresh value shows that a refused pair leaves the output alone.
  a = 7;
  EXPECT_EQ(ParseRealPair(&a, &b, "nan,1", ","), 0);
  EXPECT_DOUBLE_EQ(a, 7.0);
}

TEST(Paths, FolderCreation) {
  // Both levels are new, so the parent has to be created along with the folder.
  const fs::path dir = catalogtest::scratch("mkdir") / "a" / "b";
  EXPECT_EQ(CreateFolder(dir.c_str()), 1);
  EXPECT_EQ(CreateFolder(dir.c_str()), 1); // already there
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(CreateFolder(""), 0);
}

TEST(DebugLogFile, LinesGoUnderTheStateFolder) {
  const fs::path state = catalogtest::scratch("state");
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  // The two parts are joined by a space, a colon and a space, and a null second part leaves the
  // line ending after that.
  DebugLog("mesg: ", "Exception");
  DebugLog("second", nullptr);
  EXPECT_EQ(DebugLogPath(), (state / "korvane" / "debugVyrARX.txt").string());
  std::ifstream in(DebugLogPath());
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "mesg:  : Exception\nsecond : \n");
  // A relative XDG path is ignored, so the log path must still begin with a slash.
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  EXPECT_EQ(DebugLogPath().rfind('/', 0), 0u);
  unsetenv("XDG_STATE_HOME");
}

TEST(Memory, StringArrays) {
  // Two of the three slots are filled, and two is the count handed over for freeing.
  char **array = static_cast<char **>(MemCalloc(3, sizeof(char *)));
  ASSERT_NE(array, nullptr);
  array[0] = static_cast<char *>(MemCalloc(4, 1));
  array[1] = static_cast<char *>(MemCalloc(4, 1));
  FreeStringArray(array, 2);
  FreeStringArray(nullptr, 5);
  MemFree(nullptr);
}

} // namespace
