// The answers a session reads, as a stack: the script at the bottom and, on
// top, the argument list of a command that a command runs (acedCommand
// style), so the inner command reads its list and, when the list is used up,
// is cancelled instead of reading on into the script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/script/answers.h"

namespace host {

// A fixed list of command-line tokens.
class TokenList : public AnswerSource {
public:
  explicit TokenList(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}
  std::optional<std::string> nextToken() override;
  std::optional<std::string> nextDialogAnswer() override { return std::nullopt; }
  int line() const override { return static_cast<int>(at_); }
  bool empty() const { return at_ >= tokens_.size(); }

private:
  std::vector<std::string> tokens_;
  size_t at_ = 0;
};

class AnswerStack : public AnswerSource {
public:
  explicit AnswerStack(AnswerSource &bottom) { stack_.push_back(&bottom); }
  // Text typed ahead into the command line is read first, one answer per
  // word that a blank or a newline ends.
  std::optional<std::string> nextToken() override {
    if (const size_t end = typed_.find_first_of(" \n"); end != std::string::npos) {
      std::string word = typed_.substr(0, end);
      typed_.erase(0, end + 1);
      return word;
    }
    return stack_.back()->nextToken();
  }
  std::optional<std::string> nextDialogAnswer() override { return stack_.back()->nextDialogAnswer(); }
  int line() const override { return stack_.front()->line(); }
  // A command's argument list has no window: the dialogs it opens still show.
  DialogFront *dialogFront() override { return stack_.front()->dialogFront(); }

  void push(AnswerSource &top) { stack_.push_back(&top); }
  void pop() {
    if (stack_.size() > 1) stack_.pop_back();
  }
  bool nested() const { return stack_.size() > 1; }
  // Characters typed into the command line; a word without its blank waits.
  void typeAhead(std::string_view chars) { typed_.append(chars); }

private:
  std::vector<AnswerSource *> stack_;
  std::string typed_;
};

} // namespace host
