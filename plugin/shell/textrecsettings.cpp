// The text-recognition settings hooks of the configuration, in their
// smallest form: they check what they are given and keep it in order.
#include "plugin/shell/textrecsettings.h"

#include <cstring>

#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/readablefile.h"

namespace {

// Filters configuration values and appends the accepted ones to lists in a single static record,
// which TextSettingsPending hands out by reference. The hooks return nothing, so a refused
// ambiguous-character entry or font file shows only as a message; a null dictionary name is
// dropped silently.
constexpr int kTextRefused = 1;
constexpr std::size_t kAmbiguousMaxChars = 8;
constexpr std::size_t kAmbiguousMaxEntries = 20;

std::size_t characters(const char *text) {
  std::size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes, so C3 A9 is one character.
  for (const char *p = text; *p != '\0'; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++n;
  return n;
}

} // namespace

PendingTextSettings &TextSettingsPending() {
  static PendingTextSettings pending;
  return pending;
}

void addAmbiguousChar(const char *text) {
  auto &list = TextSettingsPending().ambiguousChars;
  // The null test must come first because the later tests read the text.
  if (text == nullptr || *text == '\0' || characters(text) > kAmbiguousMaxChars ||
      list.size() >= kAmbiguousMaxEntries) {
    ShowMessage(PromptText(kTextRefused));
    return;
  }
  list.emplace_back(text);
}

void addIcrFontFile(const char *path) {
  if (!IsReadableFile(path)) {
    ShowMessage(PromptText(kTextRefused));
    return;
  }
  TextSettingsPending().fontFiles.emplace_back(path);
}

void addDictionaryFile(const char *path) {
  if (path != nullptr) TextSettingsPending().dictionaryFiles.emplace_back(path);
}

void unusedTextSetting(const char *const *) {}
