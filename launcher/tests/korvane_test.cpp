// Opening a file the whole way: the launcher writes the hand-off and starts
// the CAD program (here a stand-in that records how it was started), then
// korvane, started that way with the module, attaches the handed-off scan
// when its drawing starts and takes the value, so a second session attaches
// nothing.
#include "launcher/tests/launchertest.h"

#include <chrono>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "launcher/handoff.h"
#include "launcher/launchcad.h"
#include "launcher/spawn.h"
#include "platform/registry.h"

using namespace launcher;
using launchertest::Environment;
using launchertest::readText;
using launchertest::writeText;

namespace {

std::filesystem::path hostProgramFolder() { return launchertest::buildFolder() / ".." / "host" / "program"; }

void setLauncherValue(const char *name, const std::string &text) {
  RegistryValue value;
  value.type = RegistryValueType::Text;
  value.text = text;
  ASSERT_TRUE(RegistrySetValue(kLauncherKey, name, value));
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

} // namespace

TEST(LauncherSession, KorvaneAttachesTheHandedOffScanOnce) {
  Environment env("session");
  const std::filesystem::path korvane = hostProgramFolder() / "korvane";
  const std::filesystem::path module = std::filesystem::canonical(hostProgramFolder()) / "rasedit.so";
  ASSERT_TRUE(std::filesystem::exists(korvane)) << "build korvane_cad first";
  ASSERT_TRUE(std::filesystem::exists(module)) << "build rasedit_module first";
  const std::string scan = (env.dir / "scan.tif").string();
  ASSERT_EQ(std::system(("/usr/bin/convert -size 40x30 xc:white -fill black -draw 'rectangle 2,2 20,20' -type "
                         "bilevel -compress group4 TIFF:" + scan).c_str()),
            0);

  // The launcher lives in bin/, the CAD program's stand-in records its
  // folder and arguments.
  const std::filesystem::path bin = env.dir / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(launchertest::buildFolder() / "assoclaunch", bin / "assoclaunch");
  const std::string record = (env.dir / "args.txt").string();
  writeText(env.dir / "cad.sh", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + record + ".new'\nmv '" + record +
                                    ".new' '" + record + "'\n");
  chmod((env.dir / "cad.sh").c_str(), 0755);
  setLauncherValue("ACADEXE", (env.dir / "cad.sh").string());
  setLauncherValue("Profile", module.string());

  std::filesystem::current_path(env.dir);
  EXPECT_EQ(RunAndWait({(bin / "assoclaunch").string(), "scan.tif"}, false).exitStatus, 0);
  // The launcher does not wait for the program it starts.
  for (int i = 0; i < 600 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<std::string> recorded = lines(readText(record));
  ASSERT_EQ(recorded, (std::vector<std::string>{bin.string(), "--plugin", module.string()}));
  RegistryValue value;
  ASSERT_TRUE(RegistryQueryValue(kHandoffKey, "Image1", &value));
  EXPECT_EQ(value.text, scan);

  writeText(env.dir / "run.scr", "ZOOM\nE\n");
  std::filesystem::current_path(bin);
  for (const char *save : {"first.dxf", "second.dxf"}) {
    std::vector<std::string> argv{korvane.string()};
    argv.insert(argv.end(), recorded.begin() + 1, recorded.end());
    for (const std::string &extra :
         std::vector<std::string>{"--script", (env.dir / "run.scr").string(), "--save", (env.dir / save).string()})
      argv.push_back(extra);
    const SpawnResult run = RunAndWait(argv, true);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(RegistryValueNames(kHandoffKey).empty());
  }
  EXPECT_NE(readText(env.dir / "first.dxf").find(scan), std::string::npos);
  EXPECT_EQ(readText(env.dir / "second.dxf").find(scan), std::string::npos);
}
