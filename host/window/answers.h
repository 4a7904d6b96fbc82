// The window's answers: tokens typed on the command line or picked in the
// view, queued, and handed to the editor one at a time. A request that finds
// the queue empty waits in a nested event loop, so the window goes on
// drawing, resizing and taking input while a command waits; the drawing is
// touched from this one thread only. Closing the window ends the answers,
// which cancels whatever waits, as the end of a script does.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "host/script/answers.h"

class QEventLoop;

namespace host {

class WindowAnswers : public QObject, public AnswerSource {
  Q_OBJECT
public:
  explicit WindowAnswers(DialogFront *front = nullptr) : front_(front) {}

  // A token as the script would give it; a cursor move ("~x,y") replaces a
  // move still waiting at the queue's end, so a busy command is not flooded.
  void push(std::string token);
  // Every later request is cancelled; a waiting one wakes.
  void close();
  bool closed() const { return closed_; }
  bool hasPending() const { return !queue_.empty(); }
  // The token last taken was a cursor move: only overlays can have changed.
  bool lastWasMove() const { return lastWasMove_; }
  // A request waits for a token (its waiting hook included).
  bool waiting() const { return asking_; }
  // The session's own "Command:" prompt waits (not a command's request):
  // picks in the view mean nothing there.
  void setAtCommandPrompt(bool on) { commandPrompt_ = on; }
  bool atCommandPrompt() const { return commandPrompt_; }

  // Called each time a request is about to wait for the person: the window
  // redraws what the last answer changed.
  void setWaitingHook(std::function<void()> hook) { waitingHook_ = std::move(hook); }

  std::optional<std::string> nextToken() override;
  // Dialogs answer through the front, never from the queue.
  std::optional<std::string> nextDialogAnswer() override { return std::nullopt; }
  int line() const override { return taken_; }
  DialogFront *dialogFront() override { return front_; }

private:
  DialogFront *front_;
  std::deque<std::string> queue_;
  bool closed_ = false;
  int taken_ = 0;
  bool commandPrompt_ = false;
  bool lastWasMove_ = false;
  bool asking_ = false;
  QEventLoop *loop_ = nullptr;
  std::function<void()> waitingHook_;
};

} // namespace host
