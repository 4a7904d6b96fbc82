// The dialog runtime driven by scripted answers: callbacks with their
// reasons and client data, lists, images, modes, refusals, nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/result.h"
#include "host/ui/dialogs.h"
#include "listanswers.h"

using namespace host;

namespace {

// Drives DialogRuntime through the two dialogs defined here, sample and inner, with scripted
// answers in place of a person. DialogSession's open() builds a new answer list and runtime, loads
// kDcl, creates sample and hangs a recording callback on eight of its keys; run() then plays the
// script, and the tests compare calls_, the model and its events with what they expect. Changes a
// test makes to the dialog belong between open() and run(), because the dialog is closed once
// run() returns. The last test needs no fixture and checks failing calls.
const char* kDcl = R"(
sample : dialog {
  label = "Sample";
  : edit_box { key = "name"; edit_limit = 5; }
  : toggle { key = "flag"; }
  : list_box { key = "rows"; list = "a\nb"; }
  : list_box { key = "many"; multiple_select = true; list = "x\ny\nz"; }
  : slider { key = "level"; min_value = 1; max_value = 9; }
  : boxed_radio_row { key = "kind";
    : radio_button { key = "k1"; value = "1"; }
    : radio_button { key = "k2"; }
  }
  : boxed_column { key = "box";
    : button { key = "go"; }
  }
  : image { key = "pic"; width = 4; height = 1.5; }
  : text { key = "note"; label = "Note"; }
  ok_cancel;
}
inner : dialog { label = "Inner"; : edit_box { key = "v"; } ok_only; }
)";

struct Call {
  std::string key, value;
  int reason;
  std::intptr_t data;
};

class DialogSession : public ::testing::Test {
protected:
  // Can be called again within a test: it replaces the answers, the runtime and both ids, but
  // leaves earlier entries in calls_.
  void open(std::vector<std::string> script) {
    answers_ = std::make_unique<ListAnswers>(std::move(script));
    runtime_ = std::make_unique<DialogRuntime>(*answers_);
    ASSERT_EQ(runtime_->loadDialogText(kDcl, "sample.dcl", dcl_), RTNORM) << runtime_->lastError();
    ASSERT_EQ(runtime_->newDialog("sample", dcl_, nullptr, dialog_), RTNORM);
    // The radio buttons k1 and k2 are not listed, since a click on one is reported under the key
    // of its cluster, kind.
    for (const char* key : {"name", "flag", "rows", "many", "level", "kind", "go", "pic"})
      runtime_->actionTile(dialog_, key, [this](const CallbackPacket& p) {
        calls_.push_back({p.key, p.value, p.reason, p.clientData});
      });
  }
  int run() {
    // A value none of the tests expects, so a status that startDialog leaves unset shows up.
    int status = -99;
    EXPECT_EQ(runtime_->startDialog(dialog_, status), RTNORM);
    return status;
  }
  // Looked up on every call, because open() replaces runtime_ and dialog_; a reference kept across
  // it would be stale.
  const DialogModel& model() { return *runtime_->dialog(dialog_); }
  std::vector<std::string> refused() {
    std::vector<std::string> out;
    for (const DialogEvent& e : model().events)
      if (e.kind == "refused") out.push_back(e.detail);
    return out;
  }

  // Declared before runtime_, so when the fixture goes the runtime is destroyed first, ahead of
  // the answers it reads from.
  std::unique_ptr<ListAnswers> answers_;
  std::unique_ptr<DialogRuntime> runtime_;
  int dcl_ = 0;
  DialogId dialog_ = 0;
  std::vector<Call> calls_;
};

} // namespace

TEST_F(DialogSession, AnswersRunTheCallbacksWithValuesReasonsAndClientData) {
  // The number after a value is the callback's reason, and 1 stands in when it is absent. Values
  // with spaces are quoted.
  open({"!tile name \"ab cdefgh\" 2", "!tile flag", "!tile rows 1 4", "!tile many \"0 2\"",
        "!tile level 12 3", "!tile level 0", "!tile k2", "!tile go", "!accept"});
  runtime_->clientDataTile(dialog_, "go", 42);
  EXPECT_EQ(run(), DLGOK);
  // edit_limit 5 cuts the name to "ab cd", the space counted; level turns 12 into 9 and 0 into 1;
  // k2 is reported as kind with value k2. Only go was given client data, so the others carry 0.
  std::vector<Call> want = {{"name", "ab cd", 2, 0}, {"flag", "1", 1, 0}, {"rows", "1", 4, 0},
                            {"many", "0 2", 1, 0},   {"level", "9", 3, 0}, {"level", "1", 1, 0},
                            {"kind", "k2", 1, 0},    {"go", "", 1, 42}};
  ASSERT_EQ(calls_.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(calls_[i].key, want[i].key) << i;
    EXPECT_EQ(calls_[i].value, want[i].value) << i;
    EXPECT_EQ(calls_[i].reason, want[i].reason) << i;
    EXPECT_EQ(calls_[i].data, want[i].data) << i;
  }
  EXPECT_EQ(model().tile("k1")->value, "0");
  EXPECT_EQ(model().tile("k2")->value, "1");
  EXPECT_EQ(model().tile("name")->value, "ab cd");
  EXPECT_TRUE(model().finished);
  EXPECT_EQ(model().status, DLGOK);
  EXPECT_TRUE(refused().empty());
  EXPECT_EQ(runtime_->setTile(dialog_, "name", "x"), RTERROR); // closed now
}

TEST_F(DialogSession, AnswersATileCannotTakeAreRefusedAndTheNextIsTaken) {
  // Nine answers that fail, each for the reason checked at the same index below, then a cancel.
  // rows has rows 0 and 1 only, and "0 9" is refused whole although row 0 exists.
  open({"!tile nope 1", "!tile flag 2", "!tile rows 5", "!tile many \"0 9\"", "!tile note x",
        "!tile go x 7", "!tile level abc", "!tile k1 0", "!tile go", "!cancel"});
  // Disabling the cluster disables go inside it. The answer at index 5 also carries a value and a
  // reason, yet disabled is what gets reported.
  runtime_->modeTile(dialog_, "box", MODE_DISABLE); // the button's cluster
  EXPECT_EQ(run(), DLGCANCEL);
  EXPECT_TRUE(calls_.empty());
  std::vector<std::string> r = refused();
  ASSERT_EQ(r.size(), 9u);
  EXPECT_NE(r[0].find("no such tile"), std::string::npos);
  EXPECT_NE(r[1].find("0 or 1"), std::string::npos);
  EXPECT_NE(r[2].find("no such row"), std::string::npos);
  EXPECT_NE(r[3].find("no such row"), std::string::npos);
  EXPECT_NE(r[4].find("cannot be clicked"), std::string::npos);
  EXPECT_NE(r[5].find("disabled"), std::string::npos);
  EXPECT_NE(r[6].find("takes a number"), std::string::npos);
  EXPECT_NE(r[7].find("can only be chosen"), std::string::npos);
  EXPECT_NE(r[8].find("disabled"), std::string::npos);
}

TEST_F(DialogSession, NoAnswerOrAnotherKindOfAnswerCancels) {
  open({});
  EXPECT_EQ(run(), DLGCANCEL);
  open({"!msgbox yes", "!accept"});
  EXPECT_EQ(run(), DLGCANCEL);
  // The msgbox answer was taken and refused, which ended the dialog, so accept is still unread.
  EXPECT_EQ(answers_->left(), 1u);
  ASSERT_FALSE(refused().empty());
  open({"word", "!accept"}); // a command-line token is no dialog answer
  EXPECT_EQ(run(), DLGCANCEL);
  // ListAnswers hands out such a token only through nextToken(), so the word stays in place and
  // both lines remain.
  EXPECT_EQ(answers_->left(), 2u);
}

TEST_F(DialogSession, DoneAnswersAndCallbacksCloseWithTheirStatus) {
  open({"!done 16"});
  EXPECT_EQ(run(), 16);
  open({"!tile go", "!accept"});
  runtime_->actionTile(dialog_, "go", [this](const CallbackPacket& p) {
    runtime_->doneDialog(p.dialog, 48);
  });
  EXPECT_EQ(run(), 48);
  // The callback closed the dialog at once, so accept was not read.
  EXPECT_EQ(answers_->left(), 1u);
  open({"!tile go"});
  runtime_->actionTile(dialog_, "go", [this](const CallbackPacket&) { runtime_->termDialog(); });
  EXPECT_EQ(run(), DLGALLDONE);
}

TEST_F(DialogSession, TheDefaultActionRunsForTilesWithoutTheirOwn) {
  // Sets things up without open(), which would create sample and pass no default action.
  answers_ = std::make_unique<ListAnswers>(std::vector<std::string>{"!tile note", "!tile v 3", "!accept"});
  runtime_ = std::make_unique<DialogRuntime>(*answers_);
  ASSERT_EQ(runtime_->loadDialogText(kDcl, "sample.dcl", dcl_), RTNORM);
  std::vector<std::string> seen;
  ASSERT_EQ(runtime_->newDialog("inner", dcl_, [&](const CallbackPacket& p) { seen.push_back(p.key + "=" + p.value); },
                                dialog_),
            RTNORM);
  // Accept reaches the default action, which does not close the dialog; the script then runs out,
  // and that cancels.
  EXPECT_EQ(run(), DLGCANCEL); // "note" is not in inner: refused; the default action ran for v, then accept
  EXPECT_EQ(seen, (std::vector<std::string>{"v=3", "accept="}));
}

TEST_F(DialogSession, ACallbackRunsANestedDialogOnTheNextAnswers) {
  // go starts the inner dialog from its callback; inner takes the next two answers, and the outer
  // one goes on with name once the callback returns.
  open({"!tile go", "!tile v 7", "!accept", "!tile name outer", "!accept"});
  std::string inner;
  runtime_->actionTile(dialog_, "go", [&](const CallbackPacket&) {
    DialogId d = 0;
    ASSERT_EQ(runtime_->newPositionedDialog("inner", dcl_, nullptr, 30, 40, d), RTNORM);
    int status = -1;
    ASSERT_EQ(runtime_->startDialog(d, status), RTNORM);
    EXPECT_EQ(status, DLGOK);
    EXPECT_EQ(runtime_->dialog(d)->tile("v")->value, "7");
    EXPECT_EQ(runtime_->dialog(d)->x, 30);
  });
  EXPECT_EQ(run(), DLGOK);
  EXPECT_EQ(model().tile("name")->value, "outer");
  EXPECT_EQ(runtime_->dialogs().size(), 2u);
}

TEST_F(DialogSession, ListsAndImagesAreRecorded) {
  open({"!accept"});
  ASSERT_EQ(runtime_->startList(dialog_, "rows", LIST_NEW), RTNORM);
  for (const char* s : {"one", "two", "three"}) runtime_->addList(s);
  runtime_->endList();
  runtime_->startList(dialog_, "rows", LIST_APPEND);
  runtime_->addList("four");
  runtime_->endList();
  // Each added row overwrites one, from index 1 onwards, so TWO and THREE replace two and three
  // and four stays.
  runtime_->startList(dialog_, "rows", LIST_CHANGE, 1);
  runtime_->addList("TWO");
  runtime_->addList("THREE");
  runtime_->endList();
  EXPECT_EQ(runtime_->startList(dialog_, "rows", LIST_CHANGE, 4), RTERROR);
  EXPECT_EQ(runtime_->startList(dialog_, "name", LIST_NEW), RTERROR);
  EXPECT_EQ(runtime_->addList("x"), RTERROR); // no list started
  EXPECT_EQ(model().tile("rows")->list, (std::vector<std::string>{"one", "TWO", "THREE", "four"}));

  int w = 0, h = 0;
  runtime_->dimxTile(dialog_, "pic", w);
  runtime_->dimyTile(dialog_, "pic", h);
  EXPECT_EQ(w, 4 * kDialogCellWidth);
  // The height of 1.5 cells comes to 24 pixels, so a cell is 16 high.
  EXPECT_EQ(h, 24);
  ASSERT_EQ(runtime_->startImage(dialog_, "pic"), RTNORM);
  runtime_->vectorImage(0, 0, 5, 5, 1);
  runtime_->fillImage(0, 0, w, h, 3); // covers everything before it
  runtime_->fillImage(1, 1, 2, 2, 5);
  runtime_->vectorImage(0, 0, w - 1, 0, 7);
  runtime_->endImage();
  EXPECT_EQ(runtime_->fillImage(0, 0, 1, 1, 1), RTERROR);
  const auto& ops = model().tile("pic")->image;
  // Four drawing calls leave three entries: the fill over the whole tile removed the vector before
  // it.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, ImageOp::Kind::Fill);
  EXPECT_EQ(ops[0].color, 3);
  EXPECT_EQ(ops[1].x2, 2);
  EXPECT_EQ(ops[2].kind, ImageOp::Kind::Vector);
  EXPECT_EQ(ops[2].x2, w - 1);
  EXPECT_EQ(run(), DLGOK);
}

TEST_F(DialogSession, TilesSetReadAndModedAreRecorded) {
  open({"!accept"});
  EXPECT_EQ(model().title, "Sample");
  EXPECT_EQ(runtime_->setTile(dialog_, "name", "hello"), RTNORM);
  EXPECT_EQ(runtime_->setTile(dialog_, "kind", "k2"), RTNORM);
  // A radio cluster takes only the key of one of its own buttons; name is an edit box.
  EXPECT_EQ(runtime_->setTile(dialog_, "kind", "name"), RTERROR);
  EXPECT_EQ(runtime_->setTile(dialog_, "k1", "1"), RTNORM);
  EXPECT_EQ(runtime_->setTile(dialog_, "missing", "1"), RTERROR);
  EXPECT_NE(runtime_->lastError().find("no tile \"missing\""), std::string::npos);
  std::string v;
  EXPECT_EQ(runtime_->getTile(dialog_, "kind", v), RTNORM);
  EXPECT_EQ(v, "k1");
  EXPECT_EQ(runtime_->getTile(dialog_, "flag", v), RTNORM);
  EXPECT_EQ(v, "0");
  EXPECT_EQ(runtime_->getAttrString(dialog_, "name", "edit_limit", v), RTNORM);
  EXPECT_EQ(v, "5");
  EXPECT_EQ(runtime_->getAttrString(dialog_, "accept", "is_default", v), RTNORM);
  EXPECT_EQ(v, "true");
  EXPECT_EQ(runtime_->modeTile(dialog_, "flag", MODE_DISABLE), RTNORM);
  EXPECT_FALSE(model().tile("flag")->enabled);
  EXPECT_EQ(runtime_->modeTile(dialog_, "name", MODE_SETFOCUS), RTNORM);
  EXPECT_EQ(model().focus, "name");
  EXPECT_EQ(runtime_->modeTile(dialog_, "name", 9), RTERROR);
  std::vector<std::string> log;
  for (const DialogEvent& e : model().events) log.push_back(e.kind + " " + e.key + " " + e.detail);
  // Only calls that succeeded are logged: the two refused setTile calls, mode 9 and the reads
  // leave no event.
  EXPECT_EQ(log, (std::vector<std::string>{"set name hello", "set kind k2", "set k1 1", "mode flag disable",
                                           "mode name focus"}));
}

TEST(DialogRuntime, UnknownDialogsAndFilesFail) {
  ListAnswers answers({});
  DialogRuntime runtime(answers);
  int dcl = 0;
  DialogId d = 0;
  EXPECT_EQ(runtime.newDialog("sample", 1, nullptr, d), RTERROR);
  ASSERT_EQ(runtime.loadDialogText(kDcl, "sample.dcl", dcl), RTNORM);
  EXPECT_EQ(runtime.newDialog("absent", dcl, nullptr, d), RTERROR);
  EXPECT_EQ(d, 0);
  EXPECT_NE(runtime.lastError().find("\"absent\""), std::string::npos);
  EXPECT_TRUE(runtime.dialogs().empty());
  EXPECT_EQ(runtime.loadDialogText("x : dialog {", "bad.dcl", dcl), RTERROR);
  // A failed load overwrites the id with -1, so the earlier file can no longer be reached through
  // dcl.
  EXPECT_EQ(dcl, -1);
  EXPECT_EQ(runtime.lastError(), "bad.dcl:1: the file ends inside a tile");
  EXPECT_EQ(runtime.unloadDialog(99), RTERROR);
  int status = 0;
  EXPECT_EQ(runtime.startDialog(5, status), RTERROR);
}
