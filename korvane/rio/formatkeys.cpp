// Format keys and extensions, and the ASCII lower-casing applied to them.
#include "korvane/rio/formatkeys.h"

#include <cstring>
#include <string>

// Both lookups end in an exact comparison with these rows after lower-casing the input, so a key
// with a capital letter would never match. Fewer rows than the declared count would leave null
// keys for strcmp to read.
const TranslateFormatKey translateFormatKeys[TRANSLATE_FORMAT_KEY_COUNT] = {
    {"pcl", 14},   {"rnl", 3},     {"g3", 4},     {"g4", 5},      {"vyrg3", 4},
    {"vyrg4", 5},  {"cg4", 6},     {"cal", 6},    {"gp4", 6},     {"mil", 6},
    {"calsg4", 6}, {"rlc", 7},     {"ps", 9},     {"rtl", 8},     {"tif", 10},
    {"tiff", 10},  {"tiffg4", 10}, {"tiffg3", 23}, {"tiffu", 22}, {"jdl", 11},
    {"crf", 12},   {"ccrf", 12},   {"vbf", 16},   {"opt", 15},    {"pcx", 20},
    {"rle", 21},   {"nkk", 21},    {"grphtec", 24}, {"img", 25},  {"tiled", 27},
    {"jd4", 28},   {"hpg", 29},    {"tg4", 31},   {"c4", 32},     {"b4", 33},
};

void LowerCaseAscii(char* text) {
  for (; text && *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

rioFormatId FormatCodeFromKey(char* key) {
  if (!key) return 0;
  LowerCaseAscii(key);
  for (int32_t i = TRANSLATE_FORMAT_KEY_COUNT - 1; i >= 0; --i)
    if (std::strcmp(translateFormatKeys[i].key, key) == 0) return translateFormatKeys[i].format;
  return 0;
}

rioFormatId FormatCodeFromName(const char* name) {
  if (!name || !*name) return 0;
  // Directories are cut off first so that their dots don't count: "a.b/plot" gives 0.
  const char* slash = std::strrchr(name, '/');
  const char* file = slash ? slash + 1 : name;
  const char* dot = std::strrchr(file, '.');
  if (!dot || dot == file) return 0;
  // The key lookup lower-cases in place, so it gets a copy: "scan.TIF" becomes "tif", format 10,
  // while "plot." leaves an empty key that matches no row.
  std::string extension(dot + 1);
  return FormatCodeFromKey(extension.data());
}
