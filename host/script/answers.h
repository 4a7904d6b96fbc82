// Where headless input comes from: the one ordered stream of answers that a
// session's script gives to the command line, dialogs, message boxes and file
// dialogs alike. Keeping one stream keeps a script readable in the order a
// user would have typed and clicked.
#pragma once

#include <optional>
#include <string>

namespace host {

class DialogFront; // host/ui/front.h

class AnswerSource {
public:
  virtual ~AnswerSource() = default;

  // The next command-line token: a word, a number, "x,y", "@dx,dy", or "" for
  // Enter. nullopt when the script has ended: whatever waits is cancelled, so
  // a prompt that asks again can never spin.
  virtual std::optional<std::string> nextToken() = 0;

  // The next dialog answer line (the documented form starts with '!'),
  // without its '!'. nullopt when the script has ended or the next answer is
  // not a dialog answer (the dialog then takes its cancel or default).
  virtual std::optional<std::string> nextDialogAnswer() = 0;

  // 1-based line of the answer last taken, for messages naming the script.
  virtual int line() const = 0;

  // The window that shows dialogs and boxes and answers them, or null when
  // they take their answers from nextDialogAnswer().
  virtual DialogFront *dialogFront() { return nullptr; }
};

} // namespace host
