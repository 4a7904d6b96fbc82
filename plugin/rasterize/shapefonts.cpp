// The shape-font cache of the module: fonts found on the support path,
// loaded once and kept while they stay among the six last handed out, and
// glyphs looked up by number with the text codes' special signs and the
// question-mark fallback.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/app/facade.h"
#include "host/core/result.h"
#include "plugin/rasterize/glyphs.h"
#include "plugin/rasterize/shapefont.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/paths.h"

namespace {

constexpr int kCacheSlots = 6;
// The numbers from 454 on match the status values of the reader, so a status can be passed to
// report unchanged.
constexpr int kNotFound = 449, kCannotOpen = 450, kNoInfo = 453, kNoMemory = 454, kNoGlyph = 455;
constexpr int kQuestionMark = 63;

ShapeFont *FontCache[kCacheSlots] = {};
// Grows by one with each font handed out, so the smallest stamp in the cache marks the font unused
// for longest.
uint32_t FontStamp = 0;
// Glyph numbers of the degree, plus-minus and diameter signs in version 1.0
// fonts.
int SpecialCodes[3] = {176, 177, 8709};

void report(int message, const char *text) {
  PrintText("\n");
  // The catalogue text serves as the format and text as its argument, so the message chosen must
  // expect one string.
  PrintText(PromptText(message), text);
}

// The support-path file of name into path; false when there is none. The
// buffer holds any path the system can open, longer than the fixed fields
// of font records elsewhere.
bool findOnSupportPath(const std::string &name, std::string *path) {
  std::string found(PATH_MAX + 1, '\0');
  if (FindFileWide(name.c_str(), found.data(), found.size()) != host::RTNORM) return false;
  // Cut back to the text found; without this the string would keep its full size with zeros behind
  // the path.
  found.resize(std::strlen(found.c_str()));
  *path = found;
  return true;
}

// 1 when the Type 1 file of the font's file name is on the support path.
int16_t hasOutlineCompanion(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() < 3) return 0;
  // The last three characters are replaced, so /fonts/romans.shx is looked for as romans.pfb on
  // the support path, not in the font's own folder. The length test above keeps the position from
  // wrapping.
  name.replace(name.size() - 3, 3, "pfb");
  std::string found;
  return findOnSupportPath(name, &found) ? 1 : 0;
}

void cacheFont(ShapeFont *font) {
  int slot = -1;
  for (int i = 0; i < kCacheSlots && slot < 0; ++i)
    if (FontCache[i] == nullptr) slot = i;
  // No free slot means all six pointers are set, so the stamps can be read without a null test.
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < kCacheSlots; ++i)
      if (FontCache[i]->stamp < FontCache[slot]->stamp) slot = i;
    // The evicted font is destroyed, and a pointer to it kept from an earlier OpenShapeFont
    // becomes invalid. The font handed out last has the highest stamp and therefore survives the
    // next load.
    FreeShapeFont(FontCache[slot]);
  }
  FontCache[slot] = font;
}

// Turns the three consecutive sign codes into the font's own numbers. The last of them, which = 2,
// becomes 258 in a version 1.1 font and 8709 in a Unicode font, whose version stays 0. Other
// numbers pass through.
int remapSpecial(const ShapeFont *font, int number) {
  if (number < kGlyphDegree || number > kGlyphDiameter) return number;
  const int which = number - kGlyphDegree;
  if (font->version == 10) return SpecialCodes[which];
  if (font->version == 11) return 256 + which;
  static const int kUnicode[3] = {176, 177, 8709};
  return kUnicode[which];
}

// above, below and modes from glyph 0.
void readFontInformation(ShapeFont *font) {
  // Set before the lookup, so a font without readable information is reported once and not again
  // at each opening.
  font->infoRead = true;
  int length = 0;
  const unsigned char *info = FindGlyph(font, 0, nullptr, &length);
  if (info == nullptr) {
    report(kNoInfo, font->path.c_str());
    return;
  }
  // A short information block leaves the remaining fields at 0.
  if (length > 0) font->above = info[0];
  if (length > 1) font->below = info[1];
  if (length > 2) font->modes = info[2];
  if (font->kind == kShapeFontBig && font->below == 0) font->below = font->above;
  // For a big font the bytes lie in a lent buffer, so it goes back only after they have been
  // copied.
  ReleaseGlyphBuffer(font);
}

ShapeFont *openFont(int infoOnly, const char *name, int *above, int *below, int *modes) {
  LoadSpecialCodes();
  const std::string asked = name != nullptr ? name : "";
  ShapeFont *font = nullptr;
  for (ShapeFont *cached : FontCache)
    if (cached != nullptr && cached->name == asked) font = cached;
  if (font != nullptr) {
    // TextFont closes the stream after each string but leaves the font cached, so a big font needs
    // its file again here. The index from the first load is reused.
    if (font->kind == kShapeFontBig && font->file == nullptr) {
      font->file = std::fopen(font->path.c_str(), "rb");
      if (font->file == nullptr) {
        report(kCannotOpen, font->path.c_str());
        return nullptr;
      }
    }
    // A font first read for its shapes alone gets its extents when text
    // needs them.
    if (!infoOnly && !font->infoRead) readFontInformation(font);
  } else {
    std::string path;
    if (!FindFontFile(asked.c_str(), &path)) return nullptr;
    font = LoadFontFile(infoOnly, path.c_str());
    if (font == nullptr) return nullptr;
    // A font whose name or companion could not be taken is not left cached
    // half made.
    try {
      font->name = asked.find('.') == std::string::npos ? asked + ".shx" : asked;
      font->outline = hasOutlineCompanion(font->path);
    } catch (const std::bad_alloc &) {
      // LoadFontFile has already cached the font, so its slot must be cleared along with it. The
      // rethrown exception is reported by OpenShapeFont.
      FreeShapeFont(font);
      throw;
    }
  }
  // Reached for cached and newly loaded fonts alike, which keeps the eviction order by last use.
  font->stamp = FontStamp++;
  if (above) *above = font->above;
  if (below) *below = font->below;
  if (modes) *modes = font->modes;
  return font;
}

} // namespace

void LoadSpecialCodes() {
  // Messages 569, 570 and 571 hold the numbers as text; one that does not start with a number
  // gives 0.
  for (int i = 0; i < 3; ++i) SpecialCodes[i] = std::atoi(PromptText(569 + i));
}

// Tries the name itself, then FONTALT as it stands, then simplex.shx, so romans is first sought as
// romans.shx. A dot anywhere in the name, even in a folder part, keeps the suffix off.
int FindFontFile(const char *name, std::string *path) try {
  std::string wanted = name != nullptr ? name : "";
  if (wanted.find('.') == std::string::npos) wanted += ".shx";
  if (findOnSupportPath(wanted, path)) return 1;
  char *alternative = nullptr;
  if (GetSysvarString("FONTALT", &alternative) == host::RTNORM && alternative != nullptr) {
    std::string other;
    // The variable's text must be freed by hand, so a failed copy frees it before passing the
    // exception on.
    try {
      other = alternative;
    } catch (const std::bad_alloc &) {
      std::free(alternative);
      throw;
    }
    std::free(alternative);
    if (!other.empty() && findOnSupportPath(other, path)) return 1;
  }
  if (findOnSupportPath("simplex.shx", path)) return 1;
  report(kNotFound, wanted.c_str());
  return 0;
} catch (const std::bad_alloc &) {
  report(kNoMemory, name != nullptr ? name : "");
  return 0;
}

ShapeFont *LoadFontFile(int infoOnly, const char *path) {
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    report(kCannotOpen, path);
    return nullptr;
  }
  ShapeFont *font = nullptr;
  int versionUnknown = 0;
  const int status = ReadShapeFont(file, &font, &versionUnknown);
  if (status != 0) {
    std::fclose(file);
    report(status, path);
    return nullptr;
  }
  // Shape and Unicode fonts are wholly in memory by now; a big font keeps the stream for reading
  // glyphs later.
  if (font->kind != kShapeFontBig) std::fclose(file);
  try {
    font->path = path;
  } catch (const std::bad_alloc &) {
    // The font is not in the cache yet, so destroying the record is enough; this also closes the
    // stream a big font has taken over.
    DestroyShapeFont(font);
    report(kNoMemory, path);
    return nullptr;
  }
  if (versionUnknown) acdbFail("\nFont file version not recognized.\n");
  cacheFont(font);
  if (!infoOnly) readFontInformation(font);
  return font;
}

ShapeFont *OpenShapeFont(int infoOnly, const char *name, int *above, int *below, int *modes) {
  try {
    return openFont(infoOnly, name, above, below, modes);
  } catch (const std::bad_alloc &) {
    report(kNoMemory, name != nullptr ? name : "");
    return nullptr;
  }
}

const unsigned char *FindGlyph(ShapeFont *font, int number, const char *, int *length) {
  if (font == nullptr) {
    report(kNotFound, "unnamed .shx");
    return nullptr;
  }
  const unsigned char *definition = nullptr;
  int size = 0;
  int status;
  if (font->kind == kShapeFontBig) {
    status = LocateGlyph(font, number, &definition, &size);
    // No message here: the caller is expected to fall back, as drawBig does by drawing from the
    // main font.
    if (status == kNoGlyph) return nullptr;
  } else {
    status = LocateGlyph(font, remapSpecial(font, number), &definition, &size);
    // The fallback covers only a missing number; other failures go on to the report below.
    if (status == kNoGlyph) status = LocateGlyph(font, kQuestionMark, &definition, &size);
    if (status == kNoGlyph) {
      PrintText("\n");
      PrintText(PromptText(kNoGlyph), font->name.empty() ? "Unknown.shx" : font->name.c_str(), kQuestionMark);
      return nullptr;
    }
  }
  if (status != 0) {
    report(status, font->path.c_str());
    return nullptr;
  }
  // The size from LocateGlyph includes the name, so it is reduced along with the pointer before it
  // goes out.
  const unsigned char *codes = SkipGlyphName(definition, &size);
  if (length) *length = size;
  return codes;
}

const unsigned char *FindShapeByName(ShapeFont *font, const char *name, int *length) {
  // Big fonts are left out because their definitions stay in the file and data is empty.
  if (font == nullptr || name == nullptr || font->kind == kShapeFontBig) return nullptr;
  const size_t wanted = std::strlen(name);
  for (const ShapeFontEntry &entry : font->index) {
    const unsigned char *definition = font->data.data() + entry.offset;
    const void *end = std::memchr(definition, 0, static_cast<size_t>(entry.length));
    // The position of the zero must equal the wanted length, so AB does not match ABC; case counts
    // as well.
    if (end == nullptr || static_cast<const unsigned char *>(end) - definition != static_cast<ptrdiff_t>(wanted) ||
        std::memcmp(definition, name, wanted) != 0)
      continue;
    *length = entry.length;
    return SkipGlyphName(definition, length);
  }
  return nullptr;
}

void FreeShapeFontCache() {
  // Works on a copy of each pointer, since FreeShapeFont clears the slot itself; empty slots are
  // skipped there.
  for (ShapeFont *font : FontCache) FreeShapeFont(font);
}

void FreeShapeFont(ShapeFont *font) {
  if (font == nullptr) return;
  // The slot is cleared before the record goes, so the cache never points to a destroyed font. A
  // font that is not cached is simply destroyed.
  for (ShapeFont *&slot : FontCache)
    if (slot == font) slot = nullptr;
  DestroyShapeFont(font);
}
