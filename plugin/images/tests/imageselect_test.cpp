// Choosing one image with the selection object and the pickers (the kind
// asked for is accepted, from a pick or from the pick-first set), and the
// image information listing.
#include "plugin/images/tests/imagetest.h"

#include "host/db/selection.h"
#include "host/input/editor.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/imageselect.h"

using imagetest::Session;
using imagetest::attachAt;
using imagetest::colourFile;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

void setPickFirst(Session &s, host::ObjectId id) {
  host::SelectionSet set;
  set.add(id);
  s.session.documents().curDocument()->editor().selectionSets().setImplied(set);
}

std::map<int, std::string> listingTexts() {
  auto t = imagetest::imageTexts();
  for (int n : {65, 872, 873, 901, 902, 1082, 1084, 1087, 1159, 1169}) t[n] = "#" + std::to_string(n);
  for (int n : {874, 875, 876, 878, 881, 1081}) t[n] = "#" + std::to_string(n) + " %s";
  for (int n : {73, 880, 1080}) t[n] = "#" + std::to_string(n) + " %d";
  t[877] = "#877 %s %.4f";
  t[879] = "#879 %.2f";
  t[882] = "#882 %d x %d";
  t[74] = "#74 %.4f,%.4f to %.4f,%.4f";
  t[75] = "#75 %.4f,%.4f to %.4f,%.4f";
  return t;
}

} // namespace

TEST(SelectImage, BothKindsAcceptAColourPickAndOneKindRefusesTheOther) {
  // Both kinds: the list closed without a choice, a miss, then the colour
  // image. Bitonal only: the list again, the colour image is refused, then
  // the second bitonal one is taken.
  Session s("!accept\n50,50\n10.05,0.05\n!tile pick\n10.05,0.05\n20.05,0.05\n");
  imagetest::Catalogue texts(listingTexts());
  attachAt(s, writeTiff(scratch("sel-b") / "b.tif", 30, 30, 0), 0, 0);
  const host::ObjectId colour = attachAt(s, colourFile("sel-c"), 10, 0);
  const host::ObjectId second = attachAt(s, writeTiff(scratch("sel-b2") / "b.tif", 30, 30, 0), 20, 0);
  CZevSelectObject select;
  select.selectionMode = 3;
  ASSERT_EQ(select.SelectImage(), 1) << s.out;
  EXPECT_EQ(select.selectedId, colour);
  EXPECT_EQ(select.bitonalCount, 2);
  EXPECT_EQ(select.colorCount, 1);
  EXPECT_EQ(s.count("#1159"), 2u) << s.out; // asked again after the miss

  CZevSelectObject bitonalOnly;
  ASSERT_EQ(bitonalOnly.SelectImage(), 1) << s.out;
  EXPECT_EQ(bitonalOnly.selectedId, second);
  EXPECT_EQ(s.count("#886"), 1u) << s.out;

  // Exactly one colour image: taken without a question.
  CZevSelectObject colourOnly;
  colourOnly.selectionMode = 2;
  ASSERT_EQ(colourOnly.SelectImage(), 1);
  EXPECT_EQ(colourOnly.selectedId, colour);
  EXPECT_EQ(s.count("#1093"), 0u);
}

TEST(SelectImage, NoImageSaysSoAndTheEndOfTheScriptCancels) {
  Session s;
  CZevSelectObject select;
  select.selectionMode = 3;
  EXPECT_EQ(select.SelectImage(), 0);
  EXPECT_EQ(s.count("#783"), 1u) << s.out;
  attachAt(s, writeTiff(scratch("sel-none") / "b.tif", 30, 30, 0), 0, 0);
  attachAt(s, writeTiff(scratch("sel-none2") / "b.tif", 30, 30, 0), 10, 0);
  EXPECT_EQ(select.SelectImage(), 0);
  EXPECT_TRUE(select.selectedId.isNull());
}

TEST(PickImageOfKind, APickFirstImageOfTheWrongKindIsNotTaken) {
  Session s("0.05,0.05\n");
  const host::ObjectId bitonal = attachAt(s, writeTiff(scratch("pf-b") / "b.tif", 30, 30, 0), 0, 0);
  const host::ObjectId colour = attachAt(s, colourFile("pf-c"), 10, 0);
  host::ObjectId picked;
  // The colour image in the pick-first set does not pass for a bitonal one:
  // the user is asked and picks the bitonal image.
  setPickFirst(s, colour);
  ASSERT_EQ(PickImageOfKind(&picked, "Pick: ", 1), 1) << s.out;
  EXPECT_EQ(picked, bitonal);
  EXPECT_EQ(s.count("Pick: "), 1u) << s.out;
  // The same set serves a colour pick without a question.
  s.out.clear();
  ASSERT_EQ(PickImageOfKind(&picked, "Pick: ", 0), 1);
  EXPECT_EQ(picked, colour);
  EXPECT_EQ(s.count("Pick: "), 0u) << s.out;
  // And any image for an entity pick.
  ASSERT_EQ(PickEntityOfClass(&picked, "Pick: ", "IMAGE"), 1);
  EXPECT_EQ(picked, colour);
}

TEST(ListImages, EachDefinitionIsListedWithItsEntityAndTheActiveOneIsMarked) {
  Session s;
  imagetest::Catalogue texts(listingTexts());
  EXPECT_EQ(ListImages(), 0);
  EXPECT_EQ(s.count("#872"), 1u) << s.out;
  const std::string path = writeTiff(scratch("list") / "l.tif", 40, 20, 200);
  const host::ObjectId id = attachAt(s, path, 1, 2);
  attachAt(s, colourFile("list-c"), 10, 0);
  ASSERT_EQ(SetActiveImage(id), 1);
  ASSERT_EQ(ZevInitializeImageState(0, nullptr, nullptr, nullptr, nullptr), 1) << s.out;
  s.out.clear();
  EXPECT_EQ(ListImages(), 1);
  EXPECT_EQ(s.count("#875 " + path), 1u) << s.out;
  EXPECT_EQ(s.count("#876 TIF"), 1u) << s.out;
  EXPECT_EQ(s.count("#1087"), 1u) << s.out;
  EXPECT_EQ(s.count("#1081 #1082"), 1u) << s.out;
  EXPECT_EQ(s.count("#1081 #1084"), 1u) << s.out;
  EXPECT_EQ(s.count("#881 #901"), 1u) << s.out; // activation marks it modified
  EXPECT_EQ(s.count("#73 200"), 1u) << s.out;
  EXPECT_EQ(s.count("#882 40 x 20"), 1u) << s.out;
  EXPECT_EQ(s.count("#879 0.00"), 2u) << s.out;
  // 40 x 20 pixels at 200 dpi in a millimetre drawing, from (1, 2).
  EXPECT_EQ(s.count("#74 1.0000,2.0000 to 6.0800,4.5400"), 1u) << s.out;
  ZevReleaseState();
}

TEST(PickTextEntity, TakesATextOnlyAndIgnoresThePickFirstSet) {
  // The image is refused, the text taken; a pick-first text is not used.
  Session s("0.05,0.05\n100.5,100.5\n");
  imagetest::Catalogue texts(listingTexts());
  const host::ObjectId image = attachAt(s, writeTiff(scratch("text-i") / "b.tif", 30, 30, 0), 0, 0);
  host::TextData label;
  label.position = {100, 100, 0};
  label.height = 2;
  label.text = "NORTH";
  host::ObjectId text;
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData{label}), {}, &text), host::Es::Ok);
  setPickFirst(s, text);
  host::ObjectId picked;
  ASSERT_EQ(PickTextEntity(&picked, "Text: "), 1) << s.out;
  EXPECT_EQ(picked, text);
  EXPECT_EQ(s.count("Text: "), 2u) << s.out;
  EXPECT_EQ(s.count("#886"), 1u) << s.out;
  EXPECT_EQ(PickTextEntity(&picked, "Text: "), 0); // the end of the script cancels
  EXPECT_NE(picked, image);
}
