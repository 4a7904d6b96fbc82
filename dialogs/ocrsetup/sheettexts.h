// The sheet's texts: each control's text from the caller by id with the
// built-in English text behind it, and the message rule every box of the
// library follows (the caller's message and caption together, or the
// built-in pair together).
#pragma once

#include <string>

#include "textrec/textconfig.h"

namespace ocrsetup {

// A message box as the pages describe it.
struct SheetMessage {
  int textId;
  int captionId;
  std::string text;    // built-in, ends with a line feed
  std::string caption; // built-in
  bool question;       // Yes/No with the question icon; else OK with the warning icon
};

// What a box shows.
struct ShownMessage {
  std::string text;
  std::string caption;
  bool question = false;
};

// The caller's text for id, or null when there is no callback or it has none.
const char *callerText(promptTextFunc text, int id);

// The caller's text for id, or fallback.
std::string controlText(promptTextFunc text, int id, const char *fallback);

// The message id is asked first and the caption id only when the message
// came; the caller's pair (its message with a line feed added) shows only
// when both came, else the built-in pair.
ShownMessage resolveMessage(promptTextFunc text, const SheetMessage &message);

// Characters (code points) of UTF-8 text.
std::size_t characterCount(const std::string &text);

} // namespace ocrsetup
