// The image list of the colour dialog library over a drawing: only the
// attachable images of the kinds asked for are rows, each naming its
// entity; a row chosen, none chosen (a pick in the drawing follows) or the
// list cancelled.
#include "plugin/images/tests/imagetest.h"

#include "host/db/symtab.h"
#include "host/ui/dialogs.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/dbhelpers.h"

using imagetest::Session;
using imagetest::attachAt;
using imagetest::colourFile;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

std::map<int, std::string> listTexts() {
  auto t = imagetest::imageTexts();
  t[136] = "bitonal";
  t[138] = "colour";
  t[1159] = "#1159";
  return t;
}

host::ObjectId defOf(Session &s, host::ObjectId image) { return s.image(image).definition; }

// A bitonal image b (shown twice), a colour image c, an image whose
// definition is unloaded, one whose only entity is erased, one on a locked
// layer and one in paper space.
struct Drawing {
  explicit Drawing(Session &s) {
    bitonal = attachAt(s, writeTiff(scratch("list-b") / "b.tif", 30, 30, 0), 0);
    colour = attachAt(s, colourFile("list-c"), 40);
    const host::ObjectId unloaded = attachAt(s, writeTiff(scratch("list-u") / "u.tif", 30, 30, 0), 80);
    const host::ObjectId erased = attachAt(s, writeTiff(scratch("list-e") / "e.tif", 30, 30, 0), 120);
    const host::ObjectId locked = attachAt(s, writeTiff(scratch("list-l") / "l.tif", 30, 30, 0), 160);
    {
      auto def = s.db().open<host::ImageDef>(defOf(s, unloaded), host::OpenMode::ForWrite);
      EXPECT_EQ(def->unload(), host::Es::Ok);
    }
    EXPECT_EQ(s.db().erase(erased), host::Es::Ok);
    EnsureLayer("frozen", 1);
    {
      auto e = s.db().open<host::Entity>(locked, host::OpenMode::ForWrite);
      EXPECT_EQ(e->setLayer("frozen"), host::Es::Ok);
    }
    host::ObjectId layerId;
    EXPECT_EQ(s.db().getRecord(host::TableKind::Layer, "frozen", &layerId), host::Es::Ok);
    s.db().open<host::LayerRecord>(layerId, host::OpenMode::ForWrite)->locked = true;
    // A second entity of the bitonal image's definition.
    double at[2] = {200, 0};
    const host::ObjectId def = defOf(s, bitonal);
    EXPECT_EQ(CreateImageEntity(&second, def, 30, 30, 0, 0, 0, at, 1, 1, 0, 3, 1, 0, ""), 0) << s.out;
    host::ObjectId reactor;
    EXPECT_EQ(AttachDefReactor(def, second, &reactor), 0);
    // The paper-space image: its definition's model-space entity is
    // replaced by one in paper space.
    const host::ObjectId model = attachAt(s, writeTiff(scratch("list-p") / "p.tif", 30, 30, 0), 240);
    const host::ImageData paper = s.image(model);
    EXPECT_EQ(s.db().erase(model), host::Es::Ok);
    host::ObjectId onPaper;
    EXPECT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData{paper}), s.db().paperSpaceId(),
                                  &onPaper),
              host::Es::Ok);
    EXPECT_EQ(AttachDefReactor(paper.definition, onPaper, &reactor), 0);
  }
  host::ObjectId bitonal, second, colour;
};

const host::DialogModel &lastDialog(Session &s) { return *s.session.dialogs().dialogs().back(); }

// The list's rows without their names: file, kind, path.
std::vector<std::string> rowsShown(Session &s) {
  std::vector<std::string> rows;
  for (const std::string &row : lastDialog(s).tile("images")->list) rows.push_back(row.substr(row.find('\t') + 1));
  return rows;
}

} // namespace

TEST(ChooseImage, ListsOnlyAttachableImagesOfTheKindsAsked) {
  Session s("!tile images 1\n!accept\n!tile images 0\n!accept\n!tile images 0\n!accept\n!tile images 0\n!accept\n");
  imagetest::Catalogue texts(listTexts());
  Drawing d(s);
  const std::string b = scratch("list-b").string() + "/b.tif", c = scratch("list-c").string() + "/c.png";
  struct Case {
    int filter, allEntities;
    std::vector<std::string> rows;
    host::ObjectId chosen;
  } cases[] = {
      {3, 1, {"b.tif\tbitonal\t" + b, "b.tif\tbitonal\t" + b, "c.png\tcolour\t" + c}, d.second},
      {1, 1, {"b.tif\tbitonal\t" + b, "b.tif\tbitonal\t" + b}, d.bitonal},
      {2, 1, {"c.png\tcolour\t" + c}, d.colour},
      {3, 0, {"b.tif\tbitonal\t" + b, "c.png\tcolour\t" + c}, d.bitonal},
  };
  for (const Case &k : cases) {
    host::ObjectId chosen;
    ASSERT_EQ(ChooseImage(&chosen, k.filter, k.allEntities), 1) << s.out;
    EXPECT_EQ(rowsShown(s), k.rows) << k.filter;
    EXPECT_EQ(chosen, k.chosen) << k.filter;
  }
}

TEST(ChooseImage, NoChoiceLeavesTheIdAndCancelSaysSo) {
  Session s("!tile pick\n!accept\n!cancel\n");
  imagetest::Catalogue texts(listTexts());
  Drawing d(s);
  host::ObjectId chosen{77};
  EXPECT_EQ(ChooseImage(&chosen, 3, 1), 1);
  EXPECT_EQ(ChooseImage(&chosen, 3, 1), 1);
  EXPECT_EQ(chosen, host::ObjectId{77});
  EXPECT_EQ(ChooseImage(&chosen, 3, 1), 0);
  EXPECT_EQ(chosen, host::ObjectId{77});
  // A drawing without images has no list to show.
  Session empty("!accept\n");
  EXPECT_EQ(ChooseImage(&chosen, 3, 1), 0);
  EXPECT_TRUE(empty.session.dialogs().dialogs().empty());
}

TEST(ChooseImage, WithNoChoiceTheImageIsPickedInTheDrawing) {
  // The list closed without a row, then a pick on the colour image.
  Session s("!accept\n40.05,0.05\n");
  imagetest::Catalogue texts(listTexts());
  Drawing d(s);
  CZevSelectObject select;
  select.selectionMode = 3;
  ASSERT_EQ(select.SelectImage(), 1) << s.out;
  EXPECT_EQ(select.selectedId, d.colour);
  EXPECT_EQ(s.count("#1159"), 1u) << s.out;
}
