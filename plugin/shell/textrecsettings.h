// What the configuration hands to the text-recognition settings. Until the
// text-recognition settings exist these keep what they are given, in order,
// for them to take over.
#pragma once

#include <string>
#include <vector>

// One ambiguous-character entry (at most 8 characters, at most 20 entries);
// message 1 when refused.
void addAmbiguousChar(const char *text);
// A readable recognition font file, marked to be opened; message 1 when it
// cannot be read.
void addIcrFontFile(const char *path);
// A dictionary file name, appended.
void addDictionaryFile(const char *path);
// The words of a key the recognition ignores; null-ended list.
void unusedTextSetting(const char *const *words);

struct PendingTextSettings {
  std::vector<std::string> ambiguousChars;
  std::vector<std::string> fontFiles;
  std::vector<std::string> dictionaryFiles;
};
// What the hooks above were given so far.
PendingTextSettings &TextSettingsPending();
