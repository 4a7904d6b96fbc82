// The settings template, the globals beside it and the defaults of a
// raster's state.
#include "plugin/commands/layerstate.h"

#include <cstring>
#include <new>
#include <numbers>

#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/utf8text.h"

// Commands read this record through RastLayerTable.current while no raster is open, so its fields
// must hold usable values even then. SetSettingsDefaults fills a record in one go, and
// SetRastLayerScale later derives its working units from the base units set there.
RastLayerState RasterSettings{};
char HatchLayerName[256] = "VyrHatches";
char LinestyleLayerName[256] = "VyrLinestyles";
int ConvertOptionValue = 18;

namespace {

constexpr int kTextDefaultTarget = 329;
constexpr int kTextDefaultPasteFile = 328;

// Raster format numbers of the default extension list, in the order file
// prompts try them.
constexpr int kDefaultListFormats[] = {6, 10, 5, 4, 3, 7};

} // namespace

// A null text counts as empty. Text as long as the field is already cut, because the NUL needs a
// byte: a 10-byte field holds at most 9 bytes of text. With size 0 nothing is written.
bool CopySetting(char *field, std::size_t size, const char *text) {
  if (size == 0) return false;
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);
  const std::size_t n = length < size ? length : Utf8PrefixLength(text, size - 1);
  // memmove, unlike memcpy, allows text to point into the field itself.
  std::memmove(field, text, n);
  field[n] = '\0';
  return n == length;
}

// Runs from pen 1 at 0.01 to pen 16 at 0.16.
void SetDefaultPens(RastLayerState *record) {
  for (int k = 0; k < kPenCount; ++k) record->penTable[k] = {k + 1, 0.01 * (k + 1)};
}

int SetSettingsDefaults(RastLayerState *record, const KeywordEntry *attachExtensionTable) {
  // The new list is built before anything changes, so a failure leaves the
  // record as it was.
  std::shared_ptr<std::vector<std::string>> list;
  try {
    list = std::make_shared<std::vector<std::string>>();
    for (int format : kDefaultListFormats) {
      const char *name = attachExtensionTable != nullptr ? KeywordName(attachExtensionTable, format) : nullptr;
      // A missing table or an unknown format ends here, with the record still untouched.
      if (name == nullptr) return 0;
      list->push_back(std::string(".") + name);
    }
  } catch (const std::bad_alloc &) {
    return 0;
  }

  RastLayerState &r = *record;
  // Clears every field and releases the old list, so it must come before the assignments below.
  // Fields not named there stay zero.
  r = RastLayerState{};
  r.saveAngle = -std::numbers::pi / 2;
  r.lineWidth = 0.01;
  r.unitsPerInch = 1;
  r.baseUnitsPerInch = 1;
  r.altLineWidth = 0.01;
  r.outputDpi = 200;
  SetDefaultPens(record);
  // From here the list is read-only, since records copied from this one share it.
  r.extensionList = std::move(list);
  r.saveFormat = 10;
  r.color = 1;
  r.highlightColor = 3;
  r.outputFormat = 12;
  r.units = 1;
  r.altWidthFromPens = 1;
  r.lineWidthFromPens = 1;
  r.outputLayout = 1;
  CopySetting(r.outputTarget, PromptText(kTextDefaultTarget));
  CopySetting(r.saveExt, ".tif");
  CopySetting(r.defaultExt, ".tif");
  CopySetting(r.pasteFileName, PromptText(kTextDefaultPasteFile));
  CopySetting(r.backupExt, ".VYR");
  CopySetting(r.auxChoice, "DEFAULT");
  r.auxNumber = 120;
  r.loadLevel = 3;
  r.auxAngle = std::numbers::pi / 2;
  r.textAutoConvertThreshold = 100;
  r.textMinCharSize = 0.04;
  r.textMaxCharSize = 0.4;
  r.textSpaceSize = 1;
  r.textMaxSpaces = 1;
  r.tiffCompression = 2;
  // With 1 here SetRastLayerScale multiplies the base units by its factor; with another value it
  // ignores the factor.
  r.scaleUnitsByFactor = 1;
  r.auxFlag2 = 1;
  r.maxImageArea = 973440000.0;
  r.textVerifyThreshold = 100;
  r.textConvertMethod = 1;
  r.auxFlag3 = 1;
  r.attachDrawingImage = 1;
  return 1;
}

// The strings themselves are freed only when no other record shares them.
void ForgetExtensionList(RastLayerState *record) { record->extensionList.reset(); }

// Always starts from the base, so calls do not build up: with base 1, factor 2 and then 3 gives 3,
// not 6. With no raster open this changes the template. The extents keep their old scale until
// UpdateRastLayerGeometry runs.
double SetRastLayerScale(double factor) {
  RastLayerState *r = RastLayerTable.current;
  r->unitsPerInch = r->scaleUnitsByFactor == 1 ? r->baseUnitsPerInch * factor : r->baseUnitsPerInch;
  return r->unitsPerInch;
}
