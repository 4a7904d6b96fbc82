// The library's dialogs drawn by the window and answered with the mouse and
// keyboard: the image list's rows and the row clicked, the array dialog's
// kind switching its fields and a refused entry shown in the error line.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "dialogs/colorlib/colorlib.h"
#include "host/ui/dialogs.h"
#include "host/window/dcldialog.h"
#include "host/window/front.h"
#include "host/window/tests/windowkit.h"

namespace {

// Gives each test a session with one document and an open window. The widget helpers look up the
// newest dialog by its id, so they are for use inside timer callbacks, while a library call has
// that dialog on screen.
class ColorLibWindow : public ::testing::Test {
protected:
  void SetUp() override {
    kit_.session.documents().newDocument();
    kit_.open();
  }
  void TearDown() override { kit_.session.shutdown(); }
  host::DclWindow *shown() {
    return kit_.host.front().shown(kit_.session.dialogs().dialogs().back()->id);
  }
  // Null when the tile's widget is of another class than W.
  template <class W> W *widget(const char *key) { return qobject_cast<W *>(shown()->tileWidget(key)); }
  host::WindowKit kit_;
};

int fillTwo(ImageSelectRequest *request, ColorLibList *list) {
  for (int i = 0; i < 2; ++i) {
    const int row = ColorLibListInsertRow(list, i, i == 0 ? "plan" : "survey");
    ColorLibListSetText(list, row, 1, "f.tif");
    ColorLibListSetText(list, row, 2, "Y");
    ColorLibListSetText(list, row, 3, "/x/f.tif");
    ColorLibListSetItemData(list, row, 11u * static_cast<unsigned>(i + 1));
  }
  request->rowCount = 2;
  return 1;
}

TEST_F(ColorLibWindow, TheImageListShowsTheRowsAndTakesTheOneClicked) {
  int rows = 0;
  QString second;
  // The library call below returns only once the dialog has closed, so the clicks are queued
  // beforehand and run from the event loop while it is up. The inner timer lets the row change be
  // handled before accept is pressed.
  QTimer::singleShot(0, [&] {
    auto *list = widget<QListWidget>("images");
    ASSERT_NE(list, nullptr);
    rows = list->count();
    second = list->item(1)->text();
    list->setCurrentRow(1);
    QTimer::singleShot(0, [&] { widget<QPushButton>("accept")->click(); });
  });
  ImageSelectRequest request;
  request.fill = &fillTwo;
  EXPECT_EQ(ColorLibSelectImage(nullptr, &request, nullptr), 1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(second, "survey\tf.tif\tY\t/x/f.tif");
  EXPECT_EQ(request.chosenId, 22u);
  EXPECT_EQ(request.noChoice, 0);
}

TEST_F(ColorLibWindow, TheArrayDialogSwitchesItsFieldsAndShowsWhatIsRefused) {
  // Starts as true, so the false expected below can only come from the callback having run.
  bool rectangularEnabled = true;
  QString refusal;
  // Each step waits for a later turn of the event loop, after the one before has taken effect:
  // polar enables the items field, 0 is refused on accept, the message is read, then 8 is
  // accepted.
  QTimer::singleShot(0, [&] {
    widget<QRadioButton>("polar")->click();
    QTimer::singleShot(0, [&] {
      rectangularEnabled = shown()->tileWidget("rectangular_box")->isEnabled();
      auto *items = widget<QLineEdit>("items");
      items->setText("0");
      // setText alone does not emit editingFinished, so the signal is sent by hand to report the
      // entry as finished.
      emit items->editingFinished();
      QTimer::singleShot(0, [&] {
        widget<QPushButton>("accept")->click();
        QTimer::singleShot(0, [&] {
          refusal = widget<QLabel>("error")->text();
          auto *again = widget<QLineEdit>("items");
          again->setText("8");
          emit again->editingFinished();
          QTimer::singleShot(0, [&] { widget<QPushButton>("accept")->click(); });
        });
      });
    });
  });
  ArrayDialogParams params;
  EXPECT_EQ(ColorLibArray(nullptr, &params, nullptr), 1);
  EXPECT_FALSE(rectangularEnabled);
  // No lookups are passed, so the library's own wording appears; the test asks only that there is
  // some.
  EXPECT_FALSE(refusal.isEmpty());
  EXPECT_EQ(params.rectangular, 0);
  EXPECT_EQ(params.polarCount, 8);
}

} // namespace
