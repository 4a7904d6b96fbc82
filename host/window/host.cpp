// The window's application and command loop.
#include "host/window/host.h"

#include <QApplication>

#include <cstdlib>

#include "host/ui/progress.h"
#include "host/window/answers.h"
#include "host/window/front.h"
#include "host/window/mainwindow.h"
#include "host/window/view.h"

namespace host {

namespace {

// A variable set to an empty string counts as not set.
bool set(const char *name) {
  const char *v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// QApplication keeps references to these for its whole life.
int gArgc = 1;
char gName[] = "korvane";
char *gArgv[] = {gName, nullptr};

} // namespace

bool displayAvailable() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

// An application that already exists is used as it is and app_ stays empty. The front is made
// before the answers, which take a pointer to it.
WindowHost::WindowHost() {
  if (!QApplication::instance()) app_ = std::make_unique<QApplication>(gArgc, gArgv);
  front_ = std::make_unique<QtDialogFront>();
  answers_ = std::make_unique<WindowAnswers>(front_.get());
}

// Users go before what they use: the window refers to the answers, and the answers were given the
// front. app_ is declared first, so it is destroyed last, after the widgets.
WindowHost::~WindowHost() {
  window_.reset();
  answers_.reset();
  front_.reset();
}

AnswerSource &WindowHost::answers() { return *answers_; }

// The sink captures this, so the host must outlive whoever holds it.
OutputSink WindowHost::sink() {
  return [this](std::string_view text) {
    if (window_) window_->print(text);
    else early_.append(text);
  };
}

MainWindow &WindowHost::open(Session &session) {
  window_ = std::make_unique<MainWindow>(session, *answers_);
  front_->setParent(window_.get());
  window_->print(early_);
  early_.clear();
  session.progress().setView([this](const ProgressMeter &meter) {
    if (window_) window_->showProgress(meter);
  });
  // After a mere cursor move a repaint is requested; after anything else the view is refreshed.
  answers_->setWaitingHook([this] {
    if (!window_) return;
    if (answers_->lastWasMove()) window_->view()->update();
    else window_->view()->refresh();
  });
  window_->show();
  // Lets the pending show and resize events through, so that the fit uses the view's real size.
  QApplication::processEvents();
  window_->view()->fitDrawing();
  return *window_;
}

int WindowHost::run(Session &session) {
  while (!session.quitRequested()) {
    session.print("Command: ");
    answers_->setAtCommandPrompt(true);
    std::optional<std::string> token = answers_->nextToken();
    answers_->setAtCommandPrompt(false);
    // No token means the answers have ended, as when the window is closed.
    if (!token) break;
    // These tokens start no command; the loop prompts again.
    if (token->empty() || *token == "^C" || token->starts_with('~')) continue;
    const int status = session.runToken(*token);
    // A cancelled command is not reported as a failure.
    if (status != RTNORM && status != RTCAN) session.print("** The command did not complete **\n");
  }
  session.progress().setView(nullptr);
  if (window_) window_->hide();
  return RTNORM;
}

void WindowHost::close() {
  // The hook goes before the window it draws to.
  answers_->setWaitingHook(nullptr);
  front_->setParent(nullptr);
  window_.reset();
}

} // namespace host
