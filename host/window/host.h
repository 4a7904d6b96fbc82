// korvane in its window: the Qt application, the window's answers and dialog
// front, and the command loop that runs the session until the window closes
// or QUIT is given.
#pragma once

#include <memory>
#include <string>

#include "host/app/session.h"

class QApplication;

namespace host {

class WindowAnswers;
class QtDialogFront;
class MainWindow;

// True when a desktop can show a window: DISPLAY or WAYLAND_DISPLAY is set,
// or QT_QPA_PLATFORM names a platform.
bool displayAvailable();

class WindowHost {
public:
  WindowHost();
  ~WindowHost();
  WindowHost(const WindowHost &) = delete;
  WindowHost &operator=(const WindowHost &) = delete;

  AnswerSource &answers();
  WindowAnswers &windowAnswers() { return *answers_; }
  QtDialogFront &front() { return *front_; }
  // Where the session's command-line output goes (kept until the window
  // exists, then shown in its command line).
  OutputSink sink();

  // Builds the window over the session and shows it, the view fitted to the
  // drawing.
  MainWindow &open(Session &session);
  MainWindow *window() const { return window_.get(); }

  // Runs commands typed or picked until the window closes or QUIT; a failed
  // command is reported and the next one is asked for. RTNORM.
  int run(Session &session);
  // Takes the window down; before the session it shows goes.
  void close();

private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QtDialogFront> front_;
  std::unique_ptr<WindowAnswers> answers_;
  std::unique_ptr<MainWindow> window_;
  std::string early_; // output before the window was open
};

} // namespace host
