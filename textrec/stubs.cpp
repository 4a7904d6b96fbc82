// Placeholder bodies of the recognition fonts, recogniser and settings until
// their work lands; each fails cleanly.
#include "textrec/icrfont.h"
#include "textrec/recognize.h"
#include "textrec/textsettings.h"

// Each body ignores its arguments, touches no state and gives a fixed answer, so the order of
// calls makes no difference. Nothing is written through pointer arguments, so a caller must set
// its own output variables beforehand and not rely on them afterwards.
int icrInit(const int16_t*, int) { return 0; }
int32_t icrOpen(const char*, int32_t*, int32_t*, int32_t*) { return ICR_ST_FILE; }
int icrTrain(int32_t, int32_t) { return 1; }
int32_t icrSave(const char*, int32_t, int32_t*) { return ICR_ST_FILE; }
int icrClose(int32_t*) { return 0; }
// The icrFont passed in stays as the caller left it.
int32_t readIcrFile(const char*, icrFont*, int32_t*) { return ICR_READ_CANNOT_OPEN; }
int32_t writeIcrFile(const char*, int32_t*, const icrGlyph*) { return ICR_ST_FILE; }
// Null reads as an empty list: a loop over the fonts, such as a search for one that learns, ends
// at once.
icrFont* icrFontList() { return nullptr; }
icrTemplate* icrTemplateList() { return nullptr; }
int icrOrientationCount() { return 0; }
// The same number on each call, so it can't tell two fonts apart.
int32_t nextFontId() { return 1; }
void pushGlyph(icrFont*, icrGlyph*) {}
void icrComputeSumSquares(icrGlyph*) {}
void icrFreeGlyph(icrGlyph*) {}
const int (*icrWeightTable())[6] { return nullptr; }
const int (*icrProductTable())[256] { return nullptr; }
void icrShutdown() {}

// There is no panel object behind this, so the result must be tested before a field is reached
// through it.
textPanelState* textPanel() { return nullptr; }
textPainters* textPainterTable() { return nullptr; }
void textSetLearnFlag(int) {}
int textLearnFlag() { return 0; }
// All four bounds are zero, whatever points the character has.
textCharBox charBoundingBox(const textCharNode*) { return {}; }
// Rejected means that no glyph was made, so the output pointer is not set and there is nothing to
// free.
int normalizeGlyph(const textCharNode*, int, int, icrGlyph**) { return GLYPH_REJECTED; }
void blurGlyph(icrGlyph*) {}
textMatch matchGlyph(const icrGlyph*, icrFont*, const icrTemplate*) { return {}; }
int learnGlyph(icrFont*, icrGlyph*, const char*, int, int) { return 0; }
double safeSqrt(double) { return 0; }
int orientationInList(int16_t, const int16_t*, int) { return 0; }
// Null is the answer for failure or cancel, so callers get no list to walk or release.
textCharResult* recognizeCharacters(textCharNode*, icrFont*, const icrTemplate*, int, int, int,
                                    char**, int, textVerifyFunc, int) {
  return nullptr;
}
// Zero reads as a cancelled review, and the callback is not called.
int reviewFontGlyphs(icrFont*, int, const int16_t*, int, char**, textVerifyFunc) { return 0; }

void textDefaultLayerSettings(TextLayerSettings*) {}
TextRecognitionLists* textLists() { return nullptr; }
void textFreeLists() {}
int editTextSettings(TextLayerSettings*, TextRecognitionLists*, textConfigSheetFunc, promptTextFunc,
                     int32_t*) {
  return 0;
}
int addAmbiguousChar(const char*) { return 1; }
int addIcrFontFile(const char*) { return 1; }
int addDictionaryFile(const char*) { return 1; }
void unusedTextSetting(char**) {}
char** buildNarrowAmbiguous(const TextRecognitionLists*) { return nullptr; }
void freeNarrowAmbiguous(char**) {}
IcrFontNode* appendFontNode(IcrFontNode**, const char*, int16_t) { return nullptr; }
IcrFontNode* findFontNode(IcrFontNode*, const char*) { return nullptr; }
int addFontFileToList(IcrFontNode**, const char*) { return 1; }
int addOrientationNode(OrientationNode**, int16_t) { return 0; }
// Neither the array pointer nor the count is set, so both must be left unread after this result.
int32_t buildOrientationArray(const OrientationNode*, int16_t**, int32_t*) { return 27; }
void freeFontList(IcrFontNode**) {}
void freeOrientationList(OrientationNode**) {}
int createFileIfMissing(const char*) { return 0; }
void pruneFontList(IcrFontNode**, void (*)(const IcrFontNode*)) {}
int askSaveTrainingData(IcrFontNode*, char*, int (*)(const char*)) { return 0; }
