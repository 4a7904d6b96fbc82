// Format keys shared by the programs: the table that turns a key (the
// translator's "-rof") or a file name's extension into a format number, and
// the lower-casing the keys go through first.
#pragma once

#include <cstdint>

#include "korvane/rio/rioformat.h"

struct TranslateFormatKey {
  const char* key;
  rioFormatId format;
};

constexpr int32_t TRANSLATE_FORMAT_KEY_COUNT = 35;
extern const TranslateFormatKey translateFormatKeys[TRANSLATE_FORMAT_KEY_COUNT];

// Turns the letters A-Z of the text into lower case in place.
void LowerCaseAscii(char* text);

// The key's format or 0; the key is lower-cased in place first. The table is
// searched from its last row to its first.
rioFormatId FormatCodeFromKey(char* key);
// The format of the extension after the last '.' of the path's file name, or 0:
// a '.' opening the file name does not count, and a null or empty name gives 0.
// The name itself is left as it is.
rioFormatId FormatCodeFromName(const char* name);
