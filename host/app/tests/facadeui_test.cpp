// The dialog and message-box calls of modules: a DCL file found on the
// support path, a dialog opened, set, run from scripted answers and closed,
// lists and images filled, and a message box answered.
#include "host/app/tests/apptest.h"

#include <fstream>

#include "host/app/facadeui.h"
#include "host/ui/boxes.h"

namespace {

// The tests reach these tiles by key. No "accept" key is written out here: the OK button that
// ok_cancel brings in has it, and the second test hangs its action there.
constexpr const char *Dcl = R"(ask : dialog {
  label = "Ask";
  : edit_box { key = "name"; edit_width = 10; }
  : list_box { key = "rows"; }
  : image { key = "swatch"; width = 4; height = 1; }
  ok_cancel;
}
)";

} // namespace

TEST(FacadeUi, DialogFromTheSupportPathRunsOnScriptedAnswers) {
  const std::filesystem::path dir = apptest::scratch("facadeui");
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data" / "ask.dcl") << Dcl;
  // Lines are used up in order: ads_start_dialog takes the tile answer and the accept, which
  // leaves the last line for acedMessageBox. Swapping them would give the dialog an answer meant
  // for the box.
  host::ScriptSource script("!tile name Ada 2\n!accept\n!msgbox no\n", "t.scr");
  std::string out;
  host::SessionOptions options;
  options.programDir = dir.string();
  // The ads_ calls below take no session argument, so one has to be alive before the first of
  // them; without it they return RTERROR, as the last test shows.
  host::Session session(script, [&](std::string_view t) { out.append(t); }, options);

  int id = 0;
  ASSERT_EQ(ads_load_dialog("ask.dcl", &id), host::RTNORM);
  EXPECT_EQ(ads_load_dialog("missing.dcl", &id), host::RTERROR);
  ads_hdlg dialog = 0;
  ASSERT_EQ(ads_new_dialog("ask", id, nullptr, &dialog), host::RTNORM);
  EXPECT_EQ(ads_new_dialog("nosuch", id, nullptr, &dialog), host::RTERROR);
  ASSERT_EQ(ads_new_dialog("ask", id, nullptr, &dialog), host::RTNORM);
  std::string typed;
  // Runs inside ads_start_dialog, when the script answers the tile. The lambda writes to a local
  // by reference, so that local has to outlive the dialog's run.
  ASSERT_EQ(ads_action_tile(dialog, "name", [&](const host::CallbackPacket &p) { typed = p.value; }), host::RTNORM);
  EXPECT_EQ(ads_set_tile(dialog, "name", "Bob"), host::RTNORM);
  char value[8];
  ASSERT_EQ(ads_get_tile(dialog, "name", value, sizeof value), host::RTNORM);
  EXPECT_STREQ(value, "Bob");
  // "Bob" needs four bytes with its terminator. A buffer of two is refused with RTERROR instead of
  // being given a shortened value.
  char tiny[2];
  EXPECT_EQ(ads_get_tile(dialog, "name", tiny, sizeof tiny), host::RTERROR);
  // ads_add_list names no tile: it adds to the list opened here, until ads_end_list. The image
  // calls below are bracketed by start and end in the same way.
  EXPECT_EQ(ads_start_list(dialog, "rows", host::LIST_NEW, 0), host::RTNORM);
  EXPECT_EQ(ads_add_list("first"), host::RTNORM);
  EXPECT_EQ(ads_end_list(), host::RTNORM);
  int width = 0, height = 0;
  EXPECT_EQ(ads_dimensions_tile(dialog, "swatch", &width, &height), host::RTNORM);
  EXPECT_GT(width, 0);
  EXPECT_EQ(ads_start_image(dialog, "swatch"), host::RTNORM);
  EXPECT_EQ(ads_fill_image(0, 0, width, height, 3), host::RTNORM);
  EXPECT_EQ(ads_vector_image(0, 0, width - 1, 0, 7), host::RTNORM);
  EXPECT_EQ(ads_end_image(), host::RTNORM);
  EXPECT_EQ(ads_mode_tile(dialog, "rows", host::MODE_DISABLE), host::RTNORM);
  int status = -1;
  ASSERT_EQ(ads_start_dialog(dialog, &status), host::RTNORM);
  EXPECT_EQ(status, host::DLGOK);
  EXPECT_EQ(typed, "Ada");
  // The model can still be looked up by its handle after the dialog has closed, which is how the
  // list and the disabled state are checked.
  const host::DialogModel *model = session.dialogs().dialog(dialog);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->tile("rows")->list, std::vector<std::string>{"first"});
  EXPECT_FALSE(model->tile("rows")->enabled);

  EXPECT_EQ(acedMessageBox("Sure?", "Ask", host::MB_YESNO), host::IDNO);
  ASSERT_EQ(session.boxes().messageBoxes().size(), 1u);
  EXPECT_EQ(session.boxes().messageBoxes()[0].caption, "Ask");
  EXPECT_EQ(ads_unload_dialog(id), host::RTNORM);
}

TEST(FacadeUi, APositionedDialogTellsWhereItStoodWhenItCloses) {
  const std::filesystem::path dir = apptest::scratch("facadeui");
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data" / "ask.dcl") << Dcl;
  host::ScriptSource script("!accept\n", "t.scr");
  host::SessionOptions options;
  options.programDir = dir.string();
  host::Session session(script, [](std::string_view) {}, options);
  int id = 0;
  ASSERT_EQ(ads_load_dialog("ask.dcl", &id), host::RTNORM);
  ads_hdlg dialog = 0;
  ASSERT_EQ(ads_new_positioned_dialog("ask", id, nullptr, 40, 25, &dialog), host::RTNORM);
  int x = 0, y = 0;
  // This action closes the dialog itself with status 1 and has the position written to x and y.
  // Nothing moves the dialog, so the 40,25 it was opened at comes back.
  ASSERT_EQ(ads_action_tile(dialog, "accept",
                            [&](const host::CallbackPacket &p) { ads_done_positioned_dialog(p.dialog, 1, &x, &y); }),
            host::RTNORM);
  int status = -1;
  ASSERT_EQ(ads_start_dialog(dialog, &status), host::RTNORM);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 25);
  EXPECT_EQ(ads_new_positioned_dialog("nosuch", id, nullptr, -1, -1, &dialog), host::RTERROR);
}

// No Session is built here, so each dialog call must fail cleanly. A message box has no error code
// to give and answers IDCANCEL instead.
TEST(FacadeUi, NoSessionNoDialog) {
  int id = 0;
  ads_hdlg dialog = 0;
  EXPECT_EQ(ads_load_dialog("ask.dcl", &id), host::RTERROR);
  EXPECT_EQ(ads_new_dialog("ask", 1, nullptr, &dialog), host::RTERROR);
  EXPECT_EQ(ads_set_tile(1, "name", "x"), host::RTERROR);
  EXPECT_EQ(acedMessageBox("x", "y", 0), host::IDCANCEL);
}
