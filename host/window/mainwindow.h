// The main window: the drawing view over the command line, and a status bar
// with the cursor's coordinates and the progress meter. Closing it ends the
// answers, so whatever waits is cancelled and the session ends.
#pragma once

#include <QMainWindow>

#include <memory>
#include <string_view>

class QLabel;
class QProgressBar;

namespace host {

class Session;
class WindowAnswers;
class DrawingView;
class CommandLine;
class PointRequests;
class ProgressMeter;

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  MainWindow(Session &session, WindowAnswers &answers);
  ~MainWindow() override;

  DrawingView *view() const { return view_; }
  CommandLine *commandLine() const { return commandLine_; }
  QProgressBar *progressBar() const { return progress_; }
  QLabel *progressLabel() const { return progressLabel_; }

  void print(std::string_view text);
  // The meter's state on the status bar; while a command runs the window
  // goes on painting (at most every few tens of milliseconds).
  void showProgress(const ProgressMeter &meter);

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  class Hookup;
  Session &session_;
  WindowAnswers &answers_;
  std::unique_ptr<PointRequests> requests_;
  std::unique_ptr<Hookup> hookup_;
  DrawingView *view_;
  CommandLine *commandLine_;
  QLabel *coordinates_;
  QLabel *progressLabel_;
  QProgressBar *progress_;
  qint64 lastEvents_ = 0;
};

} // namespace host
