// Images attached when a drawing starts: the launcher's hand-off values
// (taken once each, checked before attaching) and the image named like the
// drawing.
#include "plugin/images/tests/imagetest.h"

#include <cstdlib>
#include <fstream>

#include "host/db/sysvars.h"
#include "platform/registry.h"
#include "plugin/commands/layerstate.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/handoff.h"

using imagetest::Session;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// The registry of the test in its own folder.
struct Registry {
  explicit Registry(const std::string &name) : dir(scratch(name)) { setenv("XDG_CONFIG_HOME", dir.c_str(), 1); }
  void set(int n, const std::string &text) {
    RegistryValue value;
    value.type = RegistryValueType::Text;
    value.text = text;
    ASSERT_TRUE(RegistrySetValue(HandoffImagesKey, "Image" + std::to_string(n), value));
  }
  std::vector<std::string> left() const { return RegistryValueNames(HandoffImagesKey); }
  std::filesystem::path dir;
};

} // namespace

TEST(AttachLauncherImages, AttachesUntilAShortValueAndTakesEveryValueRead) {
  Registry registry("handoff");
  Session s;
  const std::string path = writeTiff(registry.dir / "first.tif", 32, 16, 200);
  registry.set(1, path);
  registry.set(2, "abc");
  registry.set(3, writeTiff(registry.dir / "third.tif", 8, 8, 200));
  EXPECT_EQ(AttachLauncherImages(), 1);
  EXPECT_EQ(s.imageNames(), std::vector<std::string>{"first"});
  EXPECT_EQ(s.liveCount("IMAGE"), 1);
  // The short value ended the loop; both values read are gone.
  EXPECT_EQ(registry.left(), std::vector<std::string>{"Image3"});
}

TEST(AttachLauncherImages, NamesAndSkipsValuesThatAreNotAttachableFiles) {
  Registry registry("handoff-bad");
  Session s;
  const auto dir = registry.dir;
  std::filesystem::create_directories(dir / "folder.tif");
  std::filesystem::create_symlink("/dev/zero", dir / "device.tif");
  const std::string good = writeTiff(dir / "good.tif", 16, 16, 200);
  const std::string values[] = {
      (dir / "folder.tif").string(),        // a folder
      (dir / "device.tif").string(),        // leads to a device
      (dir / "missing.tif").string(),       // not there
      "relative/scan.tif",                  // not absolute
      good,
      "/" + std::string(2000, 'a') + ".tif", // past the length the reader takes: ends the list
  };
  for (int i = 0; i < 6; ++i) registry.set(i + 1, values[i]);
  EXPECT_EQ(AttachLauncherImages(), 1);
  EXPECT_EQ(s.imageNames(), std::vector<std::string>{"good"});
  EXPECT_EQ(s.count("#1225 "), 4u) << s.out;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.count("#1225 " + values[i]), 1u) << values[i];
  EXPECT_TRUE(registry.left().empty());
}

TEST(AttachLauncherImages, NothingHandedOverAttachesNothing) {
  Registry registry("handoff-none");
  Session s;
  EXPECT_EQ(AttachLauncherImages(), 0);
  EXPECT_EQ(s.liveCount("IMAGEDEF"), 0);
}

TEST(AttachDrawingNamedImage, FindsTheImageBesideTheDrawingByTheExtensionList) {
  Session s;
  const auto dir = scratch("named");
  const std::string drawing = (dir / "site.dxf").string();
  std::string error;
  ASSERT_TRUE(s.session.documents().saveDocument(*s.session.documents().curDocument(), drawing, &error)) << error;
  writeTiff(dir / "site.tif", 24, 24, 200);
  char name[1024] = "", ext[10] = "";
  const std::vector<std::string> extensions{".cg4", ".tif"};
  EXPECT_EQ(AttachDrawingNamedImage(name, sizeof name, ext, sizeof ext, extensions), 1) << s.out;
  EXPECT_EQ(std::string(ext), ".tif");
  EXPECT_EQ(std::string(name), (dir / "site.tif").string());
  EXPECT_EQ(s.imageNames(), std::vector<std::string>{"site"});
  // Already attached (by name and extension, whatever the folder): nothing more.
  EXPECT_EQ(AttachDrawingNamedImage(name, sizeof name, ext, sizeof ext, extensions), 1);
  EXPECT_EQ(s.liveCount("IMAGEDEF"), 1);
}

TEST(AttachDrawingNamedImage, TheDefaultDrawingNameAttachesNothing) {
  Session s;
  char name[1024] = "", ext[10] = "";
  EXPECT_EQ(AttachDrawingNamedImage(name, sizeof name, ext, sizeof ext, {".tif"}), 0);
  EXPECT_EQ(s.liveCount("IMAGEDEF"), 0);
}
