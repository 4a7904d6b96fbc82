// Texts by id with their built-in fallbacks, and the message rule.
#include "dialogs/ocrsetup/sheettexts.h"

namespace ocrsetup {

const char *callerText(promptTextFunc text, int id) { return text ? text(id) : nullptr; }

std::string controlText(promptTextFunc text, int id, const char *fallback) {
  const char *given = callerText(text, id);
  return given ? given : fallback;
}

ShownMessage resolveMessage(promptTextFunc text, const SheetMessage &message) {
  ShownMessage shown{message.text, message.caption, message.question};
  // The message is copied before the caption is asked for: a callback may
  // give both in one buffer.
  if (const char *body = callerText(text, message.textId)) {
    std::string copied = std::string(body) + "\n";
    if (const char *caption = callerText(text, message.captionId)) {
      shown.text = std::move(copied);
      shown.caption = caption;
    }
  }
  return shown;
}

std::size_t characterCount(const std::string &text) {
  std::size_t count = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

} // namespace ocrsetup
