// The entity walk: pen widths by colour (both roundings, the millimetre
// drawing, a raster without a scale, widths too large for a pen), the
// colour rules of entities, layers and block references measured on the
// burnt raster, the work counted for block arrays, blocks nested too deep,
// and what a burn keeps or erases of the drawing.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "host/app/facade.h"
#include "host/db/block.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/commands/layerstate.h"
#include "plugin/rasterize/entitywalk.h"
#include "plugin/rasterize/tests/burntest.h"
#include "plugin/shell/catalog.h"

using namespace burntest;

namespace {

class EntityWalk : public edittest::EditTest {};

// A failed add is reported but doesn't stop the test, and the id returned is then the default one.
host::ObjectId addBlock(host::Database &db, const std::string &name) {
  host::ObjectId id;
  EXPECT_EQ(db.addRecord(host::TableKind::Block, std::make_unique<host::BlockRecord>(name), &id), host::Es::Ok);
  return id;
}

// The entity gets its own copy of data and is handed over to the database, so the caller can reuse
// or change its data afterwards.
void append(host::Database &db, host::ObjectId block, const host::EntityData &data) {
  EXPECT_EQ(db.appendEntity(std::make_unique<host::Entity>(data), block), host::Es::Ok);
}

host::LineData line(double x0, double y0, double x1, double y1) {
  host::LineData l;
  l.start = {x0, y0, 0}, l.end = {x1, y1, 0};
  return l;
}

// Cells stand one drawing unit apart both ways. With the default single cell the spacing has no
// effect, and a test that needs wider cells sets columnSpacing on the result.
host::BlockReferenceData reference(const std::string &block, double x, double y, int columns = 1, int rows = 1) {
  host::BlockReferenceData r;
  r.blockName = block;
  r.position = {x, y, 0};
  r.columns = columns, r.rows = rows;
  r.columnSpacing = 1, r.rowSpacing = 1;
  return r;
}

} // namespace

// The 1.25 row shows the two roundings. Pen 1 is 0.025 inch, so 2.5 pixels at 100 dpi.
// EntityPenWidth divides by the 2 units per inch first and rounds 1.25 to 1, while PenPixelWidth
// rounds 2.5 to 3, halves it and rounds 1.5 to 2. In the millimetre row 0.5 / 25.4 inch at 254 dpi
// is 5 pixels, with no further division by the 25.4 units per inch.
TEST_F(EntityWalk, PenWidthsRoundOnceForEntitiesAndTwiceForTheirOwnColour) {
  struct Case {
    const char *label;
    double dpi, unitsPerInch;
    int units, colour, penSwitch, rasterFlag;
    double penWidth; // of pen 1 (inches); 0 keeps the defaults
    double lineWidth;
    int entity, own; // EntityPenWidth, PenPixelWidth
  } cases[] = {
      {"pen 3 by the table", 300, 1, 1, 3, 1, 1, 0, 0.01, 9, 9},
      {"pen 3, table off: the run's width", 300, 1, 1, 3, 0, 1, 0, 0.01, 7, 9},
      {"no pen: the line width", 300, 1, 1, 20, 1, 1, 0, 0.01, 3, 3},
      {"no pen, selecting: the selection width", 300, 1, 1, 20, 1, 0, 0, 0.01, 6, 6},
      {"1.25 rounds to 1; 2.5 to 3, then 1.5 to 2", 100, 2, 1, 1, 1, 1, 0.025, 0.01, 1, 2},
      {"0.1 pixel: 0 once, 1 at least twice", 100, 1, 1, 20, 1, 1, 0, 0.001, 0, 1},
      {"millimetre drawing", 254, 25.4, 2, 1, 1, 1, 0.5 / 25.4, 0.01, 5, 5},
      {"no scale: the run's width", 300, 0, 1, 3, 1, 1, 0, 0.01, 7, 7},
      {"too wide for a pen", 1e6, 1, 1, 20, 1, 1, 0, 1e6, 32767, 32767},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RastLayerState &s = RasterSettings;
    // Cases with penWidth 0 count on the default table, and the settings are global, so a pen 1
    // width set by one case must not reach the next.
    SetDefaultPens(&s);
    if (c.penWidth > 0) s.penTable[0].width = c.penWidth;
    s.dpi = c.dpi, s.unitsPerInch = c.unitsPerInch, s.units = c.units;
    // The candidate widths differ so that the result tells which one was chosen: at 300 dpi the
    // line width gives 3 pixels, the selection width 6, pen 3 gives 9 and the run's width is 7.
    s.lineWidth = c.lineWidth, s.altLineWidth = 2 * c.lineWidth, s.rasterizeWidth = 7;
    EXPECT_EQ(EntityPenWidth(c.colour, c.penSwitch, c.rasterFlag), c.entity);
    EXPECT_EQ(PenPixelWidth(123, c.colour, c.rasterFlag), c.own);
  }
}

TEST_F(EntityWalk, TheRunsPixelWidthRoundsHalfAwayAndStaysWithinAPen) {
  struct Case {
    double dpi;
    int units;
    double width;
    int pixels;
  } cases[] = {{300, 1, 0.01, 3},  {300, 1, 0.001, 1}, {400, 2, 100, 32767}, {254, 2, 0.5, 5},
               {100, 1, 0.025, 3}, {100, 1, std::numeric_limits<double>::infinity(), 32767},
               {100, 1, std::nan(""), 1}};
  for (const Case &c : cases) {
    RasterSettings.dpi = c.dpi, RasterSettings.units = c.units;
    EXPECT_EQ(RasterizePixelWidth(c.width), c.pixels) << c.dpi << " dpi, width " << c.width;
  }
}

TEST_F(EntityWalk, ColoursComeFromTheEntityItsLayerOrItsBlockReference) {
  const std::string dxf = makeDrawing("colours", "colours");
  // The pens' widths (pen n: n hundredths of an inch, n pixels at 100 dpi).
  BurnSession e(blank(500, 400), "colours", dxf, "GBURN\nPens\n0\nN\n");
  e.run();
  const BitmapModel burnt = e.engine();
  struct Row {
    const char *label;
    double y;
    int pixels;
  } rows[] = {
      {"its own colour 3", 0.5, 3},
      {"by layer, the layer's 5", 1.0, 5},
      {"by block, the reference's 4", 1.5, 4},
      {"by block, a reference by layer: the layer's 5", 2.0, 5},
      {"by block at the top: the layer's 7", 2.5, 7},
      {"colour 20, no pen: the line width", 3.0, 1},
  };
  for (const Row &r : rows) {
    // Row 0 is the top of the 400 rows, so y = 0.5 lies at row 350. The 25 rows counted hold the
    // widest line, 7 pixels, and can't reach the next one, 50 rows away.
    const uint32_t row = static_cast<uint32_t>(400 - r.y * 100);
    EXPECT_EQ(inkDown(burnt, 200, row - 12, row + 12), r.pixels) << r.label << "\n" << e.s.out;
  }
}

TEST_F(EntityWalk, ABlockArrayIsCountedOncePerCell) {
  BurnSession e(blank(100, 100), "counts", "", "");
  e.run();
  host::Database &db = e.db();
  const host::ObjectId five = addBlock(db, "FIVE");
  for (int i = 0; i < 5; ++i) append(db, five, line(0, i, 1, i));
  // 3 columns x 2 rows x 5 lines make the 30 expected below; the reference itself adds nothing.
  append(db, db.modelSpaceId(), reference("FIVE", 0, 0, 3, 2));
  ads_name last;
  // The reference was appended last, so it is the entity found here.
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  // The total is global, so it is cleared to hold this count alone.
  ProgressTotal = 0;
  EXPECT_EQ(CountRasterizeWork(last), 0);
  EXPECT_EQ(ProgressTotal, 30);
}

TEST_F(EntityWalk, BlocksNestedTooDeepAreRefusedAndTheBurnTakenBack) {
  BurnSession e(blank(300, 300), "deep", "", "GBURN\n0.03\nN\n");
  host::Database &db = e.db();
  const int depth = kMaxBlockDepth + 6;
  // B0 holds the only line of the chain, and each further block holds just a reference to the one
  // before, so the walk must go past kMaxBlockDepth to reach it.
  append(db, addBlock(db, "B0"), line(0.5, 0.5, 2.5, 0.5));
  for (int i = 1; i <= depth; ++i)
    append(db, addBlock(db, "B" + std::to_string(i)), reference("B" + std::to_string(i - 1), 0, 0));
  append(db, db.modelSpaceId(), reference("B" + std::to_string(depth), 0, 0));
  // This line could be burnt by itself. The empty raster below therefore shows that the whole burn
  // is undone, not just the nested part.
  append(db, db.modelSpaceId(), line(0.5, 2, 2.5, 2));
  e.run();
  EXPECT_NE(e.s.out.find("is nested too deeply"), std::string::npos) << e.s.out;
  EXPECT_TRUE(e.s.shown(PromptText(22)));
  // Nothing burnt, nothing erased.
  EXPECT_EQ(ink(e.engine()), 0u);
  // Model space alone is counted, so the line inside B0 is not included. The script answered N, so
  // a completed burn would have erased both entities.
  EXPECT_EQ(liveKinds(db)["LINE"], 1);
  EXPECT_EQ(liveKinds(db)["INSERT"], 1);
}

TEST_F(EntityWalk, ADrawingWhoseBlocksHoldEachOtherIsRefusedWhenRead) {
  const std::string dxf = makeDrawing("cycle", "cycle");
  // The session starts with a new drawing because its constructor expects a given file to open,
  // and this one must fail.
  BurnSession e(blank(100, 100), "cycle", "", "");
  std::string error;
  EXPECT_EQ(e.s.session.documents().openDocument(dxf, &error), nullptr);
  EXPECT_NE(error.find("cycle"), std::string::npos) << error;
}

TEST_F(EntityWalk, ABurnErasesWhatItBurntOnlyWhenTheEntitiesAreNotKept) {
  const std::string dxf = makeDrawing("make", "keep");
  struct Case {
    const char *answer;
    bool kept;
  } cases[] = {{"N", false}, {"Y", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    reset();
    BurnSession e(blank(800, 800), "keep", dxf, std::string("GBURN\n0.03\n") + c.answer + "\n");
    const std::map<std::string, int> before = liveKinds(e.db());
    e.run();
    EXPECT_GT(ink(e.engine()), 1000u);
    std::map<std::string, int> after = liveKinds(e.db());
    // The image is left alone either way; no piece of an explosion stays.
    EXPECT_EQ(after["IMAGE"], 1);
    // The image is attached during the run, so the kinds counted before it don't include one.
    after.erase("IMAGE");
    std::map<std::string, int> expected = c.kept ? before : std::map<std::string, int>{};
    EXPECT_EQ(after, expected) << e.s.out;
  }
}

TEST_F(EntityWalk, RubbingOutKeepsEveryEntity) {
  const std::string dxf = makeDrawing("make", "rub");
  // Burnt first, then rubbed out under the same entities.
  BurnSession e(blank(800, 800), "rub", dxf, "GBURN\n0.03\nY\nGRUB\nALL\n\n");
  std::map<std::string, int> before = liveKinds(e.db());
  before["IMAGE"] = 1;
  e.run();
  EXPECT_EQ(liveKinds(e.db()), before);
  // All but a few pixels at line ends (of some 20,000 burnt) are rubbed out.
  EXPECT_LT(ink(e.engine()), 1000u) << e.s.out;
}

TEST_F(EntityWalk, AHatchInsideABlockIsBurntThroughACopyInEveryCell) {
  BurnSession e(blank(400, 300), "blockhatch", "", "GBURN\n0.02\nN\n");
  host::Database &db = e.db();
  const host::ObjectId block = addBlock(db, "HB");
  host::HatchData hatch;
  hatch.solid = false;
  hatch.patternName = "_USER";
  hatch.patternType = 0;
  hatch.patternScale = 0.25;
  host::HatchPath path;
  path.flags = host::kPathExternal | host::kPathPolyline;
  // A square of one unit, narrower than the column spacing of 1.5, so the two cells don't touch.
  // They cover columns 60 to 160 and 210 to 310, and the columns 100 and 250 measured below cross
  // one cell each.
  path.polyline = {{0.1, 0.1}, {1.1, 0.1}, {1.1, 1.1}, {0.1, 1.1}};
  hatch.paths.push_back(path);
  append(db, block, hatch);
  host::BlockReferenceData cells = reference("HB", 0.5, 0.5, 2, 1);
  cells.columnSpacing = 1.5;
  append(db, db.modelSpaceId(), cells);
  e.run();
  const BitmapModel burnt = e.engine();
  // Lines at y = 0.25, 0.5, 0.75, 1.0 of the block, in both cells.
  for (uint32_t x : {100u, 250u}) EXPECT_EQ(inkDown(burnt, x, 100, 250), 4 * 2) << x << "\n" << e.s.out;
  // The copies and their pieces are gone, the reference burnt and erased,
  // the block still holds its hatch.
  EXPECT_EQ(liveKinds(db), (std::map<std::string, int>{{"IMAGE", 1}})) << e.s.out;
  auto def = db.open<host::BlockRecord>(block, host::OpenMode::ForRead);
  // This must stop the test on an empty block, since the next line reads the first entity.
  ASSERT_EQ(def->entities().size(), 1u);
  EXPECT_FALSE(db.peek(def->entities()[0])->isErased());
}
