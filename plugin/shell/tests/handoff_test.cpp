// The launcher hand-off read from the user's registry: each value is taken
// once (read, then deleted), absent ones delete nothing, over-long or
// non-text values are not read, and handed-off paths are checked.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "platform/registry.h"
#include "plugin/shell/handoff.h"

namespace fs = std::filesystem;

namespace {

// Exercises the viewer that takes image paths out of registry values, and the separate check on a
// path's form and target. The fixture points the configuration directory at a scratch folder,
// tests store values with put(), and the viewer then reads and deletes them. What remains is
// checked through the list of value names, because a value must be gone after one take even when
// its content was refused. The path check needs no registry and runs outside the fixture.
class Handoff : public testing::Test {
protected:
  void SetUp() override {
    config_ = catalogtest::scratch("handoff-config");
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  // The environment belongs to the whole process, so without this later tests would inherit the
  // scratch directory.
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  static void put(const std::string &name, const std::string &text) {
    RegistryValue v;
    v.type = RegistryValueType::Text;
    v.text = text;
    // A failed assertion here leaves only put(), not the calling test, which carries on without
    // the value.
    ASSERT_TRUE(RegistrySetValue(HandoffImagesKey, name, v));
  }
  fs::path config_;
};

TEST_F(Handoff, TakeImageReadsAndDeletes) {
  put("Image1", "/scans/one.tif");
  put("Image2", "/scans/two.tif");
  put("Other", "kept");
  CVyrRegistryFileViewer viewer;
  std::string value;
  EXPECT_EQ(viewer.TakeImage(1, &value), 1);
  EXPECT_EQ(value, "/scans/one.tif");
  EXPECT_EQ(viewer.TakeImage(1, &value), 0); // gone
  EXPECT_EQ(viewer.TakeImage(2, &value), 1);
  EXPECT_EQ(value, "/scans/two.tif");
  // Only the numbered values taken are removed; an unrelated name under the same key survives.
  EXPECT_EQ(RegistryValueNames(HandoffImagesKey), std::vector<std::string>{"Other"});
}

TEST_F(Handoff, AbsentValueAnswersZeroAndDeletesNothing) {
  put("Image2", "/scans/two.tif");
  CVyrRegistryFileViewer viewer;
  std::string value = "unchanged";
  EXPECT_EQ(viewer.TakeImage(1, &value), 0);
  // On 0 the output string is left alone, so the result must be checked before the value is used.
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(RegistryValueNames(HandoffImagesKey), std::vector<std::string>{"Image2"});
}

TEST_F(Handoff, UnreadableValuesAreDeletedButNotRead) {
  put("Image1", "/" + std::string(389, 'x')); // 390 characters: too long
  // The type is left at its default and only the number is set, so this value does not count as
  // text.
  RegistryValue number;
  number.number = 5;
  ASSERT_TRUE(RegistrySetValue(HandoffImagesKey, "Image2", number));
  put("Image3", "/" + std::string(388, 'y')); // 389: the longest read
  CVyrRegistryFileViewer viewer;
  std::string value;
  EXPECT_EQ(viewer.TakeImage(1, &value), 0);
  EXPECT_EQ(viewer.TakeImage(2, &value), 0);
  EXPECT_EQ(viewer.TakeImage(3, &value), 1);
  EXPECT_EQ(value.size(), 389u);
  // The two refused values are gone as well, so a bad entry cannot come back at the next take.
  EXPECT_TRUE(RegistryValueNames(HandoffImagesKey).empty());
}

TEST_F(Handoff, ReadAndDeleteByName) {
  put("Image7", "/x.tif");
  CVyrRegistryFileViewer viewer;
  // Reading and deleting by name happen between OpenKey and CloseKey, whereas TakeImage is called
  // above without either.
  EXPECT_EQ(viewer.OpenKey(), 1);
  std::string value;
  EXPECT_EQ(viewer.ReadValue("image7", &value), 1); // names ignore case
  EXPECT_EQ(viewer.DeleteValue("Image7"), 1);
  // The second delete finds nothing and answers 0, so the result tells whether a value was really
  // removed.
  EXPECT_EQ(viewer.DeleteValue("Image7"), 0);
  viewer.CloseKey();
}

TEST(HandoffPath, OnlyRegularFilesWithinTheLength) {
  const fs::path dir = catalogtest::scratch("handoff-paths");
  std::ofstream(dir / "scan.tif") << "x";
  fs::create_directories(dir / "folder.tif");
  EXPECT_EQ(IsHandoffImagePath((dir / "scan.tif").string()), 1);
  EXPECT_EQ(IsHandoffImagePath((dir / "folder.tif").string()), 0);
  EXPECT_EQ(IsHandoffImagePath((dir / "missing.tif").string()), 0);
  EXPECT_EQ(IsHandoffImagePath("scan.tif"), 0); // relative
  EXPECT_EQ(IsHandoffImagePath(""), 0);
  // The path exists and is absolute, but it is a character device and not a regular file.
  EXPECT_EQ(IsHandoffImagePath("/dev/null"), 0);
  EXPECT_EQ(IsHandoffImagePath((dir / "scan.tif").string() + "\n"), 0);
  EXPECT_EQ(IsHandoffImagePath("/" + std::string(1100, 'a')), 0);
  // The byte 0xFF cannot occur in valid UTF-8, and no file of that name was created here.
  EXPECT_EQ(IsHandoffImagePath((dir / "\xFF.tif").string()), 0);
}

} // namespace
