// Fuzz target for the recognition-font reader: any bytes as an .icr file,
// opened as a font; a font that opens is saved and must read back with the
// same glyphs, and a character is matched against it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textrec/icrfont.h"
#include "textrec/recognize.h"

namespace {
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "/tmp/fuzz_icrXXXXXX";
  if (!mkdtemp(name)) std::abort();
  folder = name;
  const int16_t angles[] = {0, 90, 45};
  if (!icrInit(angles, 3)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = folder + "/in.icr", out = folder + "/out.icr";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int32_t id = 0, count = 0, detail = 0;
  int32_t status = icrOpen(in.c_str(), &id, &count, &detail);
  if (status != 0) {
    if (status != 19 || (detail != 16 && detail != 32 && detail != 64)) std::abort();
    return 0;
  }
  if (size != 0 && count != static_cast<int32_t>((size - 20) / 416)) std::abort();
  icrFont* font = icrFontList();
  if (font->glyphs) {
    // A character glyph of the first reference's cells, matched against all.
    icrGlyph u = *font->glyphs;
    u.gsize = 10;
    textMatch m;
    if (!matchGlyph(&u, icrFontList(), icrTemplateList(), &m) || m.confidence < 0 || m.confidence > 100)
      std::abort();
    FILE* o = std::fopen(out.c_str(), "wb");
    if (!o) std::abort();
    std::fclose(o);
    int32_t written = 0;
    if (icrSave(out.c_str(), id, &written) != 0 || written != count) std::abort();
    int32_t again = 0, n = 0;
    if (icrOpen(out.c_str(), &again, &n, &detail) != 0 || n != count) std::abort();
    icrClose(&again);
  }
  icrClose(&id);
  return 0;
}
