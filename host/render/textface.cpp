// Text styles to typefaces: a TrueType font file named by the style is looked
// up among fontconfig's fonts by its file name.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "host/db/database.h"
#include "host/db/symtab.h"
#include "host/render/textrender.h"

namespace host {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// The file's name without folders (either separator).
std::string_view baseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isTrueTypeFile(std::string_view name) {
  const std::string n = lower(name);
  for (const char *ext : {".ttf", ".ttc", ".otf"})
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ext) == 0) return true;
  return false;
}

// The family of an installed font whose file has this name, or empty.
std::string familyOfFile(std::string_view name) {
  const std::string wanted = lower(name);
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
  FcFontSet *fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  std::string family;
  for (int i = 0; fonts && i < fonts->nfont && family.empty(); ++i) {
    FcChar8 *file = nullptr, *fam = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (lower(baseName(reinterpret_cast<const char *>(file))) != wanted) continue;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch)
      family = reinterpret_cast<const char *>(fam);
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return family;
}

} // namespace

TextFace textStyleFace(Database &db, const std::string &style) {
  ObjectId id;
  if (db.getRecord(TableKind::Style, style, &id) != Es::Ok) return {};
  auto record = db.open<TextStyleRecord>(id, OpenMode::ForRead);
  if (!record) return {};
  const std::string_view file = baseName(record->fontFile);
  if (!isTrueTypeFile(file)) return {};
  TextFace face;
  face.trueType = true;
  face.family = familyOfFile(file);
  if (face.family.empty()) face.family = std::string(file.substr(0, file.size() - 4));
  return face;
}

} // namespace host
