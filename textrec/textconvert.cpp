// Recognition of a selection and review of trained glyphs: the characters of
// the picture are extracted, cut where they touch, recognised, placed and
// joined into strings once per searched orientation, each orientation's
// strings going to the caller's callback.
#include "korvane/rasterror.h"
#include "textrec/extract.h"
#include "textrec/recognize.h"
#include "textrec/textengine.h"
#include "textrec/touching.h"

namespace {

// The lists of one conversion, freed whatever way it ends.
struct Conversion {
  textCharNode* chars = nullptr;
  textCharResult* results = nullptr;
  ~Conversion() { freeCharsAndResults(chars, results); }
};

struct Strings {
  int32_t count = 0;
  char** texts = nullptr;
  double* heights = nullptr;
  textPoint* positions = nullptr;
  ~Strings() { freeStringArrays(&count, &heights, &positions, &texts); }
};

}  // namespace

int32_t convertText(rastImage picture, int32_t alignment, double spaceSize,
                    textStringFunc callback, const icrTemplate* orientations, int32_t threshold,
                    int32_t trainingAllowed, int32_t maxSpaces, int32_t minSize, int32_t maxSize,
                    char** ambiguous, int32_t ambiguousCount, void* charCallback,
                    int32_t wordFlag, int32_t forceFit, int32_t verify, void* wordCallback,
                    int32_t touchFlag) {
  textSetLearnFlag(trainingAllowed);
  rastGCRecord gc{};
  if (!rastSetGCColor(&gc, 1)) return 0;
  Conversion c;
  c.chars = extractCharacters(picture, &gc);
  if (!c.chars) return 0;
  if (touchFlag && touchSplittingEnabled() &&
      !splitTouchingCharacters(&c.chars, maxSize, minSize))
    return 0;
  c.results = recognizeCharacters(c.chars, icrFontList(), icrTemplateList(), threshold, minSize,
                                  maxSize, ambiguous, ambiguousCount,
                                  reinterpret_cast<textVerifyFunc>(charCallback), wordFlag);
  if (!c.results) return 0;
  placeCharacters(c.chars, c.results);
  int32_t first = 1;
  for (const icrTemplate* t = orientations; t; t = t->next, first = 0) {
    Strings s;
    if (!assembleStrings(&c.chars, &c.results, &s.texts, &s.count, &s.heights, &s.positions,
                         alignment, spaceSize, t->angle, maxSpaces, wordFlag, forceFit, verify,
                         wordCallback))
      return 0;
    // A callback that could not take the strings fails the conversion, so
    // that the recognised raster is not erased.
    if (!callback || !callback(s.count, s.texts, s.heights, s.positions, t->angle, first)) return 0;
  }
  return 1;
}

int32_t trainText(int32_t orientationCount, const int16_t* orientations, int32_t charCount,
                  char** chars, void* charCallback) {
  for (icrFont* font = icrFontList(); font; font = font->next)
    if (font->trainOn && font->glyphs)
      reviewFontGlyphs(font, orientationCount, orientations, charCount, chars,
                       reinterpret_cast<textVerifyFunc>(charCallback));
  return 1;
}
