// The active image: the record and its reset, activation with the pick
// definition and the image reactor, deactivation, the reactor's sequences,
// the error texts, and the pixel <-> drawing transforms of turned, scaled
// and mirrored images.
#include "plugin/images/tests/imagetest.h"

#include <cmath>
#include <numbers>

#include "plugin/commands/layerstate.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"

using imagetest::Session;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// The tests compare the global state record, the image reactor and the drawing's objects with what
// activation, editing, erasing or release should leave. placeImage serves the transform tests,
// which need geometry but no pixels; attachAndActivate writes a real TIFF and runs the full
// activation for the reactor and pick image tests. Where a test edits an entity it does so in a
// brace scope, since the close at the brace sends the notification, and it checks the state only
// afterwards.
constexpr double kPi = std::numbers::pi;

// An image entity of the given size with origin, u and v (one pixel each),
// on a definition without pixels.
host::ObjectId placeImage(host::Database &db, host::Point3d origin, host::Vector3d u, host::Vector3d v, int width,
                          int height) {
  host::ObjectId def;
  EXPECT_EQ(db.addImageDef(std::make_unique<host::ImageDef>(), "", &def), host::Es::Ok);
  host::ImageData image;
  image.definition = def;
  image.origin = origin;
  image.u = u;
  image.v = v;
  image.width = width;
  image.height = height;
  host::ObjectId id;
  EXPECT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData{image}), {}, &id), host::Es::Ok);
  EXPECT_EQ(db.linkImage(id, def), host::Es::Ok);
  return id;
}

// Attaches a bitonal TIFF and makes it active as activation does.
host::ObjectId attachAndActivate(Session &s, const std::string &name, int width = 40, int height = 30) {
  const std::string path = writeTiff(scratch(name) / "scan.tif", width, height, 200);
  const double origin[2] = {0, 0};
  std::string defName = "image";
  host::ObjectId id;
  EXPECT_EQ(CreateImageDefAndEntity(defName, path, origin, 1, 1, 0, 0, 3, 1, 0, &id, ""), 1) << s.out;
  EXPECT_EQ(SetActiveImage(id), 1);
  double dpiX = 0, dpiY = 0;
  int w = 0, h = 0;
  EXPECT_EQ(ZevInitializeImageState(0, &dpiX, &dpiY, &w, &h), 1) << s.out;
  EXPECT_NEAR(dpiX, 200, 1e-9);
  EXPECT_NEAR(dpiY, 200, 1e-9);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  return id;
}

// A failed dictionary lookup gives a null id, so the checks after a release need only isNull and
// no separate case for a missing dictionary.
host::ObjectId gcPickEntry(host::Database &db) {
  host::ObjectId dictId;
  if (db.namedDictionary(kGcImageDefDict, &dictId, false) != host::Es::Ok) return {};
  return db.open<host::Dictionary>(dictId, host::OpenMode::ForRead)->find(kGcImageKey);
}

} // namespace

// Five of the six ids get a value first; the definition id is only read. Mode 2 is set because 1
// is the value after a reset, so leaving it at 1 would prove nothing.
TEST(ZevState, StartsResetAndResetsEveryField) {
  CZevState &state = GetZevState();
  EXPECT_EQ(&state, &GetZevState());
  state.SetImageId(host::ObjectId{1});
  state.SetPickImageId(host::ObjectId{2});
  state.SetPickDefId(host::ObjectId{3});
  state.SetTargetId(host::ObjectId{4});
  state.SetSaveDefId(host::ObjectId{5});
  state.SetMode(2);
  ResetZevState();
  for (host::ObjectId id : {state.GetImageId(), state.GetImageDefId(), state.GetPickImageId(), state.GetPickDefId(),
                            state.GetTargetId(), state.GetSaveDefId()})
    EXPECT_TRUE(id.isNull());
  EXPECT_EQ(state.GetMode(), 1);
}

TEST(ZevState, WithoutAnImageEveryOperationRefusesAndTheMessageShowsOnce) {
  Session s;
  EXPECT_EQ(SetActiveImage(host::kNullId), 0);
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
  // Counted before the refused calls and compared at the end, to show that none of them adds an
  // object to the drawing.
  const int objects = static_cast<int>(s.db().allIds().size());
  EXPECT_EQ(IsImageActive(), 0);
  EXPECT_EQ(s.count("#858"), 1u);
  // Clearing here makes the next count cover the five calls below, which between them must print
  // the text exactly once.
  s.out.clear();
  EXPECT_EQ(ZevIsDefLoaded(), 0);
  int flag = 0;
  EXPECT_EQ(IsActiveImageClipped(&flag), 0);
  EXPECT_EQ(UpdateActiveImageEntity(), 0);
  EXPECT_EQ(InitImageCoordinates(), 0);
  EXPECT_EQ(ZevTouchImage(), 0);
  EXPECT_EQ(s.count("#858"), 1u);
  EXPECT_EQ(GetZevState().UpdateDefFromImage(), 0);
  EXPECT_EQ(s.count(" Image entity not set\n"), 1u);
  EXPECT_EQ(static_cast<int>(s.db().allIds().size()), objects);
}

TEST(ZevReportError, MapsCodesToTexts) {
  Session s;
  // A null text means the code must print nothing. Codes 1 to 3 share one text, 4 has its own, and
  // 5 and 7 to 9 share a third.
  struct Case {
    int code;
    const char *text;
  } cases[] = {{0, nullptr}, {1, "#783"}, {2, "#783"}, {3, "#783"}, {4, "#784"}, {5, "#785"},
               {6, nullptr}, {7, "#785"}, {8, "#785"}, {9, "#785"}, {10, nullptr}};
  for (const Case &c : cases) {
    s.out.clear();
    ZevReportError(c.code, "test", 0);
    if (c.text) EXPECT_EQ(s.count(c.text), 1u) << c.code;
    else EXPECT_EQ(s.out, "") << c.code;
  }
}

TEST(ImageTransforms, PixelToModelAndBackForTurnedScaledAndMirroredImages) {
  Session s;
  struct Case {
    host::Point3d origin;
    host::Vector3d u, v;
    double rotation;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0},
      {{12.5, -3, 0}, {0.254, 0, 0}, {0, 0.254, 0}, 0},
      {{5, 5, 0}, {0, -2, 0}, {2, 0, 0}, 3 * kPi / 2},                       // u along -y
      {{1, 2, 0}, {std::cos(0.3) * 0.5, std::sin(0.3) * 0.5, 0}, {-std::sin(0.3) * 0.5, std::cos(0.3) * 0.5, 0}, 0.3},
      {{100, 0, 0}, {-1, 0, 0}, {0, 1, 0}, kPi},                             // mirrored across y
      {{0, 0, 0}, {0.5, 0, 0}, {0, -0.25, 0}, 0},                            // mirrored rows, unequal scales
  };
  for (const Case &c : cases) {
    const host::ObjectId id = placeImage(s.db(), c.origin, c.u, c.v, 300, 200);
    ASSERT_EQ(ComputeImageTransforms(id), 1);
    // The expected angle is the direction of u alone, taken from 0 up to a full turn: u along -y
    // gives 3 * pi / 2, not -pi / 2, and the flipped v of the last case leaves it 0.
    EXPECT_NEAR(GetImageRotation(), c.rotation, 1e-12);
    EXPECT_EQ(IsImageRotated(), c.rotation != 0);
    // No resolution: 300 pixels a unit at scale 1.
    EXPECT_NEAR(GetImageScaleVector().x, c.u.length() * 300, 1e-12);
    EXPECT_NEAR(GetImageScaleVector().y, c.v.length() * 300, 1e-12);
    // The top-left corner of pixel (0, 0) is origin + height * v.
    double corner[2] = {0, 0};
    PixelToModel(corner);
    EXPECT_NEAR(corner[0], c.origin.x + 200 * c.v.x, 1e-9);
    EXPECT_NEAR(corner[1], c.origin.y + 200 * c.v.y, 1e-9);
    for (double px : {0.5, 17.25, 299.5})
      for (double py : {0.5, 3.0, 199.75}) {
        double p[2] = {px, py};
        PixelToModel2(p);
        // Rows count down from the top while v points from the bottom row up, hence 200 - py. In
        // the second case pixel (0.5, 0.5) lands at x = 12.5 + 0.5 * 0.254 = 12.627 and y = -3 +
        // 199.5 * 0.254 = 47.673.
        EXPECT_NEAR(p[0], c.origin.x + px * c.u.x + (200 - py) * c.v.x, 1e-9);
        EXPECT_NEAR(p[1], c.origin.y + px * c.u.y + (200 - py) * c.v.y, 1e-9);
        // The point is converted in place, so p holds the model position here and has to return to
        // the pixel it started from.
        ModelToPixel(p);
        EXPECT_NEAR(p[0], px, 1e-9);
        EXPECT_NEAR(p[1], py, 1e-9);
      }
  }
}

TEST(ImageTransforms, AFailedComputationKeepsTheLastTransforms) {
  Session s;
  // An origin off zero and a scale of 2 give a matrix that differs from the identity, so a failed
  // call that reset it would be noticed.
  const host::ObjectId id = placeImage(s.db(), {3, 4, 0}, {2, 0, 0}, {0, 2, 0}, 10, 10);
  ASSERT_EQ(ComputeImageTransforms(id), 1);
  const host::Matrix3d before = ImagePixelToModelMatrix();
  EXPECT_EQ(ComputeImageTransforms(host::kNullId), 0);
  EXPECT_EQ(ComputeImageTransforms(host::ObjectId{987654}), 0);
  EXPECT_EQ(ImagePixelToModelMatrix().m, before.m);
}

TEST(ImageTransforms, ImageScaleFromTheModelToPixelMatrix) {
  Session s;
  // Each case gives the wanted model-to-pixel matrix's linear part; the
  // image is made with its inverse.
  struct Case {
    // The expected scale equals the length of the first row (a, b). In four cases the column (a,
    // c) is just as long; only the fourth tells them apart, with sqrt(0.36 + 0.28) = 0.8 for the
    // column against sqrt(0.36 + 0.64) = 1 for the row.
    double a, b, c, d, scale;
  } cases[] = {
      {2, 0, 0, 2, 2},               // scale 2 whatever the first row
      {2, 1.5, -1.5, 2, 2.5},
      {0, 0.5, -0.5, 0, 0.5},        // scale 0.5, first row (0, 0.5)
      {0.6, 0.8, -0.5291502622129181, 0.6, 1.0}, // scale 0.8, first row (0.6, 0.8)
      {0.25, 0, 0, 0.25, 0.25},
  };
  for (const Case &c : cases) {
    // Minv maps model x to column 0 of [[a, b], [c, d]]; its x-axis scale
    // is |(a, c)|.
    const double det = c.a * c.d - c.b * c.c;
    // These are the columns of the inverse, (d, -c) / det and (-b, a) / det. For the second case
    // det = 4 + 2.25 = 6.25, so u = (0.32, 0.24) and down = (-0.24, 0.32).
    const host::Vector3d u{c.d / det, -c.c / det, 0};  // pixel x axis in the model
    const host::Vector3d down{-c.b / det, c.a / det, 0}; // pixel y axis in the model
    // The v passed is the negated down vector, because v runs up the image and pixel rows run
    // down.
    const host::ObjectId id = placeImage(s.db(), {0, 0, 0}, u, {-down.x, -down.y, 0}, 10, 10);
    ASSERT_EQ(ComputeImageTransforms(id), 1);
    EXPECT_NEAR(GetImageScale(), c.scale, 1e-12) << c.a << " " << c.b;
  }
}

TEST(Activation, MakesThePickDefinitionAttachesTheReactorAndMarksTheImageChanged) {
  Session s;
  const host::ObjectId id = attachAndActivate(s, "activate");
  CZevState &state = GetZevState();
  EXPECT_EQ(state.GetImageId(), id);
  EXPECT_EQ(state.GetTargetId(), id);
  EXPECT_EQ(state.GetImageDefId(), s.image(id).definition);
  EXPECT_EQ(state.GetMode(), 1);
  EXPECT_EQ(IsImageActive(), 1);
  EXPECT_EQ(ZevIsDefLoaded(), 1);
  // The pick definition: a blank picture of the image's size under its key.
  const host::ObjectId pick = state.GetPickDefId();
  ASSERT_FALSE(pick.isNull());
  EXPECT_EQ(gcPickEntry(s.db()), pick);
  {
    auto def = s.db().open<host::ImageDef>(pick, host::OpenMode::ForRead);
    ASSERT_TRUE(def && def->pixels());
    EXPECT_EQ(def->pixels()->model(), host::PixelModel::Bitonal);
    EXPECT_EQ(def->widthPx, 40);
    EXPECT_EQ(def->heightPx, 30);
    for (size_t i = 0; i < def->pixels()->byteSize(); ++i) ASSERT_EQ(def->pixels()->data()[i], 0);
  }
  ASSERT_NE(ImageReactor(), nullptr);
  EXPECT_EQ(ImageReactor()->WatchedId(), id);
  int modified = 0;
  EXPECT_EQ(IsDefModified(state.GetImageDefId(), &modified), 1);
  EXPECT_EQ(modified, 1);
  EXPECT_TRUE(s.db().imageDefReactorsEnabled());

  // Activating again replaces the pick definition.
  ASSERT_EQ(ZevInitializeImageState(0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_NE(GetZevState().GetPickDefId(), pick);
  // The old definition is looked up by the id saved before the second activation; it must be
  // erased, not merely unlinked from the dictionary.
  EXPECT_TRUE(s.db().peek(pick)->isErased());
  EXPECT_EQ(gcPickEntry(s.db()), GetZevState().GetPickDefId());

  // Release: reactor gone, state reset, the pick entry removed and erased.
  const host::ObjectId pick2 = GetZevState().GetPickDefId();
  EXPECT_EQ(ZevReleaseState(), 1);
  EXPECT_EQ(ImageReactor(), nullptr);
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
  EXPECT_TRUE(gcPickEntry(s.db()).isNull());
  EXPECT_TRUE(s.db().peek(pick2)->isErased());
}

TEST(Activation, AnImageWithoutDefinitionResetsTheState) {
  Session s;
  host::ImageData image;
  image.width = image.height = 4;
  host::ObjectId id;
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData{image}), {}, &id), host::Es::Ok);
  // Setting the active image succeeds even without a definition; the lack is found only by the
  // initialisation, which then resets the state.
  ASSERT_EQ(SetActiveImage(id), 1);
  EXPECT_EQ(ZevInitializeImageState(0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(s.count("Don't have valid def"), 1u) << s.out;
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
  EXPECT_EQ(ImageReactor(), nullptr);
}

TEST(ImageReactor, SequencesOfNotifications) {
  Session s;
  const host::ObjectId id = attachAndActivate(s, "reactor");
  GcImageReactor *reactor = ImageReactor();
  ASSERT_NE(reactor, nullptr);
  auto entity = s.db().peek(id);

  // modifiedGraphics then cancelled: nothing at the close.
  reactor->modifiedGraphics(*entity);
  // cancelled withdraws the pending change, so the close that follows has nothing to act on and
  // the image stays active.
  reactor->cancelled(*entity);
  reactor->objectClosed(id);
  EXPECT_EQ(GetZevState().GetImageId(), id);
  EXPECT_EQ(reactor->State(), 0);

  // An unerase does nothing at the close.
  reactor->erased(*entity, false);
  EXPECT_EQ(reactor->State(), 3);
  reactor->objectClosed(id);
  EXPECT_EQ(GetZevState().GetImageId(), id);

  // Moving the image while external changes do not close the raster
  // recomputes the transforms and flags the change.
  ClearDefChangedFlag();
  {
    auto e = s.db().open<host::Entity>(id, host::OpenMode::ForWrite);
    // The change reaches the reactor when e closes at the brace, so the checks stand after it; the
    // flag was cleared first so that a 1 can come only from this move.
    std::get<host::ImageData>(*e->editData()).origin = {50, 60, 0};
  }
  EXPECT_EQ(GetZevState().GetImageId(), id);
  EXPECT_EQ(DefChangedFlag(), 1);
  // The image is 30 rows high, so pixel (0, 30) is its bottom-left corner and must map to the new
  // origin itself.
  double p[2] = {0, 30};
  PixelToModel(p);
  EXPECT_NEAR(p[0], 50, 1e-9);
  EXPECT_NEAR(p[1], 60, 1e-9);

  // With external changes closing the raster, a change outside a command
  // deactivates it.
  RasterSettings.closeOnExternalChange = 1;
  {
    auto e = s.db().open<host::Entity>(id, host::OpenMode::ForWrite);
    std::get<host::ImageData>(*e->editData()).origin = {0, 0, 0};
  }
  // Restored only after the brace has closed the entity, since the setting must be 1 when the
  // change is notified.
  RasterSettings.closeOnExternalChange = 0;
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
  EXPECT_TRUE(gcPickEntry(s.db()).isNull());
}

TEST(ImageReactor, ErasingTheImageDeactivatesTheRaster) {
  Session s;
  const host::ObjectId id = attachAndActivate(s, "erase");
  // No release is called here: the erase itself must lead to the clean-up, including the removal
  // of the pick entry.
  ASSERT_EQ(s.db().erase(id), host::Es::Ok);
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
  EXPECT_EQ(ImageReactor(), nullptr);
  EXPECT_TRUE(gcPickEntry(s.db()).isNull());
}

TEST(ImageReactor, ForgettingLeavesTheEntityAlone) {
  Session s;
  const host::ObjectId id = attachAndActivate(s, "forget");
  // ImageReactor() gives null from here on although the entity has not been touched, so the edit
  // below tests that a late notification leaves the state empty.
  EXPECT_EQ(ZevResetState(), 1);
  EXPECT_EQ(ImageReactor(), nullptr);
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
  // The forgotten reactor still watches; a change must not reach the state.
  {
    auto e = s.db().open<host::Entity>(id, host::OpenMode::ForWrite);
    std::get<host::ImageData>(*e->editData()).origin = {1, 1, 0};
  }
  EXPECT_TRUE(GetZevState().GetImageId().isNull());
}

TEST(PickImage, LiesOverTheImageAndGoesWithItsReactor) {
  Session s;
  const host::ObjectId id = attachAndActivate(s, "pick");
  ASSERT_EQ(CreatePickImage(5), 1) << s.out;
  CZevState &state = GetZevState();
  const host::ObjectId pick = state.GetPickImageId();
  ASSERT_FALSE(pick.isNull());
  // While the pick image exists the mode is 2 and the target is the pick image; its removal
  // returns them to 1 and the main image.
  EXPECT_EQ(state.GetMode(), 2);
  EXPECT_EQ(state.GetTargetId(), pick);
  const host::ImageData main = s.image(id), over = s.image(pick);
  EXPECT_EQ(over.origin, main.origin);
  EXPECT_EQ(over.u, main.u);
  EXPECT_EQ(over.v, main.v);
  EXPECT_EQ(over.definition, state.GetPickDefId());
  EXPECT_TRUE(over.displayOptions & host::kImageTransparent);
  EXPECT_EQ(s.db().open<host::Entity>(pick, host::OpenMode::ForRead)->colorIndex(), 5);
  const host::ObjectId reactor = PickReactorId();
  ASSERT_FALSE(reactor.isNull());

  // Paint into the pick definition, then remove the pick image.
  {
    auto def = s.db().open<host::ImageDef>(state.GetPickDefId(), host::OpenMode::ForWrite);
    // The buffer is copied, painted and set as a new one, so that whatever else shares the old
    // pixels does not change.
    auto painted = std::make_shared<host::PixelBuffer>(*def->pixels());
    painted->setBit(3, 3, true);
    def->setPixels(painted, def->widthPx, def->heightPx);
  }
  RemovePickImage();
  EXPECT_EQ(state.GetMode(), 1);
  EXPECT_EQ(state.GetTargetId(), id);
  EXPECT_TRUE(state.GetPickImageId().isNull());
  EXPECT_TRUE(s.db().peek(pick)->isErased());
  EXPECT_TRUE(s.db().peek(reactor)->isErased());
  auto def = s.db().open<host::ImageDef>(state.GetPickDefId(), host::OpenMode::ForRead);
  // Removal erases the entity and its reactor but keeps the definition, blanked again: the pixel
  // painted above is clear.
  EXPECT_FALSE(def->pixels()->bit(3, 3));
  EXPECT_EQ(def->entityCount(), 0);
}

TEST(ChooseImageToActivate, ASingleBitonalImageIsTakenWithoutAsking) {
  Session s;
  const std::string path = writeTiff(scratch("choose") / "one.tif", 20, 20, 0);
  const double origin[2] = {0, 0};
  std::string name = "image";
  host::ObjectId id;
  ASSERT_EQ(CreateImageDefAndEntity(name, path, origin, 1, 1, 0, 0, 3, 1, 0, &id, ""), 1);
  // Three colour images beside it.
  host::PixelBuffer rgb;
  ASSERT_EQ(rgb.create(host::PixelModel::Rgb24, 8, 8), host::PixelStatus::Ok);
  host::ImageWriteOptions png;
  std::string error;
  for (int i = 0; i < 3; ++i) {
    const std::string colour = (scratch("choose-c" + std::to_string(i)) / "c.png").string();
    ASSERT_TRUE(host::writeImageFile(rgb, colour, png, &error)) << error;
    // Set again for each image so that each attach starts from the same name, whatever the call
    // before left in the string.
    name = "image";
    host::ObjectId cid;
    ASSERT_EQ(CreateImageDefAndEntity(name, colour, origin, 1, 1, 0, 0, 3, 1, 0, &cid, ""), 1);
    // The colour images are refused as bitonal, which leaves one candidate among the four images.
    EXPECT_EQ(EnsureBitonalImage(0, cid, 1), 0);
  }
  host::ObjectId chosen;
  EXPECT_EQ(ChooseImageToActivate(0, &chosen), 1);
  EXPECT_EQ(chosen, id);
  EXPECT_EQ(EnsureBitonalImage(0, id, 1), 1);
  EXPECT_EQ(s.count("#915"), 0u);
}
