// UTF-8 character counts for the settings' length limits.
#include "textrec/utf8text.h"

#include <cstdlib>
#include <cstring>

namespace {
// UTF-8 continuation bytes have the form 10xxxxxx, so 0xC3 0xA9 counts as one character.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

size_t utf8Length(const char* s) {
  size_t n = 0;
  for (; s && *s; ++s)
    if (!continuation(static_cast<unsigned char>(*s))) ++n;
  return n;
}

size_t utf8Prefix(const char* s, size_t maxChars) {
  size_t bytes = 0, chars = 0;
  if (!s) return 0;
  while (s[bytes]) {
    // The count rises on lead bytes only, so the walk stops before the lead byte of character
    // maxChars + 1 and never splits a character.
    if (!continuation(static_cast<unsigned char>(s[bytes])) && chars++ == maxChars) break;
    ++bytes;
  }
  return bytes;
}

char* utf8CopyPrefix(const char* s, size_t maxChars) {
  size_t bytes = utf8Prefix(s, maxChars);
  // The extra zeroed byte ends the copy; a null s gives an empty string.
  auto* copy = static_cast<char*>(std::calloc(bytes + 1, 1));
  if (copy && bytes) std::memcpy(copy, s, bytes);
  return copy;
}

void freeStringArray(char** array, int32_t count) {
  for (int32_t i = 0; array && i < count; ++i) std::free(array[i]);
  std::free(array);
}
