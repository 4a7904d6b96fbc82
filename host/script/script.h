// The script reader: CAD script text (or a terminal) turned into the one
// ordered stream of answers of answers.h.
//
// The form, line by line:
//  - A line whose first non-blank character is '!' is one dialog answer: the
//    rest of the line, without the '!', handed out whole by nextDialogAnswer
//    (the dialog and box models document what they read from it).
//  - A line whose first non-blank character is ';' is a comment and gives
//    nothing (it is not an Enter).
//  - Any other line is split into command-line tokens. Every space and the
//    line end each END one token, as each was a keystroke of Enter or space:
//      "LINE 0,0 10,10"  -> "LINE", "0,0", "10,10"
//      "LINE 0,0  10,10" -> "LINE", "0,0", "", "10,10"   (two spaces: one Enter)
//      "0,0 " + line end -> "0,0", ""                    (a trailing space is an Enter)
//      an empty line     -> ""                           (Enter)
//    Tabs count as spaces. A carriage return before the line end is dropped.
//  - A token that starts with '"' runs to the next '"', spaces and all; the
//    quotes are removed and "" inside stands for one quote. This is how text
//    with spaces reaches a string prompt that accepts spaces: "two words".
//    A quote left open runs to the line end.
//  - The token ^C is Esc: the waiting prompt is cancelled and the script goes
//    on. The end of the script cancels whatever waits, every time it is
//    asked, so no prompt that asks again can spin.
//  - A dialog answer line met while the command line waits for a token is
//    taken and cancels that prompt (^C), so a script out of step stops its
//    command instead of feeding a dialog's text to a prompt. A token met while
//    a dialog waits is left for the command line (the dialog gets nullopt).
//
// Tokens carry text only; what a token means (point, number, keyword,
// transparent command) is the editor's business (host/input/editor.h).
#pragma once

#include "host/script/answers.h"

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// The Esc token.
inline constexpr std::string_view kCancelToken = "^C";

// Scripts larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxScriptBytes = 64u << 20;

// Shared by the file and terminal forms: splits lines into answers as above
// and hands them out in order.
class LineAnswerSource : public AnswerSource {
public:
  std::optional<std::string> nextToken() override;
  std::optional<std::string> nextDialogAnswer() override;
  int line() const override { return line_; }

protected:
  // The next line without its end, nullopt at the end of input.
  virtual std::optional<std::string> readLine() = 0;

private:
  struct Item {
    bool dialog;
    std::string text;
    int line;
  };
  // Reads lines until an answer is pending; false at the end of input.
  bool fill();
  void split(std::string_view text, int lineNo);

  std::deque<Item> pending_;
  int line_ = 0;     // line of the answer last taken
  int linesRead_ = 0;
  bool ended_ = false;
};

// A whole script held in memory.
class ScriptSource : public LineAnswerSource {
public:
  explicit ScriptSource(std::string text, std::string name = "script");
  // Reads a script file; nullptr with *error set ("NAME: reason") when it
  // cannot be read or is larger than kMaxScriptBytes.
  static std::unique_ptr<ScriptSource> fromFile(const std::string &path, std::string *error);
  const std::string &name() const { return name_; }

protected:
  std::optional<std::string> readLine() override;

private:
  std::string text_;
  std::string name_;
  std::size_t pos_ = 0;
};

// Interactive answers: one line of standard input at a time, read when the
// stream runs dry. The prompt itself is printed by the editor; this flushes
// that output first so the user sees it before typing. End of input (Ctrl-D)
// cancels like the end of a script.
class TerminalSource : public LineAnswerSource {
public:
  TerminalSource(std::istream &in, std::ostream &shown);

protected:
  std::optional<std::string> readLine() override;

private:
  std::istream &in_;
  std::ostream &shown_;
};

} // namespace host
