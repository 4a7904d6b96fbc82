// The window's answer queue and its waiting loop.
#include "host/window/answers.h"

#include <QEventLoop>

namespace host {

// Queues tokens from push() and hands them out in nextToken(), which waits in a nested event loop
// until push() or close() quits it.
void WindowAnswers::push(std::string token) {
  if (closed_) return;
  if (token.starts_with('~') && !queue_.empty() && queue_.back().starts_with('~')) queue_.back() = std::move(token);
  else queue_.push_back(std::move(token));
  if (loop_) loop_->quit();
}

void WindowAnswers::close() {
  closed_ = true;
  queue_.clear();
  if (loop_) loop_->quit();
}

std::optional<std::string> WindowAnswers::nextToken() {
  asking_ = true;
  if (queue_.empty() && !closed_ && waitingHook_) waitingHook_();
  while (queue_.empty() && !closed_) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    // The loop is a local, so the pointer must be cleared before push() or close() could quit a
    // dead one.
    loop_ = nullptr;
  }
  asking_ = false;
  if (closed_) return std::nullopt;
  std::string token = std::move(queue_.front());
  queue_.pop_front();
  ++taken_;
  lastWasMove_ = token.starts_with('~');
  return token;
}

} // namespace host
