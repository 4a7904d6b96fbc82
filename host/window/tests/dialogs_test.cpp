// Message boxes, file dialogs and DCL dialogs shown by the window and
// answered with the mouse: the models record what a script's answers would
// have given.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "host/ui/boxes.h"
#include "host/ui/dialogs.h"
#include "host/window/dcldialog.h"
#include "host/window/front.h"
#include "windowkit.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Must be called before the code that opens the dialog. That code blocks in its own event loop,
// and the zero timer fires inside it, when the dialog is the active modal widget. f gets null if
// none is up.
template <class F> void whenModal(F &&f) {
  QTimer::singleShot(0, [f = std::forward<F>(f)] { f(QApplication::activeModalWidget()); });
}

class WindowDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    kit_.session.documents().newDocument();
    kit_.open();
  }
  // The session is shut down while the kit's members still exist.
  void TearDown() override { kit_.session.shutdown(); }
  WindowKit kit_;
};

// messageBox() blocks until the timer's click, so the checks inside the lambda run before the ones
// on its result. The click on Yes travels back as "msgbox yes" and comes out as IDYES, although No
// was the default.
TEST_F(WindowDialogs, MessageBoxAnswersWithTheButtonClicked) {
  QString shownText;
  whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    // The style's second button is the default one.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    box->button(QMessageBox::Yes)->click();
  });
  const int r = kit_.session.boxes().messageBox("Replace it?", "Save", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(r, IDYES);
  EXPECT_EQ(shownText, "Replace it?");
  ASSERT_EQ(kit_.session.boxes().messageBoxes().size(), 1u);
  EXPECT_TRUE(kit_.session.boxes().messageBoxes().back().answered);
}

// Covers the path from the filter string to Qt's filter list and back. Choosing the second filter
// must come back as index 2, counted from 1, and call typeChanged once.
TEST_F(WindowDialogs, FileDialogShowsTheFiltersAndReportsTheTypeChange) {
  const fs::path folder = fs::path(KORVANE_TEST_TMP) / "window-files";
  fs::create_directories(folder);
  QStringList shownFilters;
  whenModal([&](QWidget *w) {
    auto *dialog = qobject_cast<QFileDialog *>(w);
    ASSERT_NE(dialog, nullptr);
    shownFilters = dialog->nameFilters();
    dialog->selectNameFilter(shownFilters.value(1));
    // The name has no extension; the final path is expected to gain .dxf.
    dialog->selectFile(QString::fromStdString((folder / "plan").string()));
    // accept() is protected in QFileDialog but public in QDialog, hence the cast.
    static_cast<QDialog *>(dialog)->accept();
  });
  FileDialogRequest request;
  request.save = true;
  request.title = "Save the drawing";
  request.filters = "Text (*.txt)|*.txt|Drawing (*.dxf)|*.dxf;*.DXF|";
  request.folder = folder.string();
  request.defaultExt = "dxf";
  std::vector<int> changes;
  request.typeChanged = [&](int index, std::string &) { changes.push_back(index); };
  const FileDialogResult result = kit_.session.boxes().fileDialog(request);
  EXPECT_EQ(shownFilters, (QStringList{"Text (*.txt)", "Drawing (*.dxf *.DXF)"}));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.filterIndex, 2);
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(result.path, (folder / "plan.dxf").string());
}

TEST_F(WindowDialogs, FileDialogCancelled) {
  // Rejecting makes the front answer "file cancel", which the request reports as not ok.
  whenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
  FileDialogRequest request;
  request.filters = "All (*.*)|*.*|";
  EXPECT_FALSE(kit_.session.boxes().fileDialog(request).ok);
}

// Follows a full round: a click becomes an answer, the runtime calls the callback, and the changed
// model is drawn into the same window before the next answer is awaited.
TEST_F(WindowDialogs, DclDialogRunsItsCallbacksFromClicks) {
  const char *dcl = R"(
demo : dialog {
  label = "Demo";
  : toggle { key = "flag"; label = "Flag"; }
  : edit_box { key = "name"; label = "Name"; }
  ok_cancel;
}
)";
  DialogRuntime runtime(kit_.session.answers());
  int file = 0;
  DialogId dialog = 0;
  ASSERT_EQ(runtime.loadDialogText(dcl, "demo.dcl", file), RTNORM) << runtime.lastError();
  ASSERT_EQ(runtime.newDialog("demo", file, nullptr, dialog), RTNORM);
  // Set before the dialog starts, so the first sync already shows "first".
  ASSERT_EQ(runtime.setTile(dialog, "name", "first"), RTNORM);
  std::vector<std::string> calls;
  runtime.actionTile(dialog, "flag", [&](const CallbackPacket &p) {
    calls.push_back("flag=" + p.value);
    // A callback's change shows in the dialog at once.
    runtime.setTile(dialog, "name", "changed");
  });
  QString nameShown;
  auto &front = kit_.host.front();
  // The lambdas capture locals by reference. That holds because startDialog() below does not
  // return until the accept click, the last thing they do.
  std::function<void()> clickToggle = [&] {
    DclWindow *shown = front.shown(dialog);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit *>(shown->tileWidget("name"))->text(), "first");
    // click() emits toggled, which gives the answer: tile "flag" 1. The wait ends, but the
    // callback runs only after this lambda has returned.
    qobject_cast<QCheckBox *>(shown->tileWidget("flag"))->click();
    // The second step is queued, not called directly, so that it runs in the dialog's next wait.
    // By then the callback has set the name and sync() has copied it to the line edit.
    QTimer::singleShot(0, [&] {
      DclWindow *again = front.shown(dialog);
      nameShown = qobject_cast<QLineEdit *>(again->tileWidget("name"))->text();
      qobject_cast<QPushButton *>(again->tileWidget("accept"))->click();
    });
  };
  // Queued before startDialog(), which blocks; the timer fires inside its first wait.
  QTimer::singleShot(0, clickToggle);
  int status = -1;
  ASSERT_EQ(runtime.startDialog(dialog, status), RTNORM);
  EXPECT_EQ(status, DLGOK);
  EXPECT_EQ(calls, std::vector<std::string>{"flag=1"});
  EXPECT_EQ(nameShown, "changed");
  // The window is gone once the dialog has ended, while the model below still holds the toggle's
  // last value.
  EXPECT_EQ(front.shown(dialog), nullptr);
  EXPECT_EQ(runtime.dialog(dialog)->tile("flag")->value, "1");
}

} // namespace
} // namespace host
