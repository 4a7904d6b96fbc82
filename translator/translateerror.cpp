// The translator's wording of file-layer statuses, and its message box.
#include <cstring>

#include "platform/messagebox.h"
#include "translator/translate.h"

namespace {

struct StatusText {
  rioStatus status;
  const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {0, "successful operation"},
    {-1, "EOP in input data"},
    {-2, "unknown raster format type"},
    {-3, "out of memory"},
    {-4, "internal error 1"},
    {-5, "internal error 2"},
    {-7, "internal error 3"},
    {-8, "unable to complete writing file"},
    {-9, "internal error 4"},
    {-10, "unexpected input Stream EOF"},
    {-11, "bad header data"},
    {-12, "undecipherable or illegal raster data"},
    {-13, "raster format extension not supported"},
    {-14, "too many or too few columns"},
    {-15, "too many or too few rows"},
    {-16, "read or write function not implemented"},
    {-18, "internal error 6"},
};

}  // namespace

const char* TranslateErrorText(rioStatus status) {
  if (status > 0) return std::strerror(status);
  for (const StatusText& s : kStatusTexts)
    if (s.status == status) return s.text;
  return "internal error 8";
}

void ShowTranslateError(const char* text) {
  ShowMessageBox(text, "Imgconvert Error", MB_OK | MB_ICONWARNING);
}
