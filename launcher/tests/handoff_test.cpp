// The hand-off value: checked as the module's reader checks it before it is
// written, and a value that cannot be written leaves the registry as it was.
#include "launcher/tests/launchertest.h"

#include <csignal>
#include <sys/resource.h>

#include "launcher/handoff.h"
#include "launcher/launchcad.h"
#include "platform/registry.h"

using namespace launcher;
using launchertest::Environment;
using launchertest::readText;
using launchertest::writeText;

// Checks the value that hands a file name to the CAD side: which names HandoffValueFor accepts,
// how WriteHandoff stores one, what a failed write leaves behind, and how OpenInCad reports a
// refusal. A name goes from the argument, through the start folder when it is relative, to the
// value Image1 under kHandoffKey. An empty result means refusal, and neither a refused name nor a
// failed write changes what the registry held.
TEST(LauncherHandoff, OnlyAnAttachableFileIsHandedOver) {
  Environment env("handoff-check");
  const std::string dir = env.dir.string();
  writeText(env.dir / "scan.tif", "II*");
  writeText(env.dir / "a b.tif", "II*");
  writeText(env.dir / "line\nbreak.tif", "II*");
  writeText(env.dir / "bad\xff.tif", "II*");
  std::filesystem::create_directories(env.dir / "folder.tif");
  // 389 characters in all is the most the reader takes.
  const std::string deep = dir + "/" + std::string(200, 'd');
  std::filesystem::create_directories(deep);
  // The slash takes one character, hence the - 1. With a dir of 20 characters deep has 221, so 167
  // letters follow and 221 + 1 + 167 is 389. The folder of 200 letters keeps the file name itself
  // within the usual limit of 255.
  const std::string longest = deep + "/" + std::string(389 - deep.size() - 1, 'f');
  const std::string tooLong = deep + "/" + std::string(390 - deep.size() - 1, 'f');
  writeText(longest, "II*");
  writeText(tooLong, "II*");
  const struct {
    std::string given, start, expected;
  } cases[] = {
      {dir + "/scan.tif", "/", dir + "/scan.tif"},
      {"scan.tif", dir, dir + "/scan.tif"},
      {"\"" + dir + "/a b.tif\"", "/", dir + "/a b.tif"}, // quoted as an open command passes it
      {"a b.tif", dir, dir + "/a b.tif"},
      {"scan.tif", "", ""},                     // relative without a start folder
      {dir + "/missing.tif", "/", ""},
      {dir + "/folder.tif", "/", ""},
      {"/dev/null", "/", ""},
      {dir + "/line\nbreak.tif", "/", ""},
      {dir + "/bad\xff.tif", "/", ""},
      {longest, "/", longest},
      {tooLong, "/", ""},
      {"", dir, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(HandoffValueFor(c.given, c.start), c.expected) << c.given;
}

TEST(LauncherHandoff, WritesImage1AndReplacesAValueStillWaiting) {
  Environment env("handoff-write");
  writeText(env.dir / "one.tif", "II*");
  writeText(env.dir / "two.tif", "II*");
  ASSERT_EQ(WriteHandoff("one.tif", env.dir.string()), HandoffStatus::Written);
  ASSERT_EQ(WriteHandoff("two.tif", env.dir.string()), HandoffStatus::Written);
  EXPECT_EQ(RegistryValueNames(kHandoffKey), std::vector<std::string>{"Image1"});
  RegistryValue value;
  ASSERT_TRUE(RegistryQueryValue(kHandoffKey, "Image1", &value));
  EXPECT_EQ(value.text, (env.dir / "two.tif").string());
  // A refused name leaves the waiting value alone, so Image1 still names two.tif afterwards.
  EXPECT_EQ(WriteHandoff("missing.tif", env.dir.string()), HandoffStatus::Refused);
  ASSERT_TRUE(RegistryQueryValue(kHandoffKey, "Image1", &value));
  EXPECT_EQ(value.text, (env.dir / "two.tif").string());
}

TEST(LauncherHandoff, AValueThatCannotBeWrittenLeavesTheRegistryAsItWas) {
  Environment env("handoff-full");
  writeText(env.dir / "scan.tif", "II*");
  RegistryValue old;
  old.type = RegistryValueType::Text;
  old.text = std::string(300, 'x');
  ASSERT_TRUE(RegistrySetValue("HKEY_CURRENT_USER\\Software\\Other", "Kept", old));
  const std::filesystem::path file = RegistryFilePath();
  const std::string before = readText(file);
  // The disk "fills" just past the old file's size: the new registry cannot
  // be written whole.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Crossing the size limit raises SIGXFSZ, which ends the process by default; when it is ignored,
  // write fails with EFBIG instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. The new key and path need more than the 10 bytes left.
  small.rlim_cur = before.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const HandoffStatus status = WriteHandoff("scan.tif", env.dir.string());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, HandoffStatus::NotWritten);
  EXPECT_EQ(readText(file), before);
  // Besides the registry only a lock file may remain; a leftover temporary file would show up
  // here.
  for (const auto &entry : std::filesystem::directory_iterator(file.parent_path()))
    EXPECT_TRUE(entry.path() == file || entry.path().extension() == ".lock") << entry.path();
}

TEST(LauncherHandoff, OpenInCadNamesARefusedFileAndStartsTheProgramAllTheSame) {
  Environment env("handoff-open");
  CCmdData data;
  data.exeFileName = "assoclaunch";
  data.programFolder = env.dir.string();
  data.programPath = data.programFolder + "/assoclaunch";
  data.startFolder = env.dir.string();
  data.fileToOpen = "missing.tif";
  // The text is copied because the pointer from getenv may not survive setenv.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (env.dir / "nowhere").c_str(), 1);
  // The start fails for lack of a CAD program, and the second message shows that it was still
  // tried after the refusal.
  EXPECT_EQ(OpenInCad(data), 0);
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(env.messages.size(), 2u);
  EXPECT_EQ(env.messages[0], "assoclaunch: Not an image file that can be opened: missing.tif");
  EXPECT_EQ(env.messages[1].rfind("Error: ACAD location could not be found", 0), 0u);
  EXPECT_TRUE(RegistryValueNames(kHandoffKey).empty());
}
