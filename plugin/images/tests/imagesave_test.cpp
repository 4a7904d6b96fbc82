// Saving modified images: an existing file replaced only by a whole new one
// written under a claimed temporary name, failures leaving every file as it
// was, and the close-time pass never dropping edits unseen.
#include "plugin/images/tests/imagetest.h"

#include <fstream>
#include <iterator>

#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/imagesave.h"
#include "plugin/shell/keywords.h"

namespace fs = std::filesystem;
using imagetest::Session;

namespace {

std::map<int, std::string> saveTexts() {
  auto t = imagetest::imageTexts();
  for (int n : {872, 873, 888, 1004, 1127}) t[n] = "#" + std::to_string(n);
  for (int n : {887, 889, 890, 913, 1003}) t[n] = "#" + std::to_string(n) + " %s";
  t[891] = "#891 %d";
  t[135] = "YES";
  t[136] = "Y";
  t[137] = "NO";
  t[138] = "N";
  return t;
}

std::string bytesOf(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Names in the folder other than the given ones.
std::vector<std::string> othersIn(const fs::path &dir, std::initializer_list<std::string> known) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) names.push_back(n);
  }
  return names;
}

struct SaveFixture {
  explicit SaveFixture(const std::string &name, const std::string &script = "")
      : dir(imagetest::scratch(name)), s(script) {
    path = imagetest::writeTiff(dir / "scan.tif", 64, 40, 200);
    before = bytesOf(path);
    std::string defName = "scan";
    int w = 0, h = 0, units = 0;
    double res[2] = {};
    EXPECT_EQ(CreateImageDef(defName, path, &defId, &w, &h, &units, res), 0);
    FillKeywordTables();
  }
  // Inverts one pixel of the loaded image and marks it modified.
  void edit(host::PixelModel model = host::PixelModel::Bitonal) {
    auto def = s.db().open<host::ImageDef>(defId, host::OpenMode::ForWrite);
    ASSERT_TRUE(def);
    auto copy = std::make_shared<host::PixelBuffer>();
    if (model == host::PixelModel::Bitonal) {
      *copy = *def->pixels();
      copy->setBit(5, 3, !copy->bit(5, 3));
    } else {
      ASSERT_EQ(copy->create(model, def->widthPx, def->heightPx), host::PixelStatus::Ok);
    }
    ASSERT_EQ(def->setPixels(copy, def->widthPx, def->heightPx), host::Es::Ok);
    def->modified = true;
    edited = *copy;
  }
  host::PixelBuffer onDisk() {
    host::PixelBuffer read;
    std::string error;
    EXPECT_TRUE(host::readImageFile(path, &read, nullptr, &error)) << error;
    return read;
  }
  bool modified() {
    auto def = s.db().open<host::ImageDef>(defId, host::OpenMode::ForRead);
    return def && def->modified;
  }

  fs::path dir;
  Session s;
  imagetest::Catalogue texts{saveTexts()};
  std::string path, before;
  host::ObjectId defId;
  host::PixelBuffer edited;
};

bool samePixels(const host::PixelBuffer &a, const host::PixelBuffer &b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.bit(x, y) != b.bit(x, y)) return false;
  return true;
}

} // namespace

TEST(SaveDefImage, ReplacesTheFileThroughAClaimedName) {
  SaveFixture f("replace");
  f.edit();
  // Somebody else's file holds the first temporary name: it stays theirs.
  { std::ofstream(f.dir / "vyr1.tif") << "theirs"; }
  EXPECT_EQ(SaveDefImage(f.defId, f.path.c_str(), 5), 1) << f.s.out;
  EXPECT_TRUE(samePixels(f.onDisk(), f.edited));
  EXPECT_EQ(bytesOf(f.dir / "vyr1.tif"), "theirs");
  EXPECT_EQ(othersIn(f.dir, {"scan.tif", "vyr1.tif"}), std::vector<std::string>{});
  EXPECT_FALSE(f.modified());
  EXPECT_EQ(f.s.count("#889 " + f.path), 1u) << f.s.out;
}

TEST(SaveDefImage, FailuresLeaveTheOldFileAndNoTemporary) {
  struct Case {
    int type;
    host::PixelModel model;
  } cases[] = {
      {15, host::PixelModel::Bitonal}, // a codec not written here
      {12, host::PixelModel::Grey8},   // a bi-level format refuses a grey image while writing
  };
  for (const Case &c : cases) {
    SaveFixture f("fail" + std::to_string(c.type));
    f.edit(c.model);
    EXPECT_EQ(SaveDefImage(f.defId, f.path.c_str(), c.type), 0) << c.type;
    EXPECT_EQ(bytesOf(f.path), f.before) << c.type;
    EXPECT_EQ(othersIn(f.dir, {"scan.tif"}), std::vector<std::string>{}) << c.type;
    EXPECT_TRUE(f.modified()) << c.type;
  }
}

TEST(SaveDefImage, OwnFormatWhenTypeIsZero) {
  SaveFixture f("own");
  f.edit();
  EXPECT_EQ(SaveDefImage(f.defId, f.path.c_str(), 0), 1) << f.s.out;
  host::ImageFileInfo info;
  host::PixelBuffer read;
  std::string error;
  ASSERT_TRUE(host::readImageFile(f.path, &read, &info, &error)) << error;
  EXPECT_EQ(info.tiffCompression, 4);
  EXPECT_TRUE(samePixels(read, f.edited));
}

TEST(SaveModifiedImagesAsk, WithoutDialogsAsksOnTheCommandLine) {
  struct Case {
    const char *script;
    bool saved;
  } cases[] = {{"Yes\n", true}, {"No\n", false}, {"", false}};
  for (const Case &c : cases) {
    SaveFixture f(std::string("ask") + (c.saved ? "yes" : "no") + std::to_string(std::strlen(c.script)),
                  c.script);
    f.edit();
    RastLayerTable.current->tiffCompression = 2;
    SaveModifiedImagesAsk(0);
    EXPECT_GE(f.s.count("#913 " + f.path), 1u) << f.s.out;
    if (c.saved) {
      EXPECT_TRUE(samePixels(f.onDisk(), f.edited)) << f.s.out;
      EXPECT_FALSE(f.modified());
    } else {
      EXPECT_EQ(bytesOf(f.path), f.before) << c.script;
      EXPECT_TRUE(f.modified());
    }
    EXPECT_EQ(othersIn(f.dir, {"scan.tif"}), std::vector<std::string>{});
  }
}

TEST(SaveModifiedImagesAsk, UnmodifiedImagesAreNotAskedFor) {
  SaveFixture f("unmodified", "Yes\n");
  SaveModifiedImagesAsk(0);
  EXPECT_EQ(f.s.count("#913"), 0u) << f.s.out;
  EXPECT_EQ(bytesOf(f.path), f.before);
}
