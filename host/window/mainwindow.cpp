// The main window's parts and how they meet the session.
#include "host/window/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>

#include "host/app/session.h"
#include "host/input/editor.h"
#include "host/ui/progress.h"
#include "host/window/answers.h"
#include "host/window/commandline.h"
#include "host/window/requests.h"
#include "host/window/view.h"

namespace host {

namespace {
// While a command runs, pending events are handled this often at most.
constexpr qint64 kEventsEveryMs = 30;
} // namespace

// Puts the request tracker on every document's editor, now and later.
class MainWindow::Hookup : public DocManagerReactor {
public:
  // Documents already open are hooked by hand, since the manager's reactor reports later ones.
  Hookup(Session &session, PointRequests &requests) : session_(session), requests_(requests) {
    for (int i = 0; i < session.documents().documentCount(); ++i) documentCreated(*session.documents().document(i));
    session.documents().addReactor(this);
  }
  // Unregisters from the manager and then from each document still open, so no editor keeps a
  // pointer to requests_ after it is gone.
  ~Hookup() override {
    session_.documents().removeReactor(this);
    for (int i = 0; i < session_.documents().documentCount(); ++i)
      documentToBeDestroyed(*session_.documents().document(i));
  }
  void documentCreated(Document &doc) override { doc.editor().inputPointManager().addInputContextReactor(&requests_); }
  void documentToBeDestroyed(Document &doc) override {
    doc.editor().inputPointManager().removeInputContextReactor(&requests_);
  }

private:
  Session &session_;
  PointRequests &requests_;
};

// requests_ is declared before hookup_ in the header: it is ready when Hookup registers it, and it
// is destroyed after Hookup has unregistered it.
MainWindow::MainWindow(Session &session, WindowAnswers &answers)
    : session_(session), answers_(answers), requests_(std::make_unique<PointRequests>()),
      hookup_(std::make_unique<Hookup>(session, *requests_)) {
  setWindowTitle("korvane");
  auto *split = new QSplitter(Qt::Vertical, this);
  view_ = new DrawingView(session, answers, *requests_, split);
  commandLine_ = new CommandLine(answers, split);
  split->addWidget(view_);
  split->addWidget(commandLine_);
  // Extra height goes to the drawing view; the command line keeps its size when the window grows.
  split->setStretchFactor(0, 1);
  split->setSizes({600, 140});
  setCentralWidget(split);
  coordinates_ = new QLabel(this);
  progressLabel_ = new QLabel(this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(240);
  statusBar()->addWidget(coordinates_, 1);
  statusBar()->addPermanentWidget(progressLabel_);
  statusBar()->addPermanentWidget(progress_);
  progressLabel_->hide();
  progress_->hide();
  // Four decimals are always shown: 1.5 and 2 appear as "1.5000, 2.0000".
  connect(view_, &DrawingView::cursorMoved, this,
          [this](double x, double y) { coordinates_->setText(QString("%1, %2").arg(x, 0, 'f', 4).arg(y, 0, 'f', 4)); });
  // Picked points are echoed in the output as typed lines are.
  connect(view_, &DrawingView::picked, this, [this](const QString &token) { commandLine_->append(token + "\n"); });
  commandLine_->entry()->setFocus();
  resize(1024, 800);
}

// Defined here because Hookup and PointRequests are incomplete in the header.
MainWindow::~MainWindow() = default;

// The size is passed along because a string_view need not end in a null character.
void MainWindow::print(std::string_view text) {
  commandLine_->append(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MainWindow::showProgress(const ProgressMeter &meter) {
  progressLabel_->setVisible(meter.active());
  progress_->setVisible(meter.active());
  if (meter.active()) {
    progressLabel_->setText(QString::fromStdString(meter.label()));
    // A negative percentage is shown as 0; the bar would ignore a value below its range.
    progress_->setValue(std::max(0, meter.percent()));
  }
  // The command goes on after this returns: the window answers the desktop
  // meanwhile, but typing and clicks wait for the command's next request.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // With the last events at 1000 ms, a call at 1020 returns at once and one at 1030 handles
  // events. An inactive meter skips the wait, so that its disappearance is painted right away.
  if (!meter.active() || now - lastEvents_ >= kEventsEveryMs) {
    lastEvents_ = now;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

// Closing the answers ends a waiting nextToken(), and WindowHost::run() then leaves its loop.
// Accepting the event just hides the window; the host still owns the object.
void MainWindow::closeEvent(QCloseEvent *event) {
  answers_.close();
  event->accept();
}

} // namespace host
