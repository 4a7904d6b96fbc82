// The plug-in's text conversions. Its "ANSI" and "wide" texts are both
// UTF-8, so a conversion checks the text and copies it; the lead-byte test
// answers for UTF-8.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plugin/commands/errorreport.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/catalogreader.h"
#include "plugin/shell/format.h"
#include "plugin/shell/utf8text.h"

namespace {

char *copyInto(const char *text, char *buffer, size_t capacity) {
  if (text == nullptr || buffer == nullptr || capacity == 0) return nullptr;
  const size_t n = std::strlen(text);
  if (n >= capacity || !IsValidUtf8({text, n})) return nullptr;
  std::memcpy(buffer, text, n + 1);
  return buffer;
}

char *duplicate(const char *text, size_t spare) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  if (!IsValidUtf8({text, n})) return nullptr;
  char *copy = static_cast<char *>(std::malloc(n + 1 + spare));
  if (copy == nullptr) {
    ReportError(1);
    return nullptr;
  }
  std::memcpy(copy, text, n + 1);
  return copy;
}

void reportFileError(int textNumber, const char *fileName) {
  const int saved = errno;
  PrintText(PromptText(textNumber), fileName);
  errno = saved;
  ReportLastOsError();
}

} // namespace

char *AnsiToWideBuf(const char *text, char *buffer, size_t capacity) {
  return copyInto(text, buffer, capacity);
}

char *AnsiToWideDup(const char *text) { return duplicate(text, 0); }

char *WideToAnsiBuf(const char *text, char *buffer, size_t capacity) {
  char *done = copyInto(text, buffer, capacity);
  if (done == nullptr && buffer != nullptr && capacity > 0) buffer[0] = '\0';
  return done;
}

char *WideToAnsiDup(const char *text) { return duplicate(text, 1); }

void ReportReadError(const char *fileName) { reportFileError(1131, fileName); }
void ReportWriteError(const char *fileName) { reportFileError(1130, fileName); }

int IsSbcsOrLeadByte(unsigned char byte) {
  const CodePageInfo &cp = ModuleCodePage();
  if (cp.maxCharSize == 1) return 1;
  return IsLeadByte(cp, byte) ? 1 : 0;
}
