// A session in the window for tests: the host, its window of a fixed view
// size, and a list of steps, each run when the session next waits for the
// person (the window closes when they run out).
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <deque>
#include <functional>

#include "host/app/session.h"
#include "host/window/answers.h"
#include "host/window/commandline.h"
#include "host/window/host.h"
#include "host/window/mainwindow.h"
#include "host/window/view.h"

namespace host {

struct WindowKit {
  WindowHost host;
  Session session;
  MainWindow *window = nullptr;
  std::deque<std::function<void()>> steps;

  explicit WindowKit(SessionOptions options = quietOptions()) : session(host.answers(), host.sink(), options) {}
  ~WindowKit() { host.close(); }

  static SessionOptions quietOptions() {
    SessionOptions o;
    o.headless = true; // help topics recorded, not opened
    o.echoAnswers = false;
    return o;
  }

  // Opens the window with the view w x h pixels (0: as the window lays it out).
  void open(int w = 400, int h = 300) {
    window = &host.open(session);
    if (w > 0 && h > 0) view()->setFixedSize(w, h);
    QApplication::processEvents();
    host.windowAnswers().setWaitingHook([this] {
      view()->refresh();
      WindowAnswers &answers = host.windowAnswers();
      while (!answers.hasPending() && !answers.closed()) {
        if (steps.empty()) {
          window->close();
          return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
      }
    });
  }
  DrawingView *view() const { return window->view(); }
  QLineEdit *entry() const { return window->commandLine()->entry(); }

  // Step helpers.
  void type(const char *line) {
    steps.push_back([this, line] {
      QTest::keyClicks(entry(), line);
      QTest::keyClick(entry(), Qt::Key_Return);
    });
  }
  void click(QPoint p) {
    steps.push_back([this, p] { QTest::mouseClick(view(), Qt::LeftButton, {}, p); });
  }
  void run() { host.run(session); }
};

} // namespace host
