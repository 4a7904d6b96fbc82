// Dialog boxes or the command line, the message boxes, and the small DCL
// dialogs "cinfo" and "pensize_table" driven by scripted answers.
#include "plugin/shell/tests/shelltest.h"

#include "host/db/database.h"
#include "host/ui/boxes.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/modulestate.h"

using shelltest::ModuleSession;
using shelltest::SupportFolder;

namespace {

// Drives the module's message boxes and dialogs through a host session whose script supplies the
// answers. The fixture opens a document and then loads the module, so each test body can call the
// dialog functions directly. Lines of the script that begin with "!" answer boxes, edit tiles or
// close a dialog, in the order in which they are needed. The tests check what the session recorded
// and what the call left in module variables such as CinfoInterval and PenWorkTable, which they
// fill beforehand.
struct Dialogs {
  Dialogs(const std::string &name, const std::string &script) : support(name), s(script, support) {
    s.session.documents().newDocument();
    s.load();
  }
  // Needs at least one recorded box, because back() on an empty list is undefined; call it after a
  // call that must have shown one.
  const host::MessageBoxRecord &lastBox() { return s.session.boxes().messageBoxes().back(); }
  // Declared before the session because members are built in this order and the session's
  // constructor takes the folder.
  SupportFolder support;
  ModuleSession s;
};

// A failed assertion here leaves only this helper; the calling test goes on with the old value of
// the variable.
void setVariable(const char *name, int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = static_cast<short>(value);
  ASSERT_EQ(acedSetVar(name, &v), host::RTNORM);
}

} // namespace

TEST(DialogUse, DialogBoxesFollowTheVersionAndTheVariables) {
  Dialogs d("usage", "");
  EXPECT_GT(DclFileId, 0);
  setVariable("CMDDIA", 1);
  setVariable("FILEDIA", 0);
  // CMDDIA counts 1 and FILEDIA counts 2 in the flags, so 1 and 0 give 1 here, and 0 and 1 give 2
  // further down.
  EXPECT_EQ(DialogUsageFlags(), 1);
  EXPECT_EQ(UseDialogBoxes(), 1);
  setVariable("CMDDIA", 0);
  setVariable("FILEDIA", 1);
  EXPECT_EQ(DialogUsageFlags(), 2);
  // FILEDIA is 1 at this point, yet the answer is 0, because CMDDIA is off.
  EXPECT_EQ(FileDialogsEnabled(), 0);
  EXPECT_EQ(UseDialogBoxes(), 0);
  EXPECT_EQ(CachedDialogFlags, 2);
  setVariable("CMDDIA", 1);
  // With CMDDIA back at 1, the only thing that can turn the boxes off now is the major version.
  AcadMajorVersion = 11;
  EXPECT_EQ(UseDialogBoxes(), 0);
}

TEST(DialogUse, ShowMessageUsesAnAlertBoxOnlyWithDialogsOn) {
  Dialogs d("showmessage", "");
  setVariable("CMDDIA", 1);
  // The result is dropped: the call is made so that the module takes in the variable just changed
  // before it shows a message.
  UseDialogBoxes();
  ShowMessage("Look here.");
  ASSERT_EQ(d.s.session.boxes().messageBoxes().size(), 1u);
  EXPECT_EQ(d.lastBox().text, "Look here.");
  EXPECT_EQ(d.lastBox().caption, "Raster editor");
  EXPECT_EQ(d.lastBox().style, 48);
  setVariable("CMDDIA", 0);
  setVariable("FILEDIA", 0);
  UseDialogBoxes();
  ShowMessageNoBell("On the line.");
  // Still the one box from the first message; the second went to the command line, on a line of
  // its own.
  EXPECT_EQ(d.s.session.boxes().messageBoxes().size(), 1u);
  EXPECT_NE(d.s.out.find("\nOn the line."), std::string::npos) << d.s.out;
}

TEST(MessageBoxes, YesNoCancelTellsYesFromNoByTheAnswer) {
  Dialogs d("yesnocancel", "!msgbox yes\n!msgbox no\n!msgbox cancel\n");
  struct Case {
    int result, answer;
  };
  // The result separates cancel from the two real answers, and the answer then separates yes from
  // no: yes gives 1 and 1, no gives 1 and 0, cancel gives 0 and 0.
  const Case expected[] = {{1, 1}, {1, 0}, {0, 0}};
  for (const Case &c : expected) {
    // Starts at a value that no case expects, so a call that leaves the answer unwritten fails,
    // also for cancel.
    int answer = -1;
    EXPECT_EQ(YesNoCancelBox("Save the image?", &answer), c.result);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(d.lastBox().caption, "Save changes");
    EXPECT_EQ(d.lastBox().style, 35);
  }
}

TEST(MessageBoxes, OkCancelSetsTheAnswerOnlyForItsButtons) {
  Dialogs d("okcancel", "!msgbox ok\n!msgbox cancel\n");
  int answer = 7;
  EXPECT_EQ(OkCancelBox("Go on?", &answer), 1);
  EXPECT_EQ(answer, 1);
  // Unlike the box with three buttons, cancel still returns 1 here; only the answer, now 0, tells
  // it from OK.
  EXPECT_EQ(OkCancelBox("Go on?", &answer), 1);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(d.lastBox().style, 49);
  // The script's two answers are used up by now, and the plain alert still returns 1.
  EXPECT_EQ(AlertBox("Careful."), 1);
}

TEST(Cinfo, OkWithoutEditingKeepsBothValues) {
  Dialogs d("cinfo-ok", "!accept\n");
  CinfoBaseElevation = 2.5;
  CinfoInterval = 0.75;
  EXPECT_EQ(CinfoDialog(), 1);
  EXPECT_EQ(CinfoBaseElevation, 2.5);
  EXPECT_EQ(CinfoInterval, 0.75);
}

TEST(Cinfo, EditingOnlyTheIntervalKeepsTheBase) {
  // One script serves two runs of the dialog: the first edit and accept belong to the first call,
  // the edit of b_elev and the cancel to the second.
  Dialogs d("cinfo-edit", "!tile c_int 1.5 2\n!accept\n!tile b_elev 9 2\n!cancel\n");
  CinfoBaseElevation = 2.5;
  CinfoInterval = 0.75;
  EXPECT_EQ(CinfoDialog(), 1);
  EXPECT_EQ(CinfoBaseElevation, 2.5);
  EXPECT_EQ(CinfoInterval, 1.5);
  EXPECT_EQ(CinfoDialog(), 0); // cancelled: nothing changes
  // The 9 typed into b_elev is dropped by the cancel.
  EXPECT_EQ(CinfoBaseElevation, 2.5);
}

TEST(Cinfo, MissingDialogIsReported) {
  Dialogs d("cinfo-missing", "");
  host::DialogId dialog = 0;
  EXPECT_EQ(OpenModuleDialog("nosuchdialog", dialog), 0);
  EXPECT_NE(d.s.out.find("Cannot open the dialog \"nosuchdialog\"\n"), std::string::npos) << d.s.out;
}

TEST(ParseNumber, OnlyDigitsAndOneDot) {
  struct Case {
    const char *text;
    double value;
  };
  // One bad character makes the whole text 0 instead of keeping the part before it: "1.2.3" gives
  // 0, not 1.2. A caller therefore can't tell a refused text from a typed zero.
  const Case cases[] = {{"1.5", 1.5}, {"1,5", 0}, {"-2", 0}, {"1.2.3", 0}, {"", 0}, {"25.4", 25.4}, {"007", 7}};
  for (const Case &c : cases) EXPECT_EQ(ParseDialogNumber(c.text), c.value) << c.text;
}

namespace {

void fillPens() {
  // Rows 0 to 6 get pens 1 to 7 and later rows 10 + i, so row 9 holds pen 19 and width 0.10. Each
  // row differs from the others, which shows an edit that lands in the wrong one.
  for (int i = 0; i < PenTableSize; ++i) PenWorkTable[i] = {i < 7 ? i + 1 : 10 + i, 0.01 * (i + 1)};
  DefaultWidth = 0.02;
}

const host::TileModel *tile(const host::DialogModel &m, const std::string &key) { return m.tile(key); }

} // namespace

TEST(PenSize, EditsBeforeASelectionDoNothing) {
  Dialogs d("pens-noselect", "!tile color_number 5 2\n!tile p_width 2 2\n!accept\n");
  fillPens();
  host::CallbackPacket packet;
  // With 1 the default width can be edited; the millimetre test passes 0 and finds that tile
  // disabled.
  packet.clientData = 1;
  PenSizeDialog(packet);
  for (int i = 0; i < PenTableSize; ++i) {
    EXPECT_EQ(PenWorkTable[i].pen, i < 7 ? i + 1 : 10 + i);
    EXPECT_DOUBLE_EQ(PenWorkTable[i].width, 0.01 * (i + 1));
  }
  // The edits are dropped silently: no row is selected, and no box complains.
  EXPECT_TRUE(d.s.session.boxes().messageBoxes().empty());
}

TEST(PenSize, BadWidthsAreRefusedButTheDefaultTakesZero) {
  // Both "1,5" and "-2" parse to 0, which a pen width refuses with a box, so each needs its own
  // "!msgbox ok". The default width gets the same 0 and takes it without a box, hence two boxes
  // for three edits.
  Dialogs d("pens-bad", "!tile width_select 2\n!tile p_width 1,5 2\n!msgbox ok\n!tile p_width -2 2\n!msgbox ok\n"
            "!tile default_width 1,5 2\n!accept\n");
  fillPens();
  RastLayerTable.current->units = 1;
  host::CallbackPacket packet;
  packet.clientData = 1;
  PenSizeDialog(packet);
  EXPECT_EQ(d.s.session.boxes().messageBoxes().size(), 2u);
  EXPECT_EQ(d.lastBox().text, "Value out of range.");
  // Row 2 keeps its filled value, 0.01 * 3.
  EXPECT_DOUBLE_EQ(PenWorkTable[2].width, 0.03);
  EXPECT_EQ(DefaultWidth, 0.0);
}

TEST(PenSize, MillimetreWidthIsStoredInInchesAndListedAsTyped) {
  Dialogs d("pens-mm", "!tile width_select 8\n!tile p_width 25.4 2\n!tile color_number 3 2\n!accept\n");
  fillPens();
  RastLayerTable.current->units = 2;
  host::CallbackPacket packet;
  packet.clientData = 0;
  PenSizeDialog(packet);
  // 25.4 typed with units 2 is divided by 25.4 and stored as 1.0.
  EXPECT_DOUBLE_EQ(PenWorkTable[8].width, 1.0);
  EXPECT_EQ(PenWorkTable[8].pen, 3);
  const host::DialogModel &m = *d.s.session.dialogs().dialogs().back();
  const host::TileModel *list = tile(m, "width_select");
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->list.size(), 8u);
  EXPECT_EQ(list->list[8], " 9  Green  25.400");
  // The list counts from 1, so index 9 is shown as 10. Its untouched width of 0.10 inch is listed
  // as 0.10 * 25.4 = 2.540 millimetres.
  EXPECT_EQ(list->list[9], "10  Pen 19  2.540");
  EXPECT_FALSE(tile(m, "default_width")->enabled);
  EXPECT_EQ(tile(m, "width_guide")->value, "Widths in millimetres");
}

TEST(PenSize, CancelChangesNothing) {
  // Pen 200 lies between the refused values 0 and 256, so it is the cancel, not a range check,
  // that keeps pen 1.
  Dialogs d("pens-cancel", "!tile width_select 0\n!tile color_number 200 2\n!cancel\n");
  fillPens();
  host::CallbackPacket packet;
  packet.clientData = 1;
  PenSizeDialog(packet);
  EXPECT_EQ(PenWorkTable[0].pen, 1);
}

TEST(PenSize, PenNumbersOutsideTheRangeAreRefused) {
  // 256 and 0 lie just outside the two ends of the range. The dialog stays open after each
  // refusal, so the script can go on to the next edit.
  Dialogs d("pens-range", "!tile width_select 0\n!tile color_number 256 2\n!msgbox ok\n!tile color_number 0 2\n!msgbox ok\n!accept\n");
  fillPens();
  host::CallbackPacket packet;
  packet.clientData = 1;
  PenSizeDialog(packet);
  EXPECT_EQ(d.s.session.boxes().messageBoxes().size(), 2u);
  EXPECT_EQ(PenWorkTable[0].pen, 1);
}
