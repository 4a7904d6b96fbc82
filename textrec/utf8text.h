// Counting and cutting UTF-8 text by characters, and releasing arrays of
// strings allocated with calloc, as the settings record holds them.
#pragma once

#include <cstddef>
#include <cstdint>

// Characters (code points) of a UTF-8 string.
size_t utf8Length(const char* s);
// Bytes of the longest prefix of at most maxChars whole characters.
size_t utf8Prefix(const char* s, size_t maxChars);
// A calloc'd copy of at most maxChars characters, or null without memory.
char* utf8CopyPrefix(const char* s, size_t maxChars);
// Frees count strings and the array (both may be null).
void freeStringArray(char** array, int32_t count);
