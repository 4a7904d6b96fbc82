// The registry stand-in: values of both types, names without regard to case,
// deletion, the file's text and its place, and writers in two processes.
#include "platform/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Points XDG_CONFIG_HOME at a new temporary folder for the test's life.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    // mkdtemp makes only the last folder of its path, so the parent has to exist first.
    std::filesystem::create_directories(KORVANE_TEST_TMP);
    std::string pattern = std::string(KORVANE_TEST_TMP) + "/registryXXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path only
    // after the call.
    folder_ = mkdtemp(pattern.data()) ? pattern : "";
    // An empty optional means the variable was not set, which differs from set but empty; the
    // destructor unsets it in the first case and restores the text in the second.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~RegistryTest() override {
    if (saved_) setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }
  // Gives the raw text of the file, so a test can compare the stored form itself and not just what
  // the query calls read back.
  std::string fileText() const {
    std::ifstream f(RegistryFilePath());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string folder_;
  std::optional<std::string> saved_;
};

// The same path that RegistryProfile("VYR", "Imgconvert") builds for its section "Default"; the
// profile test relies on the two being equal.
const std::string kKey = "HKEY_CURRENT_USER\\Software\\VYR\\Imgconvert\\Default";

// Leaves the type at its default, which the tests expect to read back as Int.
RegistryValue number(int32_t n) {
  RegistryValue v;
  v.number = n;
  return v;
}

RegistryValue text(const std::string& t) {
  RegistryValue v;
  v.type = RegistryValueType::Text;
  v.text = t;
  return v;
}

TEST_F(RegistryTest, ValuesOfBothTypesAndNamesWithoutCase) {
  EXPECT_EQ(RegistryFilePath(), folder_ + "/korvane/registry.ini");
  RegistryValue v;
  // No file has been written yet, so a query on a missing registry must simply report that nothing
  // was found.
  EXPECT_FALSE(RegistryQueryValue(kKey, "DPI", &v));
  EXPECT_TRUE(RegistrySetValue(kKey, "DPI", number(200)));
  EXPECT_TRUE(RegistrySetValue(kKey, "OutputDir", text("/home/me/out dir/")));
  EXPECT_TRUE(RegistrySetValue(kKey, "Negative", number(-5)));
  ASSERT_TRUE(RegistryQueryValue(kKey, "dpi", &v));
  EXPECT_EQ(v.type, RegistryValueType::Int);
  EXPECT_EQ(v.number, 200);
  // Key paths are matched without case as well as value names, so the whole path is lowered here.
  std::string lower = kKey;
  for (char& c : lower) c = char(std::tolower(c));
  ASSERT_TRUE(RegistryQueryValue(lower, "OUTPUTDIR", &v));
  EXPECT_EQ(v.type, RegistryValueType::Text);
  EXPECT_EQ(v.text, "/home/me/out dir/");
  ASSERT_TRUE(RegistryQueryValue(kKey, "Negative", &v));
  EXPECT_EQ(v.number, -5);
  // A value set again keeps its place and its first spelling.
  EXPECT_TRUE(RegistrySetValue(kKey, "dpi", text("x")));
  EXPECT_EQ(RegistryValueNames(kKey), (std::vector<std::string>{"DPI", "OutputDir", "Negative"}));
  // The text replaced a number under DPI, so the type changed in place. Negative numbers are
  // stored as 32-bit two's complement: -5 is 2^32 - 5, or fffffffb.
  EXPECT_EQ(fileText(),
            "; korvane user registry\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\VYR\\Imgconvert\\Default]\n"
            "\"DPI\"=\"x\"\n"
            "\"OutputDir\"=\"/home/me/out dir/\"\n"
            "\"Negative\"=dword:fffffffb\n");
  // Nothing but the file and its lock in the folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_ + "/korvane"))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
}

TEST_F(RegistryTest, TextsKeepEveryCharacter) {
  // Holds the characters that mean something in the file's own syntax: backslash, quote, line
  // breaks, equals sign, brackets and semicolon. They must come back unchanged, in the value's
  // name too.
  const std::string odd = "C:\\IN\\\"quoted\"\n\ttab\r=[x]; end";
  ASSERT_TRUE(RegistrySetValue(kKey, "Odd \"name\"=", text(odd)));
  RegistryValue v;
  ASSERT_TRUE(RegistryQueryValue(kKey, "odd \"NAME\"=", &v));
  EXPECT_EQ(v.text, odd);
  // Keys are written as one bracketed line, so a closing bracket, a line break or an empty name is
  // refused, unlike in value names and texts, which may hold such characters.
  EXPECT_FALSE(RegistrySetValue("bad]key", "x", number(1)));
  EXPECT_FALSE(RegistrySetValue("two\nlines", "x", number(1)));
  EXPECT_FALSE(RegistrySetValue("", "x", number(1)));
}

TEST_F(RegistryTest, DeletingValuesAndKeysWithTheirSubkeys) {
  RegistrySetValue(kKey, "A", number(1));
  RegistrySetValue(kKey, "B", number(2));
  RegistrySetValue(kKey + "\\Sub", "C", number(3));
  RegistrySetValue(kKey + "Other", "D", number(4));
  EXPECT_TRUE(RegistryDeleteValue(kKey, "a"));
  // The second delete finds nothing and returns false, so the result tells whether something was
  // removed.
  EXPECT_FALSE(RegistryDeleteValue(kKey, "a"));
  EXPECT_EQ(RegistryValueNames(kKey), std::vector<std::string>{"B"});
  EXPECT_TRUE(RegistryDeleteKey(kKey));
  EXPECT_FALSE(RegistryDeleteKey(kKey));
  EXPECT_TRUE(RegistryValueNames(kKey).empty());
  EXPECT_TRUE(RegistryValueNames(kKey + "\\Sub").empty());
  // A key that merely begins with the same letters is another key.
  EXPECT_EQ(RegistryValueNames(kKey + "Other"), std::vector<std::string>{"D"});
}

TEST_F(RegistryTest, AHandWrittenFileIsReadAndItsJunkSkipped) {
  std::filesystem::create_directories(folder_ + "/korvane");
  // Lines end in CRLF, as in a file edited elsewhere. Only DPI and Dir are well formed: 0000012c
  // is 256 + 44 = 300, while the others have digits that are not hex, nine digits instead of
  // eight, no closing quote, or no quotes round the name. One bad line must not stop the reading
  // of those after it.
  std::ofstream(RegistryFilePath()) << "junk before any key\r\n"
                                       "[HKEY_CURRENT_USER\\Software\\VYR\\Imgconvert\\Default]\r\n"
                                       "\"DPI\"=dword:0000012c\r\n"
                                       "\"Broken\"=dword:xyz\r\n"
                                       "\"TooLong\"=dword:123456789\r\n"
                                       "\"Open\"=\"no end\r\n"
                                       "no quotes=1\r\n"
                                       "\"Dir\"=\"/x/\"\r\n";
  RegistryValue v;
  ASSERT_TRUE(RegistryQueryValue(kKey, "DPI", &v));
  EXPECT_EQ(v.number, 300);
  EXPECT_EQ(RegistryValueNames(kKey), (std::vector<std::string>{"DPI", "Dir"}));
}

TEST_F(RegistryTest, ConfigFolderFallsBackToHome) {
  const char* home = std::getenv("HOME");
  std::string savedHome = home ? home : "";
  setenv("HOME", folder_.c_str(), 1);
  // An empty or relative XDG_CONFIG_HOME counts as not set, so both lead to .config under HOME.
  for (const char* xdg : {"", "relative/path"}) {
    setenv("XDG_CONFIG_HOME", xdg, 1);
    EXPECT_EQ(RegistryFilePath(), folder_ + "/.config/korvane/registry.ini");
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryFilePath(), folder_ + "/.config/korvane/registry.ini");
  // The .config folder does not exist at this point, so the write has to create the folders on the
  // way to the file.
  EXPECT_TRUE(RegistrySetValue(kKey, "X", number(1)));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/.config/korvane/registry.ini"));
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(RegistryTest, WritersInTwoProcessesLoseNothing) {
  // Parent and child run the same loop at once against one file, under different name prefixes. A
  // writer that saved an old copy of the file over the other's change would lose values.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const char* prefix = child == 0 ? "child" : "parent";
  bool ok = true;
  for (int i = 0; i < 40; ++i)
    ok = RegistrySetValue(kKey, prefix + std::to_string(i), number(i)) && ok;
  // _exit ends the child without running destructors; a normal return would let it remove the
  // folder the parent is still using and go on to run further tests.
  if (child == 0) _exit(ok ? 0 : 1);
  int status = 0;
  // The parent waits before it counts, so that all the child's writes are in the file: 2 processes
  // times 40 names gives 80.
  waitpid(child, &status, 0);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(RegistryValueNames(kKey).size(), 80u);
}

TEST_F(RegistryTest, ProfileReadsWithDefaultsAndWrites) {
  RegistryProfile profile("VYR", "Imgconvert");
  EXPECT_EQ(profile.SectionKey("Default"), kKey);
  // Nothing is stored yet, so the caller's default comes back.
  EXPECT_EQ(profile.GetProfileInt("Default", "DPI", 7), 7);
  EXPECT_EQ(profile.GetProfileString("Default", "OutputDir", "none"), "none");
  EXPECT_TRUE(profile.WriteProfileInt("Default", "DPI", 300));
  EXPECT_TRUE(profile.WriteProfileString("Default", "OutputDir", "/o/"));
  EXPECT_EQ(profile.GetProfileInt("Default", "DPI", 7), 300);
  EXPECT_EQ(profile.GetProfileString("Default", "OutputDir", ""), "/o/");
  // A value of the other type reads as the default.
  EXPECT_EQ(profile.GetProfileInt("Default", "OutputDir", 7), 7);
  EXPECT_EQ(profile.GetProfileString("Default", "DPI", "d"), "d");
}

}  // namespace
