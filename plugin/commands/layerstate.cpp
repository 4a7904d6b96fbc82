// The settings template and the defaults of a raster's state.
#include "plugin/commands/layerstate.h"

#include <cstring>

#include "plugin/commands/openrasters.h"

RastLayerState RasterSettings{};
char HatchLayerName[256] = "VyrHatches";
char LinestyleLayerName[256] = "VyrLinestyles";
int ConvertOptionValue = 18;
int EraseBurntEntities = 1;

bool CopySetting(char *field, std::size_t size, const char *text) {
  if (size == 0) return false;
  if (text == nullptr) text = "";
  std::size_t n = std::strlen(text);
  const bool fits = n < size;
  if (!fits) {
    n = size - 1;
    // Do not leave half a character: back up over continuation bytes.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text, n);
  field[n] = '\0';
  return fits;
}

int SetSettingsDefaults(RastLayerState *record, const KeywordEntry *) {
  (void)record;
  return 1;
}

void ForgetExtensionList(RastLayerState *record) { record->extensionList.reset(); }

double SetRastLayerScale(double factor) {
  RastLayerState *r = RastLayerTable.current;
  r->unitsPerInch = r->scaleUnitsByFactor == 1 ? r->baseUnitsPerInch * factor : r->baseUnitsPerInch;
  return r->unitsPerInch;
}
