// The separation plan and the two separation dialogs as models: names made
// unique and checked before they become file and layer names, the count
// field's rules, the slot layout, click and drag selection, New, Rename and
// Apply with existing output files.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/ui/boxes.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorsepdata.h"
#include "plugin/images/colorsepdialog.h"
#include "plugin/images/colorseplayers.h"
#include "plugin/images/colorsepoutput.h"
#include "plugin/images/tests/imagetest.h"

namespace {

// Dialog texts 224, 225 and 244 as the tests read them.
class DialogTexts {
public:
  // Swaps the global prompt table for one with only these entries filled. The previous pointer is
  // kept so that nested instances work: a test holding two or three dialogs unwinds them in
  // reverse order, and each destructor puts back the table that was active before it.
  DialogTexts() : previous_(DialogPromptTable) {
    table_.storage.resize(246);
    table_.storage[224] = "#224";
    table_.storage[225] = "#225";
    table_.storage[244] = "#244 %s";
    table_.storage[245] = "#245 ";
    // The pointers are taken only once the storage has its final size and texts, because a later
    // resize or assignment could leave them dangling. The closing null is not part of the count of
    // 246.
    for (const std::string &s : table_.storage) table_.pointers.push_back(s.c_str());
    table_.pointers.push_back(nullptr);
    table_.count = 246;
    table_.texts = table_.pointers.data();
    DialogPromptTable = &table_;
  }
  ~DialogTexts() { DialogPromptTable = previous_; }

private:
  // The global points at this member while the object lives, so the object has to stay where it
  // was built and must not be copied or moved.
  PromptTable table_;
  PromptTable *previous_;
};

std::vector<std::string> namesOf(const CColorSepData &d) { return d.imageNames; }

} // namespace

// Colour 5 of 5 has no pixels, yet GetColorImage(7) answers 0, which is also the index of the
// first image, so a caller has to check the range itself. CountImageColors(-1) gives 0 although
// five colours hold -1: unused colours do not count as an image's.
TEST(ColorSepData, InitNamesImagesAndLeavesEveryColourUnused) {
  CColorSepData d;
  const int counts[5] = {10, 20, 30, 40, 50};
  ASSERT_EQ(d.Init(5, 3, counts), 1);
  EXPECT_EQ(namesOf(d), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(d.colorImage, std::vector<int>(5, -1));
  EXPECT_EQ(d.palette->version, 0x300);
  EXPECT_EQ(d.palette->entryCount, 5);
  EXPECT_EQ(d.GetPixelCount(4), 50);
  EXPECT_EQ(d.GetPixelCount(5), 0);
  EXPECT_EQ(d.GetColorImage(7), 0);
  EXPECT_EQ(d.CountImageColors(-1), 0);
  EXPECT_EQ(d.SetColorImage(5, 0), 0);
}

// AddImage writes the name it settled on back into its argument. With images 1, 2 and 3 present,
// "2" is taken and becomes "4"; an empty name beside images 1 and 2 becomes "3"; a free name such
// as "roads" is kept.
TEST(ColorSepData, AddedNamesAreMadeUnique) {
  CColorSepData d;
  ASSERT_EQ(d.Init(8, 3, nullptr), 1);
  std::string taken = "2";
  ASSERT_EQ(d.AddImage(taken), 1);
  EXPECT_EQ(taken, "4");
  CColorSepData e;
  ASSERT_EQ(e.Init(8, 2, nullptr), 1);
  std::string empty;
  ASSERT_EQ(e.AddImage(empty), 1);
  EXPECT_EQ(empty, "3");
  std::string roads = "roads";
  ASSERT_EQ(e.AddImage(roads), 1);
  EXPECT_EQ(roads, "roads");
  EXPECT_EQ(e.imageCount, 4);
  // Past 511 no number is tried: the record stays as it was.
  CColorSepData f;
  // Init accepts 512 images for two colours, so the limit by colour count is not enforced here but
  // by the dialog's New button. The names 1 to 512 are then in use, which leaves no free number.
  ASSERT_EQ(f.Init(2, 512, nullptr), 1);
  std::string none;
  EXPECT_EQ(f.AddImage(none), 0);
  EXPECT_EQ(f.imageCount, 512);
}

// An empty name passes because AddImage turns it into a number. A single dot is fine, but two in a
// row are refused even inside a name ("x..y"), as are separators, wildcards, quotes and control
// characters including 0x7f.
TEST(ColorSepData, NamesThatCouldLeaveTheFolderOrBreakALayerAreRefused) {
  const struct {
    const char *name;
    int valid;
  } cases[] = {
      {"", 1},        {"roads", 1},   {"red line", 1}, {"a.b", 1},   {"a\\b", 0},  {"a/b", 0},
      {"c:", 0},      {"*", 0},       {"why?", 0},     {"<x", 0},    {"x>", 0},    {"\"q\"", 0},
      {"a|b", 0},     {"..", 0},      {"../up", 0},    {"x..y", 0},  {"tab\tx", 0}, {"nl\n", 0},
      {"del\x7f", 0}, {"\x1b[2J", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(CColorSepData::IsValidImageName(c.name), c.valid) << c.name;
  EXPECT_EQ(CColorSepData::IsValidImageName(std::string(MaxSepImageNameBytes, 'a')), 1);
  EXPECT_EQ(CColorSepData::IsValidImageName(std::string(MaxSepImageNameBytes + 1, 'a')), 0);
}

// With no layer names the setup fails; with one it succeeds but leaves perImageLayer off, and
// GetImageLayerName then answers 0. imageLayer holds an index into layerNames, so 2 for image 1
// yields "text", while image 2 of a two-image plan is out of range.
TEST(ColorSepData, LayerChoiceNeedsTwoNames) {
  CColorSepData d;
  ASSERT_EQ(d.Init(4, 2, nullptr), 1);
  EXPECT_EQ(d.SetupLayerChoice(), 0);
  d.layerNames = {"0"};
  EXPECT_EQ(d.SetupLayerChoice(), 1);
  EXPECT_EQ(d.perImageLayer, 0);
  std::string name;
  EXPECT_EQ(d.GetImageLayerName(0, name), 0);
  d.layerNames = {"0", "walls", "text"};
  EXPECT_EQ(d.SetupLayerChoice(), 1);
  EXPECT_EQ(d.perImageLayer, 1);
  d.imageLayer[1] = 2;
  ASSERT_EQ(d.GetImageLayerName(1, name), 1);
  EXPECT_EQ(name, "text");
  EXPECT_EQ(d.GetImageLayerName(2, name), 0);
}

// Zero or a count above the number of colours falls back to 1, and text after the digits is
// dropped ("12a" gives 12). At most four digits stay: "12345" becomes 1234, which fits 9999
// colours but not 256, so there it ends as 1. An empty field stays empty with count 0, so that the
// user can clear it and type anew.
TEST(ColorSepAssignLayers, TheCountFieldKeepsAValidCount) {
  const struct {
    int colors;
    const char *typed;
    const char *shown;
    int count;
  } cases[] = {
      {16, "0", "1", 1},   {16, "17", "1", 1},  {16, "12a", "12", 12}, {16, "12345", "1", 1},
      {256, "12345", "1", 1}, {9999, "12345", "1234", 1234}, {16, "", "", 0}, {16, "7", "7", 7},
      {1, "2", "1", 1},    {1, "1", "1", 1},    {16, "a", "", 0},
  };
  for (const auto &c : cases) {
    CClrSepAssignLayers d(nullptr, c.colors, "plan.png");
    d.OnInitDialog();
    d.OnCountChanged(c.typed);
    EXPECT_EQ(d.countText, c.shown) << c.typed << " of " << c.colors;
    EXPECT_EQ(d.imageCount, c.count) << c.typed << " of " << c.colors;
  }
}

// Accepting an empty count is refused, and the field goes back to 1 with the focus on it.
// formatType is a code and not the list position: position 3 gives 6, and position 9, outside the
// list, leaves the earlier choice alone.
TEST(ColorSepAssignLayers, NextNeedsACountAndDefaultsAreTheFirstFormatAndTheCurrentLayer) {
  CClrSepAssignLayers d(nullptr, 6, "plan.png");
  EXPECT_EQ(d.imageCount, 6);
  d.OnInitDialog();
  EXPECT_EQ(d.countText, "1");
  EXPECT_EQ(d.formatType, 10);
  EXPECT_EQ(d.layerMode, SepLayerCurrent);
  d.OnCountChanged("");
  EXPECT_EQ(d.OnAccept(""), 0);
  EXPECT_EQ(d.countText, "1");
  EXPECT_TRUE(d.focusCount);
  EXPECT_EQ(d.imageCount, 1);
  EXPECT_EQ(d.OnAccept("4"), 1);
  EXPECT_EQ(d.imageCount, 4);
  d.OnFormatSelected(3);
  EXPECT_EQ(d.formatType, 6);
  d.OnFormatSelected(9);
  EXPECT_EQ(d.formatType, 6);
  d.OnLayerMode(SepLayerExisting);
  EXPECT_EQ(d.layerMode, SepLayerExisting);
}

namespace {

// A colour dialog over a plan of colors colours and images images, its
// message boxes recorded and answered with button.
struct ColorDialog {
  // The default folder does not exist, so no output file is found there and no overwrite question
  // comes up unless a test passes a real folder.
  ColorDialog(int colors, int images, const std::string &folder = "/nonexistent/")
      : texts(), dialog(nullptr, &plan, &image) {
    // The dialog already holds the addresses of plan and image, but both must be filled before
    // OnInitDialog, which lays out the slots from the plan.
    EXPECT_EQ(plan.Init(colors, images, nullptr), 1);
    image.folder = folder;
    image.fileName = "plan.png";
    image.baseName = "plan";
    image.extension = "tif";
    // The button is read when the box opens, so a test can change the answer between two calls.
    // The lambda captures this, which ties the dialog to this object's address.
    dialog.messageBox = [this](const std::string &text, int) {
      boxes.push_back(text);
      return button;
    };
    dialog.OnInitDialog();
  }
  SepPoint centre(int slot, bool assigned = false) const {
    const SepRect &r = assigned ? dialog.tiles[slot].assigned : dialog.tiles[slot].available;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // There is no move event in between: the selection follows from the press and release points
  // alone. A press outside both columns turns the release into a plain click.
  void drag(SepPoint from, SepPoint to) {
    dialog.OnLButtonDown(from);
    dialog.OnLButtonUp(to);
  }
  // Members are built in this order: the prompt table has to be in place before the dialog, and
  // image and plan must outlive the dialog that points at them.
  DialogTexts texts;
  CZevColorImage image;
  CColorSepData plan;
  CClrSepColorDlg dialog;
  std::vector<std::string> boxes;
  int button = host::IDYES;
};

} // namespace

// The row count is the colours divided by four, rounded up: 17 colours need 5 rows, and the last
// one, index 16, sits in row 4. Slots are numbered across the row first, and the Assigned column
// repeats the same layout shifted sideways.
TEST(ColorSepColorDialog, SlotsFillFourColumnsOfUpToSixtyFourRows) {
  const struct {
    int colors;
    int rows;
  } cases[] = {{5, 2}, {256, 64}, {0, 64}, {4, 1}, {17, 5}};
  for (const auto &c : cases) {
    ColorDialog d(c.colors, 1);
    const SepRect column = d.dialog.availableColumn;
    const int cellHeight = column.Height() / c.rows;
    // Without colours there is no slot to measure; this case only shows that the dialog opens.
    if (c.colors == 0) continue;
    EXPECT_EQ(d.dialog.tiles[0].available.Height(), cellHeight) << c.colors;
    EXPECT_EQ(d.dialog.tiles[0].available.Width(), column.Width() / 4);
    const SepRect last = d.dialog.tiles[c.colors - 1].available;
    EXPECT_EQ((last.top - d.dialog.tiles[0].available.top) / cellHeight, (c.colors - 1) / 4) << c.colors;
    EXPECT_EQ(d.dialog.tiles[1].assigned.left - d.dialog.tiles[1].available.left,
              d.dialog.assignedColumn.left - column.left);
  }
}

// The selection is a block of columns and rows, not a range of numbers. Slot 1 is row 0, column 1
// and slot 6 is row 1, column 2, so 1, 2, 5 and 6 are taken while 3 and 4 are not. Dragging from 2
// to 5 runs from right to left and selects nothing.
TEST(ColorSepColorDialog, ADragSelectsTheSlotsBetweenItsColumns) {
  ColorDialog d(8, 2);
  d.drag(d.centre(1), d.centre(6));
  EXPECT_EQ(d.plan.colorImage, (std::vector<int>{-1, 0, 0, -1, -1, 0, 0, -1}));
  ColorDialog e(8, 2);
  e.drag(e.centre(2), e.centre(5));
  EXPECT_EQ(e.plan.colorImage, std::vector<int>(8, -1));
  // Pressed on empty space of the column: the press missed, so the colours
  // dragged over are made unused.
  ColorDialog f(5, 2);
  // Five colours leave the last three cells of row 1 empty, and the press lands in the rightmost.
  // The release on slot 1 frees colours 0 and 1, as if the drag had begun at slot 0.
  f.plan.AssignAllColors(1);
  const SepPoint below{f.dialog.availableColumn.right - 2, f.dialog.availableColumn.bottom - 2};
  f.drag(below, f.centre(1));
  EXPECT_EQ(f.plan.colorImage, (std::vector<int>{-1, -1, 1, 1, 1}));
}

TEST(ColorSepColorDialog, ClicksAssignFromAvailableAndFreeFromAssigned) {
  ColorDialog d(6, 2);
  const SepPoint outside{1, 1};
  d.drag(outside, d.centre(3));
  EXPECT_EQ(d.plan.GetColorImage(3), 0);
  EXPECT_EQ(d.dialog.texts["assigned_count"], "1");
  d.dialog.OnImageSelected(1);
  d.drag(outside, d.centre(4));
  EXPECT_EQ(d.plan.GetColorImage(4), 1);
  // The empty Assigned slot of colour 3 (it belongs to image 0) frees it.
  d.drag(outside, d.centre(3, true));
  EXPECT_EQ(d.plan.GetColorImage(3), -1);
  // A right click on an empty Assigned slot previews that slot's colour.
  d.dialog.OnRButtonUp(d.centre(5, true));
  EXPECT_EQ(d.dialog.previewColor, 5);
  // The shown number counts from one, so colour 5 reads as 6.
  EXPECT_EQ(d.dialog.texts["color_number"], "[6-6]");
  d.dialog.OnRButtonUp(outside);
  EXPECT_EQ(d.dialog.previewColor, -1);
  d.dialog.OnAssignFree();
  EXPECT_EQ(d.plan.colorImage, (std::vector<int>{1, 1, 1, 1, 1, 1}));
  d.dialog.OnUnassign();
  EXPECT_EQ(d.plan.colorImage, std::vector<int>(6, -1));
  d.dialog.OnAssignAll();
  EXPECT_EQ(d.plan.CountImageColors(1), 6);
}

// Four colours allow four images, so one more fits. A refused name costs one message box and adds
// nothing; the accepted one becomes the current image and switches New off.
TEST(ColorSepColorDialog, NewStopsAtTheColourCountAndRefusesUnsafeNames) {
  ColorDialog d(4, 3);
  EXPECT_TRUE(d.dialog.newEnabled);
  for (const char *bad : {"../up", "a/b", "x\ty"}) {
    d.dialog.nameField = bad;
    d.dialog.OnNew();
  }
  EXPECT_EQ(d.boxes.size(), 3u);
  EXPECT_EQ(d.plan.imageCount, 3);
  d.dialog.nameField = "roads";
  d.dialog.OnNew();
  EXPECT_EQ(d.plan.imageCount, 4);
  EXPECT_EQ(d.dialog.currentImage, 3);
  EXPECT_EQ(d.dialog.imageList.back(), "roads");
  EXPECT_FALSE(d.dialog.newEnabled);
}

TEST(ColorSepColorDialog, RenameAndApplyRespectExistingFiles) {
  const std::filesystem::path dir = imagetest::scratch("sep-dialog");
  const std::string folder = dir.string() + "/";
  ColorDialog d(8, 6, folder);
  for (int n = 1; n <= 6; ++n) std::ofstream(folder + std::to_string(n) + "_plan.tif") << "old";
  // Renaming to its own name while its file exists says the file exists.
  d.dialog.nameField = "1";
  d.dialog.OnRename();
  ASSERT_EQ(d.boxes.size(), 1u);
  EXPECT_NE(d.boxes[0].find(folder + "1_plan.tif"), std::string::npos) << d.boxes[0];
  d.dialog.nameField = "2";
  // With this file gone, the clash with the other image's name is all that is left to report.
  std::filesystem::remove(folder + "2_plan.tif");
  d.dialog.OnRename();
  ASSERT_EQ(d.boxes.size(), 2u);
  EXPECT_EQ(d.boxes[1], "#224"); // another image has that name
  d.dialog.nameField = "../../etc/x";
  d.dialog.OnRename();
  EXPECT_EQ(d.plan.GetImageName(0), std::string("1"));
  d.dialog.nameField = "walls";
  d.dialog.OnRename();
  EXPECT_EQ(d.plan.GetImageName(0), std::string("walls"));
  EXPECT_EQ(d.dialog.imageList[0], "walls");
  // Image 0 is now "walls", which has no file, so the old 1_plan.tif no longer matters to Apply.
  // Putting this file back makes the other five images collide.
  std::ofstream(folder + "2_plan.tif") << "old";
  // Five existing files (2 to 6): four listed, then "...".
  d.boxes.clear();
  d.button = host::IDNO;
  EXPECT_EQ(d.dialog.OnApply(), 0);
  ASSERT_EQ(d.boxes.size(), 1u);
  EXPECT_NE(d.boxes[0].find("2_plan.tif, 3_plan.tif, 4_plan.tif, 5_plan.tif, ..."), std::string::npos)
      << d.boxes[0];
  EXPECT_EQ(d.boxes[0].find("6_plan.tif"), std::string::npos);
  d.button = host::IDYES;
  EXPECT_EQ(d.dialog.OnApply(), 1);
  // This subfolder is never created, so Apply finds nothing to overwrite and goes through without
  // asking.
  ColorDialog fresh(4, 2, folder + "empty/");
  EXPECT_EQ(fresh.dialog.OnApply(), 1);
  EXPECT_TRUE(fresh.boxes.empty());
}

// The type is passed by pointer because an unknown one is replaced: 99 comes back as 22 with
// "tif". A file name without a dot serves whole as the base name. A path that grows too long
// yields an empty string, which callers have to treat as failure.
TEST(ColorSepOutput, OutputNamesFollowTheFormatTable) {
  CZevColorImage image;
  image.fileName = "sheet4.jpg";
  int type = 6;
  ChooseSeparationFormat(image, &type);
  EXPECT_EQ(SeparationOutputPath("/maps/", "roads", image.baseName, image.extension), "/maps/roads_sheet4.cg4");
  type = 99;
  image.fileName = "plain";
  ChooseSeparationFormat(image, &type);
  EXPECT_EQ(type, 22);
  EXPECT_EQ(image.extension, "tif");
  EXPECT_EQ(image.baseName, "plain");
  EXPECT_EQ(SeparationOutputPath("/" + std::string(300, 'd') + "/", "a", "b", "tif"), "");
}

// Both ways leave the image without colours, but only OnUnassign brings up the hint, so the hint
// cannot be derived from a colour count of zero.
TEST(ColorSepColorDialog, AnImageEmptiedByClicksKeepsItsBoxButUnassignShowsTheHint) {
  ColorDialog d(4, 1);
  d.dialog.OnAssignAll();
  EXPECT_FALSE(d.dialog.imageHintShown);
  for (int i = 0; i < 4; ++i) d.drag({1, 1}, d.centre(i, true));
  EXPECT_EQ(d.plan.CountImageColors(0), 0);
  EXPECT_FALSE(d.dialog.imageHintShown);
  d.dialog.OnAssignAll();
  d.dialog.OnUnassign();
  EXPECT_TRUE(d.dialog.imageHintShown);
}
