// Image definitions and entities made for files: names in the image
// dictionary, resolution to dots per unit, the entity's size and placement
// from the file's resolution, and attaches that fail leaving the drawing as
// it was.
#include "plugin/images/tests/imagetest.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"

using imagetest::Session;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

constexpr double kPi = std::numbers::pi;

// The whole attach of one file with the attach's fixed arguments.
int attach(const std::string &path, std::string *name, host::ObjectId *id, int inches = 0, double rotation = 0,
           const double *at = nullptr) {
  // Without a point the image goes to 0,0; an `at` given must hold two doubles.
  const double origin[2] = {at ? at[0] : 0, at ? at[1] : 0};
  // The name goes in as a default and can come back changed, which is how tests learn the name the
  // definition really got.
  std::string n = "image";
  const int r = CreateImageDefAndEntity(n, path, origin, 1, 1, rotation, 0, 3, 1, inches, id, "");
  if (name) *name = n;
  return r;
}

} // namespace

// Each row gives a unit code, a resolution value and the dots per drawing unit expected. For codes
// 0, 1 and 9 the result is the plain reciprocal, so 0.5 gives 2; codes 2 and 5 divide 25.4 by the
// value, so 0.0847 gives about 299.9. Under code 5 both 0 and 10 fall back to 300.
TEST(ResolutionToDpi, FollowsTheUnitsTable) {
  struct Case {
    int units;
    double x, dpi;
  } cases[] = {
      {5, 0, 300},          {0, 0.5, 2},           {1, 0.25, 4},     {9, 0.5, 2},
      {2, 0.0847, 25.4 / 0.0847}, {3, 0.5, 2e-4},  {4, 0.5, 2e-6},   {5, 0.0847, 25.4 / 0.0847},
      {5, 10, 300},         {6, 0.1, 254 / 12.0},  {7, 0.1, 254 / 36.0}, {8, 0.1, 254 / 12.0 / 5280},
  };
  // The tolerance scales with the expected value because the results run from 2e-6 to 300; one
  // absolute tolerance would be too loose for the smallest or too strict for the largest.
  for (const Case &c : cases)
    EXPECT_NEAR(ResolutionToDpi(c.units, c.x), c.dpi, 1e-9 * c.dpi) << c.units << " " << c.x;
}

// The 18 characters are counted after the folder part, with either kind of slash. Within them the
// last dot cuts off the extension, and other characters that are not letters or digits turn into
// underscores, so x.y.tif gives x_y.
TEST(MakeDefNameFromFile, KeepsLettersAndDigitsOfTheFirst18Characters) {
  struct Case {
    const char *path, *name;
  } cases[] = {
      {"/scans/my plan-B.tif", "my_plan_B"},
      {"c:\\scans\\my plan-B.tif", "my_plan_B"},
      {"abcdefghijklmnop.tif", "abcdefghijklmnop"},        // the dot is within 18
      {"abcdefghijklmnopqrstu.tif", "abcdefghijklmnopqr"}, // cut before the dot is seen
      {"/scans/x.y.tif", "x_y"},
      {"/scans/.tif", "image"},                            // nothing left: the default stays
      {"/scans/", "image"},
      {"/scans/plän.tif", "pl__n"},                        // a two-byte letter is two bytes
  };
  for (const Case &c : cases) {
    // The name is set anew for each case, since a path that yields no characters leaves it as it
    // came in.
    std::string name = "image";
    MakeDefNameFromFile(name, c.path);
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// Attaching a file again doesn't share the first definition: the second gets its own, under the
// name with _1 added because "scan" is taken.
TEST(CreateImageDef, SameFileTwiceGetsASuffixedSecondName) {
  Session s;
  const std::string path = writeTiff(scratch("twice") / "scan.tif", 40, 30, 200);
  host::ObjectId first, second;
  ASSERT_EQ(attach(path, nullptr, &first), 1) << s.out;
  ASSERT_EQ(attach(path, nullptr, &second), 1) << s.out;
  EXPECT_EQ(s.imageNames(), (std::vector<std::string>{"scan", "scan_1"}));
  EXPECT_NE(s.image(first).definition, s.image(second).definition);
}

// The file's own name, with its space and hyphen, isn't usable in the dictionary, so the
// cleaned-up form is used and handed back through the name argument.
TEST(CreateImageDef, AFileNameTheDrawingRefusesIsMadeFromTheFile) {
  Session s;
  const std::string path = writeTiff(scratch("badname") / "my plan-B.tif", 16, 16, 0);
  std::string name;
  ASSERT_EQ(attach(path, &name, nullptr), 1) << s.out;
  EXPECT_EQ(name, "my_plan_B");
  EXPECT_EQ(s.imageNames(), std::vector<std::string>{"my_plan_B"});
}

TEST(CreateImageDef, NoFreeNameLeavesNoDefinitionBehind) {
  Session s;
  const std::string path = writeTiff(scratch("full") / "x.tif", 16, 16, 0);
  // Takes x and x_1 to x_99, 100 names in all, so that every suffix tried is already in use.
  for (int n = 0; n <= 99; ++n)
    ASSERT_EQ(s.db().addImageDef(std::make_unique<host::ImageDef>(), n == 0 ? "x" : "x_" + std::to_string(n)),
              host::Es::Ok);
  const int defs = s.liveCount("IMAGEDEF");
  std::string name = "image";
  host::ObjectId def;
  EXPECT_EQ(CreateImageDef(name, path, &def, nullptr, nullptr, nullptr, nullptr), kImageStatusNoName);
  // The live count matters as well as the dictionary: a definition made before the name search
  // failed would show up here.
  EXPECT_EQ(s.liveCount("IMAGEDEF"), defs);
  EXPECT_EQ(s.imageNames().size(), 100u);
}

TEST(CreateImageDef, MissingOrUnreadableFilesChangeNothing) {
  Session s;
  const auto dir = scratch("missing");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is read.
  std::ofstream(dir / "junk.tif") << "not a picture";
  std::filesystem::create_directories(dir / "folder.tif");
  for (const std::string &path :
       {(dir / "none.tif").string(), (dir / "junk.tif").string(), (dir / "folder.tif").string(), std::string()}) {
    // Cleared for each path so that the count below proves one message per failure, not a total.
    s.out.clear();
    std::string name = "image";
    host::ObjectId def;
    EXPECT_NE(CreateImageDef(name, path, &def, nullptr, nullptr, nullptr, nullptr), 0) << path;
    EXPECT_EQ(s.count("#892"), 1u) << path << s.out;
  }
  EXPECT_EQ(s.liveCount("IMAGEDEF"), 0);
  EXPECT_EQ(s.liveCount("IMAGE"), 0);
}

// u and v are the steps of one pixel, so the size is step times pixel count: 3000 pixels at 300
// dpi are 10 inches, or 254 mm, and 8 rows are about 0.677 mm.
TEST(CreateImageEntity, A300DpiScanIsItsPaperSizeInMillimetres) {
  Session s;
  const std::string path = writeTiff(scratch("mm") / "wide.tif", 3000, 8, 300);
  host::ObjectId id;
  ASSERT_EQ(attach(path, nullptr, &id, 0), 1) << s.out;
  const host::ImageData image = s.image(id);
  EXPECT_NEAR(image.u.x * image.width, 254.0, 1e-6);
  EXPECT_NEAR(image.v.y * image.height, 8 * 25.4 / 300, 1e-9);
  EXPECT_EQ(image.u.y, 0);
  EXPECT_TRUE(image.displayOptions & host::kImageTransparent);
  // In an inch drawing the same file is ten inches wide.
  host::ObjectId inches;
  ASSERT_EQ(attach(path, nullptr, &inches, 1), 1);
  EXPECT_NEAR(s.image(inches).u.x * 3000, 10.0, 1e-9);
}

// At 254 dpi a pixel is 0.1 mm, so the image measures 25.4 by 12.7. Turning it about its origin
// would swing it left of or below the point, and the origin is shifted to make up for that. At a
// quarter turn v points left, so the origin moves right by the height, 12.7; at minus a quarter
// turn u points down, so it moves up by the width, 25.4.
TEST(CreateImageEntity, ARotatedImageStillExtendsUpAndRightOfThePoint) {
  Session s;
  const std::string path = writeTiff(scratch("turned") / "t.tif", 254, 127, 25.4 / 1.0 * 10); // 0.1 mm a pixel
  const double at[2] = {100, 50};
  struct Case {
    double rotation, dx, dy;
  } cases[] = {{0, 0, 0}, {kPi, 25.4, 12.7}, {kPi / 2, 12.7, 0}, {-kPi / 2, 0, 25.4}};
  for (const Case &c : cases) {
    host::ObjectId id;
    ASSERT_EQ(attach(path, nullptr, &id, 0, c.rotation, at), 1);
    const host::ImageData image = s.image(id);
    EXPECT_NEAR(image.origin.x, at[0] + c.dx, 1e-9) << c.rotation;
    EXPECT_NEAR(image.origin.y, at[1] + c.dy, 1e-9) << c.rotation;
    // Every corner lies up and to the right of the point.
    for (double sx : {0.0, 1.0})
      for (double sy : {0.0, 1.0}) {
        // sx and sy pick the corner: 0 stays at the origin, 1 goes the full width or height along
        // u or v.
        const double x = image.origin.x + sx * image.u.x * image.width + sy * image.v.x * image.height;
        const double y = image.origin.y + sx * image.u.y * image.width + sy * image.v.y * image.height;
        // The slack absorbs rounding, as the cosine of a quarter turn is not exactly zero in
        // doubles.
        EXPECT_GE(x, at[0] - 1e-9);
        EXPECT_GE(y, at[1] - 1e-9);
      }
  }
}

// With no resolution in the file, 300 dots make one drawing unit whatever that unit is: 600 by 300
// pixels become 2 by 1 even in millimetres, with no factor of 25.4.
TEST(CreateImageEntity, AScanWithoutResolutionIs300DotsPerUnit) {
  Session s;
  const std::string path = writeTiff(scratch("nores") / "plain.tif", 600, 300, 0);
  host::ObjectId id;
  ASSERT_EQ(attach(path, nullptr, &id), 1);
  EXPECT_NEAR(s.image(id).u.x * 600, 2.0, 1e-12);
  EXPECT_NEAR(s.image(id).v.y * 300, 1.0, 1e-12);
}

TEST(CreateImageDefAndEntity, LinksTheEntityToItsDefinitionWithReactorsOnAfterwards) {
  Session s;
  const std::string path = writeTiff(scratch("link") / "scan.tif", 64, 48, 200);
  host::ObjectId id;
  ASSERT_EQ(attach(path, nullptr, &id), 1);
  const host::ImageData image = s.image(id);
  auto def = s.db().open<host::ImageDef>(image.definition, host::OpenMode::ForRead);
  ASSERT_TRUE(def);
  // Exactly one entity must be counted; the link made during the attach is what the definition
  // counts by.
  EXPECT_EQ(def->entityCount(), 1);
  EXPECT_EQ(def->widthPx, 64);
  EXPECT_EQ(def->heightPx, 48);
  EXPECT_TRUE(def->isLoaded());
  EXPECT_TRUE(s.db().imageDefReactorsEnabled());
  // The raster unit follows the drawing's units: millimetres here.
  host::ObjectId vars;
  ASSERT_EQ(s.db().rasterVariables(&vars, false), host::Es::Ok);
  EXPECT_EQ(s.db().open<host::RasterVariables>(vars, host::OpenMode::ForRead)->units, host::ResolutionUnit::Millimetre);
}

// Neither id exists in a new drawing, so the attach fails. The reactor switch belongs to the whole
// database, so an early return that left it off would affect later images too.
TEST(AttachDefReactor, SwitchesDefinitionReactorsBackOnWhenItFails) {
  Session s;
  host::ObjectId reactor;
  EXPECT_NE(AttachDefReactor(host::ObjectId{999999}, host::ObjectId{999998}, &reactor), 0);
  EXPECT_TRUE(s.db().imageDefReactorsEnabled());
}

TEST(EraseDbObject, ErasesOnceAndSaysWhenTheObjectIsUnknown) {
  Session s;
  host::ObjectId def;
  ASSERT_EQ(s.db().addImageDef(std::make_unique<host::ImageDef>(), "d", &def), host::Es::Ok);
  EXPECT_EQ(EraseDbObject(def), 1);
  // An erased object can still be reached through peek and only carries a mark, which is why live
  // counts have to skip it.
  EXPECT_TRUE(s.db().peek(def)->isErased());
  EXPECT_EQ(EraseDbObject(host::ObjectId{424242}), 0);
  // One message after both calls shows that the successful erase printed nothing.
  EXPECT_EQ(s.count("Can't open object to erase from ACAD database"), 1u) << s.out;
}

TEST(AttachImage, SaysWhatItAttachedOrThatItCouldNot) {
  Session s;
  const std::string path = writeTiff(scratch("attachimage") / "sheet.tif", 32, 32, 200);
  const double origin[2] = {0, 0};
  host::ObjectId id;
  ASSERT_EQ(AttachImage(path, 0, &id, origin, "SCANS", 3), 1) << s.out;
  // Success reports the definition's name, while failure below reports the full path that was
  // asked for.
  EXPECT_EQ(s.count("#789 sheet"), 1u) << s.out;
  EXPECT_EQ(LastAttachedImageName(), "sheet");
  EXPECT_EQ(s.db().open<host::Entity>(id, host::OpenMode::ForRead)->layer(), "SCANS");
  s.out.clear();
  const std::string missing = (scratch("attachimage-missing") / "none.tif").string();
  EXPECT_EQ(AttachImage(missing, 0, &id, origin, "", 3), 0);
  EXPECT_EQ(s.count("#788 " + missing), 1u) << s.out;
  // Still the one image from the first call: the failed attach added no entity.
  EXPECT_EQ(s.liveCount("IMAGE"), 1);
}
