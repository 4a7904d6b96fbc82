// The command line widget: output, entry, history.
#include "host/window/commandline.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "host/script/script.h"
#include "host/window/answers.h"

namespace host {

namespace {
// Lines of output kept; older ones scroll away for good.
constexpr int kOutputLines = 5000;
} // namespace

CommandLine::CommandLine(WindowAnswers &answers, QWidget *parent)
    : QWidget(parent), answers_(answers), output_(new QPlainTextEdit(this)), entry_(new QLineEdit(this)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  output_->setReadOnly(true);
  output_->setMaximumBlockCount(kOutputLines);
  // Without focus of its own, a click in the output leaves the keyboard with the entry line.
  output_->setFocusPolicy(Qt::NoFocus);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  output_->setFont(mono);
  entry_->setFont(mono);
  layout->addWidget(output_, 1);
  layout->addWidget(entry_);
  // The filter lets this widget see the entry's Esc, Up and Down before the line edit handles
  // them.
  entry_->installEventFilter(this);
  connect(entry_, &QLineEdit::returnPressed, this, &CommandLine::send);
}

// The cursor goes to the end first because insertPlainText writes at the cursor, which a mouse
// selection may have moved. No line break is added, so a prompt stays open and callers pass their
// own "\n".
void CommandLine::append(const QString &text) {
  output_->moveCursor(QTextCursor::End);
  output_->insertPlainText(text);
  output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

QString CommandLine::text() const { return output_->toPlainText(); }

// Blank lines and a repeat of the newest entry stay out of the history, but they are still echoed
// and split into answers. Setting browsing_ to -1 makes the next Up start from the newest line
// again.
void CommandLine::send() {
  const QString line = entry_->text();
  entry_->clear();
  browsing_ = -1;
  if (!line.trimmed().isEmpty() && (history_.isEmpty() || history_.back() != line)) history_.push_back(line);
  append(line + "\n");
  // The line is split exactly as a script line would be.
  ScriptSource tokens(line.toStdString(), "command line");
  while (std::optional<std::string> token = tokens.nextToken()) answers_.push(std::move(*token));
}

bool CommandLine::eventFilter(QObject *watched, QEvent *event) {
  if (watched != entry_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto *key = static_cast<QKeyEvent *>(event);
  if (key->key() == Qt::Key_Escape) {
    entry_->clear();
    append("^C\n");
    answers_.push(std::string(kCancelToken));
    return true;
  }
  // Returning true keeps the key from the line edit. With three lines in history, Up goes from -1
  // to 2, 1 and 0 and stays at 0; Down from 0 goes to 1, 2 and then -1, which empties the entry.
  if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !history_.isEmpty()) {
    const int last = int(history_.size()) - 1;
    if (key->key() == Qt::Key_Up) browsing_ = browsing_ < 0 ? last : std::max(0, browsing_ - 1);
    else browsing_ = browsing_ < 0 || browsing_ >= last ? -1 : browsing_ + 1;
    entry_->setText(browsing_ < 0 ? QString() : history_[browsing_]);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace host
