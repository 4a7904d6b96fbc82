// The text-recognition settings hooks of the configuration (bodies follow).
#include "plugin/shell/textrecsettings.h"

PendingTextSettings &TextSettingsPending() {
  static PendingTextSettings pending;
  return pending;
}
void addAmbiguousChar(const char *) {}
void addIcrFontFile(const char *) {}
void addDictionaryFile(const char *) {}
void unusedTextSetting(const char *const *) {}
