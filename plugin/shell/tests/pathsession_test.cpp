// The path services that go through the host: finding files on the support
// path, opening a file for the user through the host's opener, and the
// user data folder named by the catalogue under the documents folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "host/app/help.h"
#include "host/app/session.h"
#include "host/core/result.h"
#include "host/script/script.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/paths.h"

namespace fs = std::filesystem;

namespace {

using catalogtest::Session;

using catalogtest::programDir;

// Runs the path services that depend on a host session, and checks what they answer when none
// exists. Each session is built over a chosen program folder, and its lifetime decides whether a
// search or an open request can reach the host. Names of the user data folder come from the
// catalogue, so both prompt sets are loaded before that folder is made.
TEST(FindFile, SupportPathFirstThenNothing) {
  const fs::path program = catalogtest::scratch("find");
  fs::create_directories(program / "data");
  std::ofstream(program / "data" / "only-here.txt") << "x";
  Session s(program);
  char found[PathBufferSize];
  EXPECT_EQ(vyr_FindFile("only-here.txt", found), host::RTNORM);
  EXPECT_EQ(fs::path(found), program / "data" / "only-here.txt");
  EXPECT_NE(vyr_FindFile("not-anywhere.txt", found), host::RTNORM);
  EXPECT_EQ(vyr_FindFile("bad\xFF.txt", found), host::RTERROR); // not UTF-8
  EXPECT_EQ(vyr_FindFile(nullptr, found), host::RTERROR);
  char small[8];
  EXPECT_NE(FindFileWide("only-here.txt", small, sizeof small), host::RTNORM); // does not fit
}

TEST(FindFile, WithoutASessionNothingIsFound) {
  // Without a session the answer is an error, even though the name itself is well formed.
  char found[PathBufferSize];
  EXPECT_EQ(vyr_FindFile("brel.pmt", found), host::RTERROR);
}

TEST(OpenWithShell, GoesThroughTheHostsOpener) {
  // The same existing file is tried before and after the session starts, so the session alone
  // accounts for the change from 0 to 1.
  const fs::path dir = catalogtest::scratch("open");
  std::ofstream(dir / "plan.pdf") << "x";
  EXPECT_EQ(OpenWithShell((dir / "plan.pdf").c_str()), 0); // no session
  Session s(dir);
  EXPECT_EQ(OpenWithShell((dir / "plan.pdf").c_str()), 1);
  EXPECT_EQ(OpenWithShell((dir / "missing.pdf").c_str()), 0);
  // One request after two calls shows that the missing file was turned away before it reached the
  // opener.
  ASSERT_EQ(s.session.help().requests().size(), 1u);
  EXPECT_EQ(s.session.help().requests()[0].file, (dir / "plan.pdf").string());
  EXPECT_FALSE(s.session.help().requests()[0].spawned); // headless: recorded only
}

TEST(UserDataFolder, UnderTheDocumentsFolderNamedByTheCatalogue) {
  const fs::path docs = catalogtest::scratch("documents");
  // This must be set before the documents folder is asked for, and it keeps the test out of the
  // user's real documents.
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  Session s(programDir());
  ASSERT_EQ(LoadDialogPrompts(), 1);
  ASSERT_EQ(LoadMainPrompts(), 1);
  char folder[PathBufferSize];
  ASSERT_EQ(GetDocumentsFolder(folder), 1);
  EXPECT_EQ(fs::path(folder), docs);
  ASSERT_EQ(MakeUserDataFolder(folder), 1);
  // The expected path is built from the same prompt texts, so it holds for whatever wording the
  // catalogue gives them.
  const fs::path expected = docs / "VYR" / (std::string("BREL") + PromptText(568)) / PromptText(1200);
  EXPECT_EQ(fs::path(folder), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  unsetenv("XDG_DOCUMENTS_DIR");
}

} // namespace
