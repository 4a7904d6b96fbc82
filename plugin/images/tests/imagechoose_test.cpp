// Choosing images by count and by a pick in the drawing, and the image
// state's operations on the active image's definition and entity.
#include "plugin/images/tests/imagetest.h"

#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"

using imagetest::Session;
using imagetest::attachAt;
using imagetest::colourFile;
using imagetest::scratch;
using imagetest::writeTiff;

TEST(ChooseImageToSave, SeveralImagesArePickedAndTheEndOfTheScriptCancels) {
  // The first pick misses everything, the second hits the second image; the
  // next question meets the end of the script.
  Session s("50,50\n10.05,0.05\n");
  const std::string path = writeTiff(scratch("save") / "s.tif", 30, 30, 0);
  attachAt(s, path, 0, 0);
  const host::ObjectId second = attachAt(s, path, 10, 0);
  host::ObjectId chosen;
  EXPECT_EQ(ChooseImageToSave(0, &chosen), 1) << s.out;
  EXPECT_EQ(chosen, second);
  EXPECT_EQ(ChooseImageToSave(0, &chosen), 0);
}

TEST(ChooseImageToSave, ASingleImageIsTakenAndNoImageSaysSo) {
  Session s;
  host::ObjectId chosen;
  EXPECT_EQ(ChooseImageToSave(0, &chosen), 0);
  EXPECT_EQ(s.count("#1102"), 1u);
  const host::ObjectId only = attachAt(s, colourFile("save-one"), 0, 0);
  EXPECT_EQ(ChooseImageToSave(0, &chosen), 1);
  EXPECT_EQ(chosen, only);
}

TEST(ChooseColorImage, CountsOnlyColourImagesAndRefusesABitonalPick) {
  // Picks: the bitonal image (refused), then the second colour image.
  Session s("0.05,0.05\n20.05,0.05\n");
  host::ObjectId chosen;
  int count = -1;
  EXPECT_EQ(ChooseColorImage(0, &chosen, &count), 0);
  EXPECT_EQ(s.count("#1098"), 1u);
  attachAt(s, writeTiff(scratch("colour-b") / "b.tif", 30, 30, 0), 0, 0);
  const host::ObjectId first = attachAt(s, colourFile("colour-1"), 10, 0);
  EXPECT_EQ(ChooseColorImage(0, &chosen, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(chosen, first);
  const host::ObjectId second = attachAt(s, colourFile("colour-2"), 20, 0);
  s.out.clear();
  EXPECT_EQ(ChooseColorImage(0, &chosen, &count), 1) << s.out;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(chosen, second);
  EXPECT_EQ(s.count("#886"), 1u) << s.out;
}

TEST(ChooseImageToActivate, TwoColourImagesAndNoBitonalOneSaySo) {
  Session s;
  attachAt(s, colourFile("act-1"), 0, 0);
  attachAt(s, colourFile("act-2"), 10, 0);
  host::ObjectId chosen;
  EXPECT_EQ(ChooseImageToActivate(0, &chosen), 0);
  EXPECT_EQ(s.count("#1097"), 1u) << s.out;
}

TEST(ActiveImage, TouchResizeClipAndUpdate) {
  Session s;
  EXPECT_EQ(IsDrawingAvailable(), 1);
  const host::ObjectId id = attachAt(s, writeTiff(scratch("touch") / "t.tif", 40, 20, 0), 0, 0);
  ASSERT_EQ(SetActiveImage(id), 1);
  ASSERT_EQ(ZevInitializeImageState(0, nullptr, nullptr, nullptr, nullptr), 1) << s.out;
  const host::ObjectId def = GetZevState().GetImageDefId();
  auto pixelsOf = [&](host::ObjectId d) { return s.db().open<host::ImageDef>(d, host::OpenMode::ForRead)->pixels(); };
  const auto before = pixelsOf(def);
  ASSERT_TRUE(before->bit(0, 0));

  // Touching clears the picture into a new buffer: the old one (kept by
  // undo) is untouched.
  EXPECT_EQ(ZevTouchImage(), 1);
  const auto after = pixelsOf(def);
  EXPECT_NE(after, before);
  for (size_t i = 0; i < after->byteSize(); ++i) ASSERT_EQ(after->data()[i], 0);
  EXPECT_TRUE(before->bit(0, 0));

  // A new raster size reaches both definitions.
  EXPECT_EQ(ZevImageChangedSize(25, 50), 1) << s.out;
  for (host::ObjectId d : {def, GetZevState().GetPickDefId()}) {
    EXPECT_EQ(pixelsOf(d)->width(), 50);
    EXPECT_EQ(pixelsOf(d)->height(), 25);
  }

  int clipped = 0;
  EXPECT_EQ(IsActiveImageClipped(&clipped), 1);
  EXPECT_EQ(clipped, 0);
  {
    auto e = s.db().open<host::Entity>(id, host::OpenMode::ForWrite);
    std::get<host::ImageData>(*e->editData()).clipped = true;
  }
  EXPECT_EQ(IsActiveImageClipped(&clipped), 1);
  EXPECT_EQ(clipped, 1);
  EXPECT_EQ(UpdateActiveImageEntity(), 1);

  // Moving and scaling the entity through the state.
  const double origin[2] = {5, 6}, scale[2] = {2, 3};
  const host::ImageData was = s.image(id);
  EXPECT_EQ(ZevModifyImageEntity(origin, scale, 0), 1);
  const host::ImageData now = s.image(id);
  EXPECT_EQ(now.origin, (host::Point3d{5, 6, 0}));
  EXPECT_DOUBLE_EQ(now.u.x, was.u.x * 2);
  EXPECT_DOUBLE_EQ(now.v.y, was.v.y * 3);
  ZevReleaseState();
}
