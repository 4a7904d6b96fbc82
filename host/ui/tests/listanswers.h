// A script of answers held in memory for the tests: lines starting with '!'
// are dialog answers, others command-line tokens; the end cancels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/script/answers.h"

class ListAnswers : public host::AnswerSource {
public:
  explicit ListAnswers(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::optional<std::string> nextToken() override {
    if (next_ >= lines_.size() || lines_[next_].starts_with("!")) return std::nullopt;
    return lines_[next_++];
  }
  std::optional<std::string> nextDialogAnswer() override {
    if (next_ >= lines_.size() || !lines_[next_].starts_with("!")) return std::nullopt;
    return lines_[next_++].substr(1);
  }
  int line() const override { return static_cast<int>(next_); }
  std::size_t left() const { return lines_.size() - next_; }

private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};
