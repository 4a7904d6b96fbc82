// The command line: the session's output (prompts, echoes, messages) above
// an entry line. Enter sends the line as the script would read it (words
// separated by spaces, an empty line is Enter, "quoted text" keeps its
// spaces); Up and Down walk the lines sent before; Esc cancels.
#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace host {

class WindowAnswers;

class CommandLine : public QWidget {
  Q_OBJECT
public:
  CommandLine(WindowAnswers &answers, QWidget *parent = nullptr);

  // Output of the session, shown as it comes.
  void append(const QString &text);
  QString text() const;
  QLineEdit *entry() const { return entry_; }
  const QStringList &history() const { return history_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void send();

  WindowAnswers &answers_;
  QPlainTextEdit *output_;
  QLineEdit *entry_;
  QStringList history_;
  int browsing_ = -1; // index into history_ while Up/Down walk it
};

} // namespace host
