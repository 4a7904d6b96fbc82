// The file commands through RasterEdit: pictures made row by row, saved in
// several formats and loaded back with detection; status and bounds; and the
// failures that must never lose the picture in memory or the file on disk.
#include <sys/stat.h>

#include <cmath>

#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

// Adds nothing to EngineTest and only gives these tests a suite name of their own. The helpers
// they call, such as create, save, load, status and path, come from engine_support.h.
class FileCommands : public EngineTest {};

// Every TIFF variant is detected as the TIFF family.
struct FormatCase {
  rioFormatId format;
  const char* name;
  // The format status() must report after the load. It differs from format for the three TIFF
  // variants, which read back as plain RIO_FMT_TIFF.
  rioFormatId readAs;
};
constexpr FormatCase kFormats[] = {
    {RIO_FMT_RNL, "a.rnl", RIO_FMT_RNL},
    {RIO_FMT_G4, "a.g4", RIO_FMT_G4},
    {RIO_FMT_CALS, "a.cg4", RIO_FMT_CALS},
    {RIO_FMT_TIFF, "a.tif", RIO_FMT_TIFF},
    {RIO_FMT_PCX, "a.pcx", RIO_FMT_PCX},
    {RIO_FMT_TIFF_UNCOMPRESSED, "u.tif", RIO_FMT_TIFF},
    {RIO_FMT_TIFF_G3, "g3.tif", RIO_FMT_TIFF},
    {RIO_FMT_TIFF_TILED, "t.tif", RIO_FMT_TIFF},
};

TEST_F(FileCommands, SavedFilesLoadBackWithTheirRowsAndResolution) {
  // Models take rows before columns, while create takes width before height, so 77 and 150 change
  // places below. Neither is a multiple of the 32-pixel tile (150 = 4 * 32 + 22, 77 = 2 * 32 +
  // 13), so the right and bottom tiles are cut by the picture's edge.
  const BitmapModel m = randomModel(77, 150, 1);
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    resetEngineState();
    ASSERT_EQ(create(150, 77, 300, 300), 0);
    ASSERT_TRUE(putModel(m));
    ASSERT_EQ(save(path(c.name), c.format), 0);
    // Closing first means that the rows compared below can only have come from the file, not from
    // the picture that was saved.
    ASSERT_EQ(RasterEdit(REDIT_CLOSE, nullptr), 0);
    ASSERT_EQ(load(path(c.name)), 0);
    const reditStatus s = status();
    EXPECT_EQ(s.width, 150);
    EXPECT_EQ(s.height, 77);
    EXPECT_EQ(s.rowDpi, 300);
    EXPECT_EQ(s.columnDpi, 300);
    EXPECT_EQ(s.format, c.readAs);
    EXPECT_TRUE(readModel() == m);
  }
}

TEST_F(FileCommands, UnequalResolutionsSurviveATiffRoundTrip) {
  const BitmapModel m = randomModel(40, 64, 2);
  // The third argument is the row resolution and the fourth the column resolution. With 400 and
  // 200 a writer or reader that swapped them would show, which the equal values of the test above
  // cannot reveal.
  ASSERT_EQ(create(64, 40, 400, 200), 0);
  ASSERT_TRUE(putModel(m));
  ASSERT_EQ(save(path("d.tif"), RIO_FMT_TIFF), 0);
  ASSERT_EQ(load(path("d.tif")), 0);
  EXPECT_EQ(status().rowDpi, 400);
  EXPECT_EQ(status().columnDpi, 200);
  EXPECT_TRUE(readModel() == m);
}

TEST_F(FileCommands, StatusAndCreateSizes) {
  // With no picture in memory the status call still fills its record, with zeros throughout.
  reditStatus none = status();
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
  EXPECT_EQ(none.rowDpi, 0);
  EXPECT_EQ(none.columnDpi, 0);
  EXPECT_EQ(none.format, 0);
  // A width below one pixel, a resolution of zero or less and a size beyond 32 bits (5e9 against
  // about 4.29e9) all give the same status. The 3e9 tried further down still fits in 32 unsigned
  // bits and gets a different one.
  EXPECT_EQ(create(0.5, 10), REDIT_ST_BAD_CREATE_SIZE);
  EXPECT_EQ(create(10, 10, 0, 200), REDIT_ST_BAD_CREATE_SIZE);
  EXPECT_EQ(create(10, 10, 200, -1), REDIT_ST_BAD_CREATE_SIZE);
  EXPECT_EQ(create(5e9, 10), REDIT_ST_BAD_CREATE_SIZE);
  const BitmapModel m = randomModel(20, 30, 3);
  ASSERT_EQ(create(30, 20, 100, 300), 0);
  ASSERT_TRUE(putModel(m));
  // Passes the engine's check, refused by the picture core's limit; the
  // picture in memory stays.
  EXPECT_EQ(create(3000000000.0, 10), REDIT_ST_SIZE);
  const reditStatus s = status();
  EXPECT_EQ(s.width, 30);
  EXPECT_EQ(s.height, 20);
  EXPECT_EQ(s.rowDpi, 100);
  EXPECT_EQ(s.columnDpi, 300);
  // The format is still 0 because this picture was created and has been neither loaded nor saved.
  EXPECT_EQ(s.format, 0);
  EXPECT_TRUE(readModel() == m);
}

TEST_F(FileCommands, BoundsAreWholeTilesCutToThePicture) {
  struct Case {
    uint32_t width, height;
    std::vector<std::pair<uint32_t, uint32_t>> black;
    G_EXTENTS expected;
  };
  // Tiles are 32 pixels square and the extents inclusive. Pixel (40, 5) lies in tile column 1 and
  // row 0, giving 32..63 by 0..31. Pixel (65, 33) lies in the tile 64..95 by 32..63, which a 70 by
  // 40 picture cuts to 64..69 by 32..39. A blank picture gives zeros, the same as a single black
  // pixel in a 1 by 1 picture, so the extents alone cannot tell the two apart.
  const Case cases[] = {
      {100, 50, {{40, 5}}, {32, 0, 63, 31}},
      {1, 1, {{0, 0}}, {0, 0, 0, 0}},
      {100, 50, {}, {0, 0, 0, 0}},
      {100, 50, {{3, 3}, {99, 49}}, {0, 0, 99, 49}},
      {70, 40, {{65, 33}}, {64, 32, 69, 39}},
  };
  for (const Case& c : cases) {
    resetEngineState();
    ASSERT_EQ(create(c.width, c.height), 0);
    BitmapModel m(c.height, c.width);
    for (auto [x, y] : c.black) m.set(x, y, 1);
    ASSERT_TRUE(putModel(m));
    reditBounds b{};
    // Filled with non-zero values beforehand, so that the zeros checked below prove the call wrote
    // the selection extents even though nothing is selected.
    b.selection = {1, 2, 3, 4};
    ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), 0);
    EXPECT_EQ(b.image.xmin, c.expected.xmin);
    EXPECT_EQ(b.image.ymin, c.expected.ymin);
    EXPECT_EQ(b.image.xmax, c.expected.xmax);
    EXPECT_EQ(b.image.ymax, c.expected.ymax);
    EXPECT_EQ(b.selection.xmin, 0);
    EXPECT_EQ(b.selection.ymax, 0);
  }
}

TEST_F(FileCommands, BoundsOfAnOpenSelectionFollowTheMode) {
  ASSERT_EQ(create(128, 64), 0);
  BitmapModel m(64, 128);
  m.set(10, 10, 1);
  m.set(100, 40, 1);
  ASSERT_TRUE(putModel(m));
  // The window takes in (100, 40) but not (10, 10). The first pixel's tile, 96..127 by 32..63,
  // must therefore be reported for the selection and the other's, 0..31 by 0..31, for the image.
  openWindowSelection({90, 30, 127, 63}, REDIT_MODE_ADD);
  reditBounds b{};
  ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), 0);
  EXPECT_EQ(b.image.xmax, 31);
  EXPECT_EQ(b.selection.xmin, 96);
  EXPECT_EQ(b.selection.ymin, 32);
  // In remove mode the two images change roles: engine.current holds the selected pixels and
  // engine.selection the rest. Swapping the pointers together with the mode describes the same
  // selection, so the bounds must come out as before.
  std::swap(engine.current, engine.selection);
  engine.sel.mode = REDIT_MODE_REMOVE;
  ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), 0);
  EXPECT_EQ(b.image.xmax, 31);
  EXPECT_EQ(b.selection.xmin, 96);
}

TEST_F(FileCommands, LoadFailuresKeepThePictureInMemory) {
  const BitmapModel m = randomModel(40, 64, 4);
  ASSERT_EQ(create(64, 40), 0);
  ASSERT_TRUE(putModel(m));
  const std::string corrupt = path("corrupt.tif");
  {
    // A TIFF header that promises what is not there.
    std::ofstream out(corrupt, std::ios::binary);
    // The length 10 is given because the literal contains zero bytes and would otherwise end after
    // "II*". The header puts the directory at offset 8 and announces 3 entries, which need 36
    // bytes, but only 30 follow. The block closes the stream, so the bytes are on disk before the
    // load.
    out << std::string("II*\0\x08\0\0\0\x03\0", 10) << std::string(30, '\xff');
  }
  const std::string text = path("notes.txt");
  std::ofstream(text) << "not a raster";
  // A name that cannot be opened, missing or empty, is told apart from a file that opens but holds
  // no readable picture.
  EXPECT_EQ(load(path("missing.tif")), REDIT_ST_FILE_NAME);
  EXPECT_EQ(load(""), REDIT_ST_FILE_NAME);
  EXPECT_EQ(load(text), REDIT_ST_NOT_RASTER);
  EXPECT_EQ(load(corrupt), REDIT_ST_NOT_RASTER);
  EXPECT_TRUE(readModel() == m);
  EXPECT_NE(engine.selection, nullptr);
  EXPECT_EQ(fileBytes(text), "not a raster");
}

// Loading when memory runs out: every step may fail; the picture in memory
// survives unless the engine had to give it up to make room, and then the
// new picture is loaded in its place.
TEST_F(FileCommands, LoadRunningOutOfMemoryNeverLeavesAHalfPicture) {
  const BitmapModel before = randomModel(40, 64, 5), file = randomModel(50, 90, 6);
  ASSERT_EQ(create(90, 50), 0);
  ASSERT_TRUE(putModel(file));
  ASSERT_EQ(save(path("f.tif"), RIO_FMT_TIFF), 0);
  // Each round starts from a fresh engine and lets the n-th allocation fail. The first load that
  // succeeds with n above 1 ends the sweep; a success at n = 1 does not.
  for (long n = 1; n < 300; ++n) {
    resetEngineState();
    ASSERT_EQ(create(64, 40), 0);
    ASSERT_TRUE(putModel(before));
    heapFailAt(n);
    const int32_t st = load(path("f.tif"));
    // Failure injection must be off before readModel runs, or the check itself could be hit by it.
    heapFailAt(0);
    SCOPED_TRACE(n);
    if (st == 0) {
      EXPECT_TRUE(readModel() == file);
      if (n > 1) break;
      continue;
    }
    // An allocation that fails while the file is being examined may surface as an unreadable file,
    // so both statuses are accepted.
    EXPECT_TRUE(st == REDIT_ST_NO_MEMORY || st == REDIT_ST_NOT_RASTER) << st;
    if (engine.current) {
      EXPECT_TRUE(readModel() == before);
    }
  }
}

TEST_F(FileCommands, RlcExtensionIsReadAsFormat7) {
  const BitmapModel m = randomModel(30, 40, 7);
  ASSERT_EQ(create(40, 30), 0);
  ASSERT_TRUE(putModel(m));
  ASSERT_EQ(save(path("DRAWING.RLC"), RIO_FMT_RLC), 0);
  ASSERT_EQ(load(path("DRAWING.RLC")), 0);
  EXPECT_EQ(status().format, RIO_FMT_RLC);
}

TEST_F(FileCommands, FailedSavesKeepTheFileOnDiskAndThePicture) {
  const BitmapModel old = randomModel(30, 40, 8), now = randomModel(30, 40, 9);
  ASSERT_EQ(create(40, 30), 0);
  ASSERT_TRUE(putModel(old));
  const std::string target = path("keep.tif");
  ASSERT_EQ(save(target, RIO_FMT_TIFF), 0);
  // The file holds the old picture and memory the new one from here on, so a failed save that
  // touched the file would show as a change in these bytes.
  const std::string bytes = fileBytes(target);
  ASSERT_TRUE(putModel(now));
  // A format without a writer fails the write.
  EXPECT_EQ(save(target, RIO_FMT_EMPTY), REDIT_ST_WRITE_FAILED);
  EXPECT_EQ(fileBytes(target), bytes);
  EXPECT_EQ(save("", RIO_FMT_TIFF), REDIT_ST_FILE_NAME);
  EXPECT_EQ(save(path("no/such/dir.tif"), RIO_FMT_TIFF), REDIT_ST_FILE_NAME);
  // Memory failures at every step of a save.
  for (long n = 1; n < 200; ++n) {
    heapFailAt(n);
    const int32_t st = save(target, RIO_FMT_TIFF);
    heapFailAt(0);
    // The first successful save replaces the target with the new picture, so the comparison with
    // the old bytes no longer applies and the loop must stop here.
    if (st == 0) break;
    EXPECT_TRUE(st == REDIT_ST_WRITE_FAILED || st == REDIT_ST_NO_MEMORY) << n << ": " << st;
    EXPECT_EQ(fileBytes(target), bytes) << n;
  }
  EXPECT_TRUE(readModel() == now);
  // Only the target (and the file layer's debug.out) is left: no temporary file stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "keep.tif" || name == "debug.out") << name;
  }
}

// A save writes to a temporary file and then renames it. When the write fails the temporary file
// is removed, as the test above checks; when only the rename fails the written picture stays under
// its temporary name. A directory with a file in it stands at the target, so the rename cannot
// succeed.
TEST_F(FileCommands, FailedRenameKeepsTheTemporaryFile) {
  ASSERT_EQ(create(40, 30), 0);
  const std::string target = path("taken");
  std::filesystem::create_directory(target);
  std::ofstream(target + "/inside") << "x";
  EXPECT_EQ(save(target, RIO_FMT_TIFF), REDIT_ST_WRITE_FAILED);
  EXPECT_TRUE(std::filesystem::is_directory(target));
  // rfind with position 0 can match only at the start of the name, so this counts the entries that
  // begin with "taken.tmp", whatever follows.
  int temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    temporaries += entry.path().filename().string().rfind("taken.tmp", 0) == 0;
  EXPECT_EQ(temporaries, 1);
}

// The callback has no argument for caller data, so the name is passed through a global. It must
// outlive the save, because the callback hands out a pointer into this string.
std::string gHeldName;
int32_t holdsTarget(int32_t, char** name) {
  *name = gHeldName.data();
  return 0;
}

// The callback names the target as a file the caller holds. The record's name comes back as
// out.ti$, with the last letter replaced, yet no file of that name remains and out.tif itself
// holds the new picture.
TEST_F(FileCommands, TargetHeldByTheCallerIsWrittenUnderADollarName) {
  const BitmapModel m = randomModel(30, 40, 10);
  ASSERT_EQ(create(40, 30), 0);
  ASSERT_TRUE(putModel(m));
  const std::string target = path("out.tif");
  std::ofstream(target) << "old contents";
  gHeldName = target;
  reditSave r{};
  std::snprintf(r.fn, sizeof r.fn, "%s", target.c_str());
  r.fmt = RIO_FMT_TIFF;
  r.callback = holdsTarget;
  ASSERT_EQ(RasterEdit(REDIT_SAVE, &r), 0);
  EXPECT_EQ(std::string(r.fn), path("out.ti$"));
  EXPECT_FALSE(std::filesystem::exists(path("out.ti$")));
  ASSERT_EQ(load(target), 0);
  EXPECT_TRUE(readModel() == m);
}

TEST_F(FileCommands, SaveWithAnAngleWritesTheTurnedPictureAndKeepsMemory) {
  BitmapModel m(20, 40);
  for (uint32_t x = 0; x < 40; ++x) m.set(x, 0, 1);  // a top row
  ASSERT_EQ(create(40, 20), 0);
  ASSERT_TRUE(putModel(m));
  ASSERT_EQ(save(path("turned.tif"), RIO_FMT_TIFF, M_PI / 2), 0);
  // The turn applies to the written file only; the picture in memory keeps its pixels and its 40
  // by 20 size.
  EXPECT_TRUE(readModel() == m);
  EXPECT_EQ(status().width, 40);
  ASSERT_EQ(load(path("turned.tif")), 0);
  EXPECT_EQ(status().width, 20);
  EXPECT_EQ(status().height, 40);
  // A quarter turn counter-clockwise puts the top row into the left column.
  const BitmapModel turned = readModel();
  // The row was 40 pixels wide, so the column is black over all 40 rows. A clockwise turn would
  // have put it into column 19 instead.
  for (uint32_t y = 0; y < 40; ++y) EXPECT_EQ(turned.get(0, y), 1) << y;
}

// An open selection splits the pixels between two images, and saving either one alone would lose
// some. Memory is compared first, then the file, in both modes because they assign the images
// differently.
TEST_F(FileCommands, SaveMergesAnOpenSelectionBack) {
  for (int32_t mode : {REDIT_MODE_ADD, REDIT_MODE_REMOVE}) {
    SCOPED_TRACE(mode);
    resetEngineState();
    const BitmapModel m = randomModel(64, 96, 12);
    ASSERT_EQ(create(96, 64), 0);
    ASSERT_TRUE(putModel(m));
    openWindowSelection({10, 10, 70, 50}, mode);
    ASSERT_EQ(save(path("sel.tif"), RIO_FMT_TIFF), 0);
    EXPECT_TRUE(readModel() == m);
    ASSERT_EQ(load(path("sel.tif")), 0);
    EXPECT_TRUE(readModel() == m);
  }
}

// The record is local, so the window as the engine adjusted it is lost to the caller; a test that
// needs it must fill its own reditCut. The name "PasteBuffer" cuts to memory instead of to a file.
int32_t cutWindow(const char* name, G_EXTENTS window, int32_t format = RIO_FMT_TIFF) {
  reditCut c{};
  std::snprintf(c.fn, sizeof c.fn, "%s", name);
  c.window = window;
  c.fmt = format;
  return RasterEdit(REDIT_CUT, &c);
}

TEST_F(FileCommands, CutWindowIsRoundedOrderedAndClamped) {
  ASSERT_EQ(create(1000, 800), 0);
  openWindowSelection({0, 0, 5, 5}, REDIT_MODE_ADD);
  reditCut c{};
  std::snprintf(c.fn, sizeof c.fn, "PasteBuffer");
  // The y values come in the wrong order: 20.6 rounds to 21 and becomes ymax, while -3 becomes
  // ymin and is clamped to 0. In x, 10.4 rounds to 10 and 2000.5 is clamped to 999, the last
  // column. The limit is the picture, not the selection, which ends at 5.
  c.window = {10.4, 20.6, 2000.5, -3};
  ASSERT_EQ(RasterEdit(REDIT_CUT, &c), 0);
  EXPECT_EQ(c.window.xmin, 10);
  EXPECT_EQ(c.window.ymin, 0);
  EXPECT_EQ(c.window.xmax, 999);
  EXPECT_EQ(c.window.ymax, 21);
}

// Cut to the paste buffer with no layer made current takes units 1.0, and a
// paste at (0, h) puts the window's pixels back at the top-left corner.
TEST_F(FileCommands, PasteBufferRoundTripWithoutALayer) {
  const BitmapModel m = randomModel(64, 96, 13);
  ASSERT_EQ(create(96, 64), 0);
  ASSERT_TRUE(putModel(m));
  openWindowSelection({0, 0, 95, 63}, REDIT_MODE_ADD);
  // Both corners belong to the window, so it is 59 - 20 + 1 = 40 pixels wide and 33 - 10 + 1 = 24
  // high. That 24 is the y of the insertion point below.
  ASSERT_EQ(cutWindow("PasteBuffer", {20, 10, 59, 33}), 0);
  EXPECT_EQ(engine.pasteUnits, 1.0);
  ASSERT_NE(engine.pasteBuffer, nullptr);
  // The paste buffer must survive both the closing of the picture it was cut from and the creation
  // of a new one.
  ASSERT_EQ(RasterEdit(REDIT_CLOSE, nullptr), 0);
  ASSERT_EQ(create(96, 64), 0);
  reditPaste p{};
  std::snprintf(p.fn, sizeof p.fn, "PasteBuffer");
  p.insert = {0, 24};
  ASSERT_EQ(RasterEdit(REDIT_PASTE, &p), 0);
  const BitmapModel got = readModel();
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 96; ++x) {
      // Pixel (0, 0) must equal (20, 10) of the source. Outside the 40 by 24 area the new picture
      // has to stay white.
      const bool inside = x < 40 && y < 24;
      ASSERT_EQ(got.get(x, y), inside ? m.get(x + 20, y + 10) : 0) << x << "," << y;
    }
  EXPECT_EQ(engine.sel.selecting, 0);
}

TEST_F(FileCommands, CutToFileWritesTheWindowAndPasteReadsItBack) {
  const BitmapModel m = randomModel(64, 96, 14);
  ASSERT_EQ(create(96, 64), 0);
  ASSERT_TRUE(putModel(m));
  openWindowSelection({0, 0, 95, 63}, REDIT_MODE_ADD);
  // Inclusive corners again: 40 - 8 + 1 = 33 columns and 30 - 4 + 1 = 27 rows.
  ASSERT_EQ(cutWindow(path("cut.tif").c_str(), {8, 4, 40, 30}), 0);
  // Pick kind select: the selection goes back into the picture.
  EXPECT_TRUE(readModel() == m);
  ASSERT_EQ(load(path("cut.tif")), 0);
  EXPECT_EQ(status().width, 33);
  EXPECT_EQ(status().height, 27);
  const BitmapModel got = readModel();
  for (uint32_t y = 0; y < 27; ++y)
    for (uint32_t x = 0; x < 33; ++x) ASSERT_EQ(got.get(x, y), m.get(x + 8, y + 4));
  reditPaste p{};
  // The buffer's name is matched with its capitals. In lower case it is taken for a file name,
  // hence the file name status and not the one for an empty buffer.
  std::snprintf(p.fn, sizeof p.fn, "pastebuffer");
  EXPECT_EQ(RasterEdit(REDIT_PASTE, &p), REDIT_ST_FILE_NAME);
}

TEST_F(FileCommands, FailedCutToFileKeepsTheFileAndReopensTheSelection) {
  const BitmapModel m = randomModel(64, 96, 15);
  ASSERT_EQ(create(96, 64), 0);
  ASSERT_TRUE(putModel(m));
  const std::string target = path("cut.bin");
  std::ofstream(target) << "precious";
  openWindowSelection({0, 0, 95, 63}, REDIT_MODE_ADD);
  EXPECT_EQ(cutWindow(target.c_str(), {0, 0, 10, 10}, RIO_FMT_EMPTY), REDIT_ST_WRITE_FAILED);
  EXPECT_EQ(fileBytes(target), "precious");
  EXPECT_EQ(engine.sel.selecting, 1);
  EXPECT_EQ(engine.sel.mode, REDIT_MODE_ADD);
  // Saving merges the reopened selection, so the comparison after it shows that no pixel was lost
  // between the two images.
  ASSERT_EQ(save(path("whole.tif"), RIO_FMT_TIFF), 0);
  EXPECT_TRUE(readModel() == m);
}

// A paste of a file that is no raster changes nothing: the move before it
// is still undone by REDIT_UNDO.
TEST_F(FileCommands, FailedPasteKeepsTheLastEditUndoable) {
  const BitmapModel m = randomModel(64, 96, 16);
  ASSERT_EQ(create(96, 64), 0);
  ASSERT_TRUE(putModel(m));
  openWindowSelection({10, 5, 50, 40}, REDIT_MODE_ADD);
  reditMove move{{0, 0}, {30, 12}, 0};
  ASSERT_EQ(RasterEdit(REDIT_MOVE, &move), 0);
  const BitmapModel moved = readModel();
  // Guards the undo check at the end: if the move had changed nothing, that check would pass
  // without an undo.
  ASSERT_FALSE(moved == m);
  std::ofstream(path("notes.txt")) << "not a raster file at all";
  reditPaste p{};
  std::snprintf(p.fn, sizeof p.fn, "%s", path("notes.txt").c_str());
  EXPECT_EQ(RasterEdit(REDIT_PASTE, &p), REDIT_ST_NOT_RASTER);
  EXPECT_TRUE(readModel() == moved);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == m);
}

TEST_F(FileCommands, PasteWithoutABufferOrNameIsRefused) {
  ASSERT_EQ(create(40, 30), 0);
  reditPaste p{};
  std::snprintf(p.fn, sizeof p.fn, "PasteBuffer");
  // The reserved name with no buffer behind it means there is nothing to paste; an empty name is a
  // file name error.
  EXPECT_EQ(RasterEdit(REDIT_PASTE, &p), REDIT_ST_NOTHING);
  p.fn[0] = '\0';
  EXPECT_EQ(RasterEdit(REDIT_PASTE, &p), REDIT_ST_FILE_NAME);
}

}  // namespace

namespace {

TEST_F(FileCommands, LoadTargetResolutionNeedsBothValues) {
  const BitmapModel m = randomModel(40, 64, 60);
  ASSERT_EQ(create(64, 40, 200, 200), 0);
  ASSERT_TRUE(putModel(m));
  ASSERT_EQ(save(path("r.tif"), RIO_FMT_TIFF), 0);
  reditLoad r{};
  std::snprintf(r.fn, sizeof r.fn, "%s", path("r.tif").c_str());
  // columnDpi stays 0 from the initializer, and a single value is ignored: the picture loads at
  // its own size.
  r.rowDpi = 300;
  ASSERT_EQ(RasterEdit(REDIT_LOAD, &r), 0);
  EXPECT_EQ(status().width, 64);
  EXPECT_TRUE(readModel() == m);
  r.columnDpi = 100;  // both given: resampled to 100 rows and 300 columns per inch
  ASSERT_EQ(RasterEdit(REDIT_LOAD, &r), 0);
  // rowDpi scales the width, 64 * 300 / 200 = 96, and columnDpi the height, 40 * 100 / 200 = 20.
  // One pixel either way is allowed for rounding.
  EXPECT_NEAR(status().width, 96, 1);
  EXPECT_NEAR(status().height, 20, 1);
}

TEST_F(FileCommands, LoadWithAnAngleTurnsThePicture) {
  BitmapModel m(20, 48);
  for (uint32_t x = 0; x < 48; ++x) m.set(x, 0, 1);
  ASSERT_EQ(create(48, 20), 0);
  ASSERT_TRUE(putModel(m));
  ASSERT_EQ(save(path("a.tif"), RIO_FMT_TIFF), 0);
  reditLoad r{};
  std::snprintf(r.fn, sizeof r.fn, "%s", path("a.tif").c_str());
  // Here the file holds the picture unturned and the load turns it, in the same direction as a
  // save with an angle.
  r.angle = M_PI / 2;
  ASSERT_EQ(RasterEdit(REDIT_LOAD, &r), 0);
  EXPECT_EQ(status().width, 20);
  EXPECT_EQ(status().height, 48);
  const BitmapModel turned = readModel();
  for (uint32_t y = 0; y < 48; ++y) EXPECT_EQ(turned.get(0, y), 1) << y;
}

}  // namespace

namespace {

// In cut mode the cut window leaves the picture, undoably.
TEST_F(FileCommands, CutInCutModeErasesTheSelectionAndUndoBringsItBack) {
  const BitmapModel m = randomModel(64, 96, 61);
  ASSERT_EQ(create(96, 64), 0);
  ASSERT_TRUE(putModel(m));
  const G_EXTENTS window{16, 8, 70, 50};
  openWindowSelection(window, REDIT_MODE_ADD);
  // Pick kind 1 is cut mode. With the kind left as openWindowSelection sets it, the cut would
  // return the selection to the picture.
  engine.sel.pickKind = 1;
  ASSERT_EQ(cutWindow("PasteBuffer", window), 0);
  BitmapModel erased = m;
  for (uint32_t y = 8; y <= 50; ++y)
    for (uint32_t x = 16; x <= 70; ++x) erased.set(x, y, 0);
  EXPECT_TRUE(readModel() == erased);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == m);
}

}  // namespace

namespace {

// A new picture ends a selection of the old one; a failed load leaves it open.
TEST_F(FileCommands, NewPictureEndsAnOpenSelection) {
  const BitmapModel m = randomModel(40, 64, 62);
  ASSERT_EQ(create(64, 40), 0);
  ASSERT_TRUE(putModel(m));
  ASSERT_EQ(save(path("m.tif"), RIO_FMT_TIFF), 0);
  openWindowSelection({0, 0, 30, 30}, REDIT_MODE_REMOVE);
  // The failed load must keep the mode as well as the open state, since the mode decides which of
  // the two images holds the selected pixels.
  EXPECT_EQ(load(path("missing.tif")), REDIT_ST_FILE_NAME);
  EXPECT_EQ(engine.sel.selecting, 1);
  EXPECT_EQ(engine.sel.mode, REDIT_MODE_REMOVE);
  ASSERT_EQ(load(path("m.tif")), 0);
  EXPECT_EQ(engine.sel.selecting, 0);
  EXPECT_EQ(engine.sel.pickCount, 0);
  EXPECT_TRUE(readModel() == m);
}

}  // namespace
