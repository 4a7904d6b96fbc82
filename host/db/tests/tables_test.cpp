// Symbol tables of a fresh drawing, lookup by name, and system variables.
#include "dbtestkit.h"

#include "host/db/block.h"
#include "host/db/symtab.h"

#include <gtest/gtest.h>

using namespace host;
using namespace host::test;

// Exercises named records and system variables from outside, with a new Database in each test so
// that no result depends on an earlier test. A record is added or looked up by table kind and
// name, which yields an ObjectId, and is then opened by that id for reading or writing. The
// returned Es code tells whether a call was taken or refused. The later tests go through
// db.sysVars(), where a set is checked against the variable's type, its read-only flag and, for
// CLAYER, the layer table.
TEST(Tables, FreshDrawingHasTheStandardRecords) {
  Database db;
  // The spellings mix upper and lower case, so these lookups also depend on names being compared
  // without regard to case.
  struct Case {
    TableKind kind;
    const char *name;
  } cases[] = {
      {TableKind::Block, "*Model_Space"}, {TableKind::Block, "*PAPER_SPACE"}, {TableKind::Layer, "0"},
      {TableKind::Linetype, "CONTINUOUS"}, {TableKind::Linetype, "bylayer"}, {TableKind::Linetype, "ByBlock"},
      {TableKind::Style, "STANDARD"},      {TableKind::DimStyle, "Standard"},  {TableKind::AppId, "ACAD"},
      {TableKind::Vport, "*ACTIVE"},
  };
  for (const Case &c : cases) EXPECT_TRUE(db.hasRecord(c.kind, c.name)) << c.name;
  ObjectId ms;
  ASSERT_EQ(db.blockId("*MODEL_SPACE", &ms), Es::Ok);
  EXPECT_EQ(ms, db.modelSpaceId());
  // The lambda turns getRecord's out-parameter into the id argument that open needs.
  auto vport = db.open<ViewportRecord>([&] {
    ObjectId id;
    db.getRecord(TableKind::Vport, "*Active", &id);
    return id;
  }(), OpenMode::ForRead);
  // The view can be read from the active viewport record and from the system variables, and both
  // must agree.
  EXPECT_EQ(vport->center, db.sysVars().getPoint("VIEWCTR"));
  EXPECT_EQ(vport->height, db.sysVars().getReal("VIEWSIZE"));
}

TEST(Tables, NamesAreCaseInsensitiveAndKeptAsGiven) {
  Database db;
  ObjectId id;
  ASSERT_EQ(db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("Hidden Lines"), &id), Es::Ok);
  ObjectId found;
  ASSERT_EQ(db.getRecord(TableKind::Layer, "HIDDEN LINES", &found), Es::Ok);
  EXPECT_EQ(found, id);
  // The handle is a temporary, so it is gone at the end of this statement, before the same id is
  // opened for write further down.
  EXPECT_EQ(db.open<LayerRecord>(id, OpenMode::ForRead)->name(), "Hidden Lines");
  // The duplicate check ignores case as lookup does; otherwise two layers could answer to one
  // name.
  EXPECT_EQ(db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("hidden lines")), Es::DuplicateKey);
  EXPECT_EQ(db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("")), Es::InvalidInput);
  // A record of another table's kind is refused.
  EXPECT_EQ(db.addRecord(TableKind::Layer, std::make_unique<TextStyleRecord>("X")), Es::InvalidInput);
  // Renaming onto a taken name is refused, onto its own name in other case taken.
  auto w = db.open<LayerRecord>(id, OpenMode::ForWrite);
  EXPECT_EQ(w->setName("0"), Es::DuplicateKey);
  // The check for taken names has to leave out the record being renamed, or a mere change of case
  // would end in DuplicateKey.
  EXPECT_EQ(w->setName("HIDDEN LINES"), Es::Ok);
}

TEST(Tables, LayerPropertiesAndStandardRecordsStay) {
  Database db;
  ObjectId zero;
  db.getRecord(TableKind::Layer, "0", &zero);
  {
    // The inner block ends this read handle before the same layer is passed to erase, so the
    // refusal below cannot come from an open object.
    auto l = db.open<LayerRecord>(zero, OpenMode::ForRead);
    EXPECT_EQ(l->color, 7);
    EXPECT_EQ(l->linetype, "CONTINUOUS");
    EXPECT_FALSE(l->off || l->frozen || l->locked);
  }
  // Layer 0, model space, a symbol table itself and the Continuous linetype all give InvalidInput
  // when erased.
  EXPECT_EQ(db.erase(zero), Es::InvalidInput);
  EXPECT_EQ(db.erase(db.modelSpaceId()), Es::InvalidInput);
  EXPECT_EQ(db.erase(db.tableId(TableKind::Layer)), Es::InvalidInput);
  ObjectId cont;
  db.getRecord(TableKind::Linetype, "Continuous", &cont);
  EXPECT_EQ(db.erase(cont), Es::InvalidInput);
  // An erased user layer is no longer found by name, and its name is free.
  ObjectId tmp;
  // Added as "Tmp", looked up as "tmp" and added again as "TMP": the erased record must not block
  // its name in any of these spellings.
  db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("Tmp"), &tmp);
  ASSERT_EQ(db.erase(tmp), Es::Ok);
  EXPECT_FALSE(db.hasRecord(TableKind::Layer, "tmp"));
  EXPECT_EQ(db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("TMP")), Es::Ok);
}

TEST(Tables, ComplexLinetypeKeepsItsElements) {
  Database db;
  ObjectId style;
  // The style goes in first because the shape and text elements below refer to it by id.
  auto shapes = std::make_unique<TextStyleRecord>("Shapes");
  shapes->fontFile = "ltypeshp.shx";
  shapes->isShapeFile = true;
  ASSERT_EQ(db.addRecord(TableKind::Style, std::move(shapes), &style), Es::Ok);
  auto lt = std::make_unique<LinetypeRecord>("Fence");
  LinetypeElement dash{.length = 6};
  LinetypeElement shape{.length = -1, .kind = LinetypeElement::Kind::Shape, .shapeNumber = 132, .style = style,
                        .scale = 0.5, .rotation = 0, .offsetX = -0.25, .offsetY = 0};
  LinetypeElement text{.length = -2, .kind = LinetypeElement::Kind::Text, .text = "GAS", .style = style,
                       .scale = 0.1, .rotation = 0.5, .absoluteRotation = true, .offsetX = -0.1, .offsetY = -0.05};
  // The elements are copied into the pattern, so shape and text remain valid for the comparisons
  // after lt has been moved away.
  lt->pattern = {dash, shape, text};
  ObjectId id;
  ASSERT_EQ(db.addRecord(TableKind::Linetype, std::move(lt), &id), Es::Ok);
  auto r = db.open<LinetypeRecord>(id, OpenMode::ForRead);
  ASSERT_EQ(r->pattern.size(), 3u);
  EXPECT_EQ(r->pattern[1], shape);
  EXPECT_EQ(r->pattern[2], text);
  // Lengths count by absolute value: 6 + 1 + 2 = 9, although the shape and text elements have
  // negative lengths.
  EXPECT_DOUBLE_EQ(r->patternLength(), 9);
}

TEST(Tables, EntitiesNeedKnownLayerAndLinetype) {
  Database db;
  auto e = line(0, 0, 1, 1);
  // The line is not in a database yet, so the unknown layer only comes to light in appendEntity.
  // Once an entity is resident, as w is below, setLayer itself reports it.
  e->setLayer("Nowhere");
  EXPECT_EQ(db.appendEntity(std::move(e)), Es::KeyNotFound);
  auto f = line(0, 0, 1, 1);
  f->setLinetype("Dashed");
  EXPECT_EQ(db.appendEntity(std::move(f)), Es::KeyNotFound);
  ObjectId id = append(db, line(0, 0, 1, 1));
  auto w = db.open<Entity>(id, OpenMode::ForWrite);
  EXPECT_EQ(w->setLayer("Nowhere"), Es::KeyNotFound);
  EXPECT_EQ(w->setColorIndex(257), Es::InvalidInput);
  // ByBlock is a special value rather than a plain colour, and the setter has to let it through.
  EXPECT_EQ(w->setColorIndex(kColorByBlock), Es::Ok);
  EXPECT_EQ(w->setLinetype("byblock"), Es::Ok);
}

TEST(SysVars, FreshDrawingDefaults) {
  Database db;
  const SysVars &v = db.sysVars();
  EXPECT_EQ(v.getString("clayer"), "0");
  EXPECT_EQ(v.getInt("SORTENTS"), 127);
  EXPECT_EQ(v.getInt("TILEMODE"), 1);
  EXPECT_EQ(v.getInt("CVPORT"), 2);
  EXPECT_EQ(v.getInt("WRITESTAT"), 1);
  EXPECT_EQ(v.getInt("INSUNITS"), 4);
  EXPECT_EQ(v.getInt("CMDECHO"), 1);
  EXPECT_DOUBLE_EQ(v.getReal("TEXTSIZE"), 2.5);
  EXPECT_DOUBLE_EQ(v.getReal("LTSCALE"), 1);
  EXPECT_DOUBLE_EQ(v.getReal("CELTSCALE"), 1);
  EXPECT_EQ(v.getPoint("UCSXDIR"), (Point3d{1, 0, 0}));
  EXPECT_EQ(v.getPoint("UCSYDIR"), (Point3d{0, 1, 0}));
  // Only the first two characters are compared, as a number: 12 passes and 11 does not. std::stod
  // throws when they are not numeric, which also fails the test.
  EXPECT_GT(std::stod(v.getString("ACADVER").substr(0, 2)), 11);
  // The default must name an existing record, not just be some string.
  EXPECT_TRUE(db.hasRecord(TableKind::Style, v.getString("TEXTSTYLE")));
  SysVarValue out;
  EXPECT_EQ(v.get("NOSUCHVAR", &out), Es::KeyNotFound);
  EXPECT_TRUE(v.info("LTSCALE")->saved);
  EXPECT_FALSE(v.info("OSMODE")->saved);
  EXPECT_TRUE(v.info("DWGNAME")->readOnly);
}

TEST(SysVars, SetRefusals) {
  Database db;
  SysVars &v = db.sysVars();
  // The values are wrapped in std::int64_t or std::string where needed, so each case carries
  // exactly the type under test; 2.5 for an integer variable is refused, not rounded.
  struct Case {
    const char *name;
    SysVarValue value;
    Es expected;
  } cases[] = {
      {"OSMODE", std::int64_t{33}, Es::Ok},
      {"OSMODE", 2.5, Es::WrongType},
      {"OSMODE", std::string("1"), Es::WrongType},
      {"FILLETRAD", std::int64_t{2}, Es::Ok}, // an integer is a real
      {"FILLETRAD", std::string("2"), Es::WrongType},
      {"LIMMAX", Point3d{100, 50, 9}, Es::Ok}, // a 3-D point for a 2-D one
      {"DWGNAME", std::string("x.dwg"), Es::ReadOnly},
      {"VIEWSIZE", 10.0, Es::ReadOnly},
      {"CLAYER", std::string("NoSuchLayer"), Es::KeyNotFound},
      {"NOSUCHVAR", std::int64_t{1}, Es::KeyNotFound},
  };
  for (const Case &c : cases) EXPECT_EQ(v.set(c.name, c.value), c.expected) << c.name;
  // The cases run in order, so the two refused OSMODE sets come after the accepted 33 and must
  // have left it in place. FILLETRAD is checked the same way.
  EXPECT_EQ(v.getInt("OSMODE"), 33);
  EXPECT_DOUBLE_EQ(v.getReal("FILLETRAD"), 2);
  // The 2-D variable drops the third coordinate: 9 goes in and 0 comes out.
  EXPECT_EQ(v.getPoint("LIMMAX"), (Point3d{100, 50, 0}));
  EXPECT_EQ(v.getString("DWGNAME"), "Drawing1.dwg");
  // setInternal gets past the read-only flag that made set refuse the same variable.
  EXPECT_EQ(v.setInternal("DWGNAME", std::string("plan.dxf")), Es::Ok);
  EXPECT_EQ(v.getString("DWGNAME"), "plan.dxf");
}

TEST(SysVars, ChangesAreUndoneAndReported) {
  Database db;
  Log log;
  db.addReactor(&log);
  db.beginUndoGroup();
  db.sysVars().set("PDMODE", std::int64_t{35});
  db.sysVars().set("PDMODE", std::int64_t{2});
  db.sysVars().set("PDMODE", std::int64_t{2}); // unchanged: not reported
  db.endUndoGroup();
  // Compared before undo runs, so whatever undo may report cannot mix into the list.
  EXPECT_EQ(log.events, (std::vector<std::string>{"db.sysvar PDMODE", "db.sysvar PDMODE"}));
  db.undo();
  // The sets form one group, so a single undo goes back past 2 and 35 to the initial 0.
  EXPECT_EQ(db.sysVars().getInt("PDMODE"), 0);
  // log is declared after db and so destroyed before it; without this call db would be left with a
  // pointer to a dead reactor.
  db.removeReactor(&log);
}
