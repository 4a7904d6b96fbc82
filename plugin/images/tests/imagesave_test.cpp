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
#include "korvane/rio/formatkeys.h"

namespace fs = std::filesystem;
using imagetest::Session;

namespace {

// Messages are replaced by their numbers, so a test can count "#889" plus a path in the session
// output without depending on the wording.
std::map<int, std::string> saveTexts() {
  auto t = imagetest::imageTexts();
  for (int n : {872, 873, 888, 1004, 1127, 1165}) t[n] = "#" + std::to_string(n);
  for (int n : {887, 889, 890, 913, 1003}) t[n] = "#" + std::to_string(n) + " %s";
  t[891] = "#891 %d";
  t[135] = "YES";
  t[136] = "Y";
  t[137] = "NO";
  t[138] = "N";
  return t;
}

std::string bytesOf(const fs::path &path) {
  // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Names in the folder other than the given ones.
std::vector<std::string> othersIn(const fs::path &dir, std::initializer_list<std::string> known) {
  std::vector<std::string> names;
  // Directory order is unspecified, so callers only compare the result with an empty list.
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) names.push_back(n);
  }
  return names;
}

// Each fixture owns a scratch folder, a session and one image definition. A test edits the image,
// saves it, then compares the file with either the edited pixels or the bytes from before.
struct SaveFixture {
  // The image's file is a G4 TIFF named scan.tif, or scan.<ext> written as
  // that kind when one is given.
  explicit SaveFixture(const std::string &name, const std::string &script = "", const std::string &ext = "",
                       host::ImageFileKind kind = host::ImageFileKind::Tiff)
      : dir(imagetest::scratch(name)), s(script) {
    if (ext.empty()) {
      path = imagetest::writeTiff(dir / "scan.tif", 64, 40, 200);
    } else {
      path = (dir / ("scan." + ext)).string();
      host::ImageWriteOptions options;
      options.kind = kind;
      // Only the bi-level kind needs a raster format code, and it is taken from the file name, so
      // the extension decides which one is written.
      options.rasterFormat = kind == host::ImageFileKind::Bilevel ? FormatCodeFromName(path.c_str()) : 0;
      std::string error;
      EXPECT_TRUE(host::writeImageFile(imagetest::bitonalPicture(64, 40, 200), path, options, &error)) << error;
    }
    // Read before any edit or save, so equal bytes later prove that the file was left alone.
    before = bytesOf(path);
    std::string defName = "scan";
    int w = 0, h = 0, units = 0;
    double res[2] = {};
    // Success is 0 here, but 1 for CreateImageDefAndEntity in place().
    EXPECT_EQ(CreateImageDef(defName, path, &defId, &w, &h, &units, res), 0);
    FillKeywordTables();
  }
  // An image entity showing the definition, as the drawing-save pass wants.
  void place() {
    std::string name = "scan";
    const double origin[2] = {0, 0};
    host::ObjectId entityId;
    ASSERT_EQ(CreateImageDefAndEntity(name, path, origin, 1, 1, 0, 0, 3, 1, 0, &entityId, ""), 1) << s.out;
    auto image = s.db().open<host::Entity>(entityId, host::OpenMode::ForRead);
    ASSERT_TRUE(image);
    // edit() and modified() work on defId, so it must be the definition the placed entity shows.
    defId = std::get<host::ImageData>(image->data()).definition;
  }
  // Inverts one pixel of the loaded image and marks it modified.
  void edit(host::PixelModel model = host::PixelModel::Bitonal) {
    auto def = s.db().open<host::ImageDef>(defId, host::OpenMode::ForWrite);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(def);
    // The change is made in a separate buffer and handed over whole, so the loaded pixels are not
    // altered in place.
    auto copy = std::make_shared<host::PixelBuffer>();
    if (model == host::PixelModel::Bitonal) {
      *copy = *def->pixels();
      copy->setBit(5, 3, !copy->bit(5, 3));
    } else {
      // For other pixel models a new buffer of the same size takes the place of the loaded image.
      // It serves to give a writer a model it refuses.
      ASSERT_EQ(copy->create(model, def->widthPx, def->heightPx), host::PixelStatus::Ok);
    }
    ASSERT_EQ(def->setPixels(copy, def->widthPx, def->heightPx), host::Es::Ok);
    def->modified = true;
    // Kept by value, so the expected pixels do not depend on what the save does with the
    // definition.
    edited = *copy;
  }
  host::PixelBuffer onDisk() {
    host::PixelBuffer read;
    std::string error;
    // A failed read is reported here and the test continues with whatever the buffer holds.
    EXPECT_TRUE(host::readImageFile(path, &read, nullptr, &error)) << error;
    return read;
  }
  bool modified() {
    auto def = s.db().open<host::ImageDef>(defId, host::OpenMode::ForRead);
    return def && def->modified;
  }

  // Members are built in this order: the folder and session first, then the texts, all before the
  // constructor body creates the definition. Moving texts below or into the body would change what
  // the first calls find.
  fs::path dir;
  Session s;
  imagetest::Catalogue texts{saveTexts()};
  std::string path, before;
  host::ObjectId defId;
  host::PixelBuffer edited;
};

bool samePixels(const host::PixelBuffer &a, const host::PixelBuffer &b) {
  // The sizes must agree first, since the loops use the bounds of a for both images.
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
  // A temporary name must be claimed only if it is free. With vyr1.tif taken, the save has to use
  // another name and leave this content alone.
  EXPECT_EQ(bytesOf(f.dir / "vyr1.tif"), "theirs");
  // The temporary file must be gone once it has replaced scan.tif.
  EXPECT_EQ(othersIn(f.dir, {"scan.tif", "vyr1.tif"}), std::vector<std::string>{});
  EXPECT_FALSE(f.modified());
  EXPECT_EQ(f.s.count("#889 " + f.path), 1u) << f.s.out;
}

TEST(SaveDefImage, FailuresLeaveTheOldFileAndNoTemporary) {
  struct Case {
    int type;
    // Type 16 has no writer in ImageWriteOptionsForType, while 12 gets the bi-level writer and
    // fails only on the pixels, so a failure both before and during writing is covered.
    host::PixelModel model;
  } cases[] = {
      {16, host::PixelModel::Bitonal}, // a codec not written here
      {12, host::PixelModel::Grey8},   // a bi-level format refuses a grey image while writing
  };
  for (const Case &c : cases) {
    SaveFixture f("fail" + std::to_string(c.type));
    f.edit(c.model);
    EXPECT_EQ(SaveDefImage(f.defId, f.path.c_str(), c.type), 0) << c.type;
    EXPECT_EQ(bytesOf(f.path), f.before) << c.type;
    EXPECT_EQ(othersIn(f.dir, {"scan.tif"}), std::vector<std::string>{}) << c.type;
    // The flag is cleared only by a successful save; otherwise the edits would no longer be
    // offered for saving.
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
  // Type 0 keeps the format of the file being replaced: the fixture wrote a G4 TIFF, so
  // compression 4 must come back.
  EXPECT_EQ(info.tiffCompression, 4);
  EXPECT_TRUE(samePixels(read, f.edited));
}

TEST(SaveModifiedImagesAsk, WithoutDialogsAsksOnTheCommandLine) {
  struct Case {
    const char *script;
    bool saved;
  } cases[] = {{"Yes\n", true}, {"No\n", false}, {"", false}};
  // The empty script gives no answer at all, which must count as no.
  for (const Case &c : cases) {
    // The script length keeps the folders apart: "No" with its newline gives askno3 and the empty
    // script askno0.
    SaveFixture f(std::string("ask") + (c.saved ? "yes" : "no") + std::to_string(std::strlen(c.script)),
                  c.script);
    f.edit();
    RastLayerTable.current->tiffCompression = 2;
    SaveModifiedImagesAsk(0);
    // At least once, since the question may appear in the output more than once.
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
  // The Yes is ready in the script, so a question asked by mistake would be accepted and show up
  // in the output.
  SaveFixture f("unmodified", "Yes\n");
  SaveModifiedImagesAsk(0);
  EXPECT_EQ(f.s.count("#913"), 0u) << f.s.out;
  EXPECT_EQ(bytesOf(f.path), f.before);
}

TEST(SaveModifiedImages, EachImageGoesBackInItsOwnFilesFormat) {
  using host::ImageFileKind;
  const struct {
    const char *ext;
    // The kind read back can differ from the kind written: a pcx file reads as Bilevel and a g4
    // file as Tiff. The check after the save uses the reader's answer.
    ImageFileKind written, read;
  } cases[] = {
      {"bmp", ImageFileKind::Bmp, ImageFileKind::Bmp},         {"pcx", ImageFileKind::Pcx, ImageFileKind::Bilevel},
      {"png", ImageFileKind::Png, ImageFileKind::Png},         {"tga", ImageFileKind::Tga, ImageFileKind::Tga},
      {"cg4", ImageFileKind::Bilevel, ImageFileKind::Bilevel}, {"g4", ImageFileKind::Bilevel, ImageFileKind::Tiff},
  };
  for (const auto &c : cases) {
    SaveFixture f(std::string("own_") + c.ext, "", c.ext, c.written);
    // Must come before edit(), because place() sets defId again and the edit has to reach that
    // definition.
    f.place();
    f.edit();
    EXPECT_EQ(SaveModifiedImages(), 1) << f.s.out;
    host::PixelBuffer read;
    host::ImageFileInfo info;
    std::string error;
    ASSERT_TRUE(host::readImageFile(f.path, &read, &info, &error)) << error;
    EXPECT_EQ(info.kind, c.read) << c.ext;
    // Formats such as bmp and png can hold colour too, so the save must not widen a bitonal image.
    EXPECT_EQ(read.model(), host::PixelModel::Bitonal) << c.ext;
    EXPECT_TRUE(samePixels(read, f.edited)) << c.ext;
    EXPECT_FALSE(f.modified()) << c.ext;
    EXPECT_EQ(othersIn(f.dir, {"scan." + std::string(c.ext)}), std::vector<std::string>{}) << c.ext;
  }
}

TEST(SaveDefImage, UnderANewNameTheDefinitionFollowsTheImage) {
  SaveFixture f("saveas");
  f.edit();
  const std::string other = (f.dir / "copy.bmp").string();
  EXPECT_EQ(SaveDefImage(f.defId, other.c_str(), 15), 1) << f.s.out;
  EXPECT_EQ(bytesOf(f.path), f.before);
  auto def = f.s.db().open<host::ImageDef>(f.defId, host::OpenMode::ForRead);
  ASSERT_TRUE(def);
  // Both file names move to the copy, so later saves and reloads do not go back to scan.tif.
  EXPECT_EQ(def->activeFile, other);
  EXPECT_EQ(def->sourceFile, other);
}

TEST(SaveDefImage, FailingPathsLeaveTheDrawingTheImageAndTheFiles) {
  SaveFixture f("paths");
  f.edit();
  fs::create_directories(f.dir / "folder.tif");
  // One target lies in a folder that does not exist, the other is itself a folder. Both run on one
  // fixture, so the first failure must leave the state intact for the second.
  const std::string targets[] = {(f.dir / "missing" / "scan.tif").string(), (f.dir / "folder.tif").string()};
  for (const std::string &target : targets) {
    EXPECT_EQ(SaveDefImage(f.defId, target.c_str(), 5), 0) << target;
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(bytesOf(f.path), f.before);
    // A newly created "missing" folder would be listed here too, so the save must not make the
    // parent folder.
    EXPECT_EQ(othersIn(f.dir, {"scan.tif", "folder.tif"}), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(f.dir / "folder.tif"));
    auto def = f.s.db().open<host::ImageDef>(f.defId, host::OpenMode::ForRead);
    EXPECT_EQ(def->activeFile, f.path);
  }
  // The image's own file gone: its format cannot be told, so TIFF it is.
  fs::remove(f.path);
  EXPECT_EQ(SaveDefImage(f.defId, f.path.c_str(), 0), 1) << f.s.out;
  host::ImageFileInfo info;
  host::PixelBuffer read;
  std::string error;
  ASSERT_TRUE(host::readImageFile(f.path, &read, &info, &error)) << error;
  EXPECT_EQ(info.kind, host::ImageFileKind::Tiff);
  // The original had compression 4, but with the file gone that is unknown and the result is
  // compression 1.
  EXPECT_EQ(info.tiffCompression, 1);
  EXPECT_TRUE(samePixels(read, f.edited));
}

TEST(WarnReadOnlyImages, SaysOnceWhenSomeImageFileCannotBeWritten) {
  SaveFixture f("readonly");
  WarnReadOnlyImages();
  EXPECT_EQ(f.s.count("#1165"), 0u) << f.s.out;
  // A second image whose file is gone, and a third.
  for (const char *name : {"b", "c"}) {
    // The file has to exist while the definition is created from it, and is removed only
    // afterwards.
    const std::string path = imagetest::writeTiff(f.dir / (std::string(name) + ".tif"), 8, 8, 0);
    std::string defName = name;
    host::ObjectId id;
    int w = 0, h = 0, units = 0;
    double res[2] = {};
    ASSERT_EQ(CreateImageDef(defName, path, &id, &w, &h, &units, res), 0);
    fs::remove(path);
  }
  WarnReadOnlyImages();
  // Two files are gone by now, yet the message comes once for the whole drawing, not once per
  // image.
  EXPECT_EQ(f.s.count("#1165"), 1u) << f.s.out;
}
