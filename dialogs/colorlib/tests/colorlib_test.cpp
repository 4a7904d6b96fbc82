// The colour dialog library driven by scripted dialog answers: each dialog
// filled, checked (a refused entry keeps it open with its message) and
// cancelled; the image list's rows, choice and no-choice; the records'
// exchanged layout.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dialogs/colorlib/colorlib.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "host/ui/dialogs.h"

namespace {

// Answers number 250 with "#250", so a test can tell which message was asked for. The pointer
// leads into one static string and holds its text only until the next call.
const char *catalogue(int number) {
  static std::string text;
  text = "#" + std::to_string(number);
  return text.c_str();
}
// Both lookups are the same function, so a text reads "#n" whichever of the two the library asks.
const PromptLookups kLookups = {&catalogue, &catalogue};

// A session whose dialogs answer from the lines given.
struct Scripted {
  // Members are built in the order declared below: out has to exist before the session, whose
  // callback appends to it, and script before the session that is constructed from it.
  explicit Scripted(const std::string &lines)
      : script(lines, "t.scr"), session(script, [this](std::string_view t) { out.append(t); }) {}
  // The newest dialog of the session. Its model can still be read after the library call has
  // returned, which is how the tests look at tiles and events. At least one dialog must have been
  // opened, since back() on an empty list is undefined.
  const host::DialogModel &last() { return *session.dialogs().dialogs().back(); }
  std::string error() { return last().tile("error")->value; }
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

// Each answer gets its own line end, the last one included; no answers give an empty script.
std::string lines(const std::vector<std::string> &answers) {
  std::string s;
  for (const std::string &a : answers) s += a + "\n";
  return s;
}

} // namespace

// The expected values are byte offsets from the start of each record. A field added, moved or
// resized shifts those behind it and fails here, even when everything still compiles.
TEST(ColorLibRecords, FieldsSitAtTheirExchangedOffsets) {
  struct Case {
    std::size_t actual, expected;
  } cases[] = {
      {offsetof(ImageSelectRequest, filter), 8},       {offsetof(ImageSelectRequest, allEntities), 12},
      {offsetof(ImageSelectRequest, chosenId), 24},    {offsetof(ImageSelectRequest, rowCount), 32},
      {offsetof(ImageSelectRequest, noChoice), 36},    {offsetof(ColorReduceRequest, present), 4},
      {offsetof(ColorReduceRequest, maximum), 8},      {offsetof(ColorReduceRequest, minimum), 12},
      {offsetof(ColorReduceRequest, reduce), 16},      {offsetof(ArrayDialogParams, rows), 4},
      {offsetof(ArrayDialogParams, columns), 8},       {offsetof(ArrayDialogParams, rowDistance), 16},
      {offsetof(ArrayDialogParams, columnDistance), 24}, {offsetof(ArrayDialogParams, polarCount), 32},
      {offsetof(ArrayDialogParams, fillAngle), 40},    {offsetof(ArrayDialogParams, rotateItems), 48},
      {offsetof(ArrayDialogParams, pickSpacing), 52},  {offsetof(ArrayDialogParams, errorCode), 56},
  };
  for (const Case &c : cases) EXPECT_EQ(c.actual, c.expected);
  // The defaults matter to the array tests below, which change a few fields and expect the rest to
  // come back with these values.
  const ArrayDialogParams first;
  EXPECT_EQ(first.rectangular, 1);
  EXPECT_EQ(first.rows, 3);
  EXPECT_EQ(first.columns, 2);
  EXPECT_EQ(first.rowDistance, 1.0);
  EXPECT_EQ(first.columnDistance, 1.0);
  EXPECT_EQ(first.polarCount, 4);
  EXPECT_EQ(first.fillAngle, 360.0);
  EXPECT_EQ(first.rotateItems, 1);
}

// An accepted entry writes target and reduce. A script that ends or cancels must leave both at
// their starting values, 64 and 7.
TEST(ColorLibReduceColors, TakesACountWithinTheRangeOrTwoColoursAndCancelLeavesTheRequest) {
  struct Case {
    std::vector<std::string> answers;
    int result, target, reduce;
    bool refused; // the error line shows the catalogue's text
  } cases[] = {
      {{"!tile count 16 2", "!accept"}, 1, 16, 1, false},
      {{"!tile count 4 2", "!accept"}, 1, 4, 1, false},
      {{"!tile count 3 2", "!accept", "!tile count 257 2", "!accept", "!tile count 12x 2", "!accept",
        "!tile count 200 2", "!accept"},
       1, 200, 1, true},
      {{"!tile count 3 2", "!tile bitonal", "!accept"}, 1, 64, 0, false},
      {{"!tile count 2 2", "!accept"}, 0, 64, 7, true}, // the script ends: cancelled
      {{"!tile count 16 2", "!cancel"}, 0, 64, 7, false},
      {{}, 0, 64, 7, false},
  };
  for (const Case &c : cases) {
    Scripted s(lines(c.answers));
    // The fields by position are target 64, present 300, maximum 256, minimum 4 and reduce 7. The
    // dialog itself writes only 0 or 1 to reduce, so a 7 afterwards proves it was not touched.
    ColorReduceRequest request{64, 300, 256, 4, 7};
    EXPECT_EQ(ColorLibReduceColors(nullptr, &request, &kLookups), c.result) << c.answers.size();
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.reduce, c.reduce);
    // The third case is accepted in the end and still shows "#250": accepting a good count closes
    // the dialog without clearing the message of the earlier refusal.
    EXPECT_EQ(s.error(), c.refused ? "#250" : "");
    EXPECT_EQ(s.last().tile("present")->value, "300");
    EXPECT_EQ(s.last().tile("range")->value, "4 - 256");
  }
}

TEST(ColorLibReduceColors, TheCountCannotBeTypedWhenTwoColoursAreChosen) {
  // Choosing bitonal disables the count, so the first 9 is refused by the tile; choosing reduce
  // enables it again and the second 9 is taken. That leaves exactly one refused event.
  Scripted s("!tile bitonal\n!tile count 9 2\n!tile reduce\n!tile count 9 2\n!accept\n");
  ColorReduceRequest request{64, 300, 256, 4, 0};
  EXPECT_EQ(ColorLibReduceColors(nullptr, &request, nullptr), 1);
  EXPECT_EQ(request.target, 9);
  EXPECT_EQ(request.reduce, 1);
  int refused = 0;
  for (const host::DialogEvent &e : s.last().events) refused += e.kind == "refused";
  EXPECT_EQ(refused, 1);
}

// A starting value that is no tool, such as 9, is answered as reduce when accepted at once. After
// a cancel, or when the script ends, the caller's value stays as given.
TEST(ColorLibChooseTool, AnswersTheToolChosenAndStartsFromTheOneGiven) {
  struct Case {
    std::string answers;
    int in, result, out;
  } cases[] = {
      {"!tile separate\n!accept\n", 0, 1, kColorToolSeparate},
      {"!tile bitonal\n!accept\n", 0, 1, kColorToolBitonal},
      {"!accept\n", kColorToolBitonal, 1, kColorToolBitonal},
      {"!accept\n", 9, 1, kColorToolReduce},
      {"!tile separate\n!cancel\n", 2, 0, 2},
      {"", 2, 0, 2},
  };
  for (const Case &c : cases) {
    Scripted s(c.answers);
    int tool = c.in;
    EXPECT_EQ(ColorLibChooseTool(nullptr, &tool, &kLookups), c.result) << c.answers;
    EXPECT_EQ(tool, c.out) << c.answers;
  }
}

// The first accept is refused for rows 0 and the second for a row distance of 0; the dialog stays
// open both times, and the third accept takes the corrected values. Negative distances and
// exponents are valid: -2.5 is kept and 3e1 reads as 30.
TEST(ColorLibArray, RectangularValuesAreCheckedAndKept) {
  Scripted s(lines({"!tile rows 0 2", "!accept", "!tile rows 5 2", "!tile columns 4 2", "!tile row_distance 0 2",
                    "!accept", "!tile row_distance -2.5 2", "!tile column_distance 3e1 2", "!tile items 9 2", "!accept"}));
  ArrayDialogParams params;
  // A value the call has to overwrite, so the 0 expected below shows that success clears the code.
  params.errorCode = 99;
  EXPECT_EQ(ColorLibArray(nullptr, &params, &kLookups), 1);
  EXPECT_EQ(params.rectangular, 1);
  EXPECT_EQ(params.rows, 5);
  EXPECT_EQ(params.columns, 4);
  EXPECT_EQ(params.rowDistance, -2.5);
  EXPECT_EQ(params.columnDistance, 30.0);
  EXPECT_EQ(params.polarCount, 4); // the polar fields were not open to edit
  EXPECT_EQ(params.pickSpacing, 0);
  EXPECT_EQ(params.errorCode, 0);
  std::vector<std::string> refused;
  for (const host::DialogEvent &e : s.last().events)
    if (e.kind == "refused") refused.push_back(e.key);
  // Only typing into a disabled field is logged as refused. The zeros for rows and distance were
  // typed into enabled fields and turned down on accept, so they are not in this list.
  EXPECT_EQ(refused, std::vector<std::string>{"items"});
  EXPECT_EQ(s.last().tile("row_distance")->value, "-2.5");
}

// One bad value for each case, matched to its message: counts give 251, distances 252 and the fill
// angle 253. An angle of 0 or 361 is refused.
TEST(ColorLibArray, TheMessagesNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> answers;
    std::string message;
  } cases[] = {
      {{"!tile columns -1 2", "!accept"}, "#251"},
      {{"!tile column_distance x 2", "!accept"}, "#252"},
      {{"!tile polar", "!tile items 0 2", "!accept"}, "#251"},
      {{"!tile polar", "!tile fill_angle 0 2", "!accept"}, "#253"},
      {{"!tile polar", "!tile fill_angle 361 2", "!accept"}, "#253"},
  };
  for (const Case &c : cases) {
    Scripted s(lines(c.answers));
    ArrayDialogParams params;
    // The refusal leaves the dialog open and the script has no more lines, so the call ends as a
    // cancel while the error line still holds the message.
    EXPECT_EQ(ColorLibArray(nullptr, &params, &kLookups), 0);
    EXPECT_EQ(s.error(), c.message);
    EXPECT_EQ(params.errorCode, 0); // cancelled by the end of the script
    EXPECT_EQ(params.rows, 3);
  }
}

// The block ends the first session before the second begins, so params alone carries the polar
// values from one dialog to the next.
TEST(ColorLibArray, PolarValuesAreKeptAndTheNextDialogStartsFromThem) {
  ArrayDialogParams params;
  {
    Scripted s(lines({"!tile polar", "!tile items 6 2", "!tile fill_angle -180 2", "!tile rotate 0", "!accept"}));
    ASSERT_EQ(ColorLibArray(nullptr, &params, &kLookups), 1);
  }
  EXPECT_EQ(params.rectangular, 0);
  EXPECT_EQ(params.polarCount, 6);
  EXPECT_EQ(params.fillAngle, -180.0);
  EXPECT_EQ(params.rotateItems, 0);
  Scripted s("!cancel\n");
  EXPECT_EQ(ColorLibArray(nullptr, &params, &kLookups), 0);
  EXPECT_EQ(s.last().tile("kind")->value, "polar");
  EXPECT_EQ(s.last().tile("items")->value, "6");
  EXPECT_EQ(s.last().tile("fill_angle")->value, "-180");
  EXPECT_EQ(s.last().tile("rotate")->value, "0");
  // With rectangular at 0 the dialog opens with the rectangular fields already disabled, before
  // any tile is clicked.
  EXPECT_FALSE(s.last().tile("rectangular_box")->enabled);
  EXPECT_EQ(params.polarCount, 6);
}

// The pick button closes the dialog without checking the distances: the 0 typed there would be
// refused on accept, but here the call succeeds, rows becomes 7 and rowDistance keeps its 1.0.
TEST(ColorLibArray, PickSpacingKeepsTheCountsAndAsksForTheDistances) {
  Scripted s(lines({"!tile rows 7 2", "!tile row_distance 0 2", "!tile pick"}));
  ArrayDialogParams params;
  params.pickSpacing = 1;
  EXPECT_EQ(ColorLibArray(nullptr, &params, &kLookups), 1);
  EXPECT_EQ(params.pickSpacing, 1);
  EXPECT_EQ(params.rows, 7);
  EXPECT_EQ(params.rowDistance, 1.0);
  // Called again with the picked distances, the request is cleared.
  Scripted again("!accept\n");
  EXPECT_EQ(ColorLibArray(nullptr, &params, &kLookups), 1);
  EXPECT_EQ(params.pickSpacing, 0);
}

// No session exists here, so the dialog cannot be shown; the result is 0 as for a cancel, and the
// nonzero errorCode tells the two apart.
TEST(ColorLibArray, WithoutASessionTheErrorCodeSaysWhy) {
  ArrayDialogParams params;
  EXPECT_EQ(ColorLibArray(nullptr, &params, &kLookups), 0);
  EXPECT_NE(params.errorCode, 0);
}

namespace {

// Three rows, the second with a tab in its name, ids 11, 22, 33.
int fillThree(ImageSelectRequest *request, ColorLibList *list) {
  // Tabs separate the columns of a shown row, so the one inside a name has to come out as a blank:
  // "b\tc" is listed as "b c".
  const char *names[] = {"a", "b\tc", "d"};
  for (int i = 0; i < 3; ++i) {
    const int row = ColorLibListInsertRow(list, i, names[i]);
    ColorLibListSetText(list, row, 1, "f.tif");
    ColorLibListSetText(list, row, 2, "Y");
    ColorLibListSetText(list, row, 3, "/x/f.tif");
    // The ids differ from the row numbers, so answering with the index instead of the item data
    // would fail the test.
    ColorLibListSetItemData(list, row, 11u * static_cast<unsigned>(i + 1));
  }
  request->rowCount = 3;
  return 1;
}

int fillNothing(ImageSelectRequest *, ColorLibList *) { return 0; }

} // namespace

// Accepting with no row selected, or using the pick button, sets noChoice to 1 and leaves chosenId
// at 5. Cancelling leaves the 9 in noChoice as well. The second case closes on the list's own
// callback, with no accept line.
TEST(ColorLibSelectImage, ARowIsChosenOrNoneOrTheListIsCancelled) {
  struct Case {
    std::string answers;
    int result;
    std::uint64_t chosen;
    int noChoice;
  } cases[] = {
      {"!tile images 1\n!accept\n", 1, 22, 0},
      {"!tile images 2 4\n", 1, 33, 0},
      {"!accept\n", 1, 5, 1},
      {"!tile images 0\n!tile pick\n", 1, 5, 1},
      {"!tile images 0\n!cancel\n", 0, 5, 9},
      {"", 0, 5, 9},
  };
  for (const Case &c : cases) {
    Scripted s(c.answers);
    ImageSelectRequest request;
    request.fill = &fillThree;
    request.chosenId = 5;
    request.noChoice = 9;
    EXPECT_EQ(ColorLibSelectImage(nullptr, &request, &kLookups), c.result) << c.answers;
    EXPECT_EQ(request.chosenId, c.chosen) << c.answers;
    EXPECT_EQ(request.noChoice, c.noChoice) << c.answers;
    EXPECT_EQ(request.rowCount, 3);
    const std::vector<std::string> rows = {"a\tf.tif\tY\t/x/f.tif", "b c\tf.tif\tY\t/x/f.tif", "d\tf.tif\tY\t/x/f.tif"};
    EXPECT_EQ(s.last().tile("images")->list, rows);
  }
}

// A fill function that returns 0 stops the call before any dialog is created, so the session's
// list of dialogs stays empty. Inserting into a null list answers -1.
TEST(ColorLibSelectImage, AListThatCannotBeFilledIsNotShown) {
  Scripted s("!accept\n");
  ImageSelectRequest request;
  request.fill = &fillNothing;
  EXPECT_EQ(ColorLibSelectImage(nullptr, &request, &kLookups), 0);
  EXPECT_TRUE(s.session.dialogs().dialogs().empty());
  ColorLibList *none = nullptr;
  EXPECT_EQ(ColorLibListInsertRow(none, 0, "x"), -1);
}
