// Character recognition: each extracted character is normalised into a grey
// glyph and correlated with every reference glyph of the open fonts in every
// orientation; doubtful characters are put to the user, confirmed ones learned.
// Failures report through rastReportError and leave rastLastError set.
#pragma once

#include <cstdint>

#include "textrec/icrfont.h"
#include "textrec/textpanel.h"
#include "textrec/textrecords.h"

// The character verify callback: mode 1 asks whether to train, 3 does not.
// Returns 0 cancel, below 0 ignore, above 0 accept (label, size, orientation
// and the train answer may have changed).
typedef int (*textVerifyFunc)(int mode, char* label, int labelLength, double* size,
                              double* orientation, int confidence, ocrDrawFunc image,
                              ocrDrawFunc frame, int* train);

// The learn flag: set from the conversion's training-allowed flag.
void textSetLearnFlag(int on);
int textLearnFlag();

// Integer bounding box of a character's pixels.
struct textCharBox {
  int xmin, xmax, ymin, ymax;
};
textCharBox charBoundingBox(const textCharNode* ch);

// Results of normalizeGlyph.
enum : int { GLYPH_MADE = 1, GLYPH_REJECTED = 0, GLYPH_NO_MEMORY = -1 };
// Character -> character glyph (label "?"), unless its size lies outside
// [minCharSize, maxCharSize]. *glyph is a new glyph when GLYPH_MADE.
int normalizeGlyph(const textCharNode* ch, int minCharSize, int maxCharSize, icrGlyph** glyph);
// Spreads grey around the ink cells (radius 5) and sets sumsqrs.
void blurGlyph(icrGlyph* glyph);

struct textMatch {
  char label[ICR_LABEL];  // empty when nothing matched
  int confidence;
  int orientation;
  int size;
  icrGlyph* reference;
};
// Best reference of the open fonts for the character glyph u: 1, or 0 when
// memory runs out.
int matchGlyph(const icrGlyph* u, icrFont* fonts, const icrTemplate* templates, textMatch* best);

// Makes the character glyph a reference of the font that learns. Returns 1
// when it was taken; 0 when no font learns (the glyph is then freed).
int learnGlyph(icrFont* fonts, icrGlyph* glyph, const char* label, int size, int orientation);

double safeSqrt(double v);
int orientationInList(int16_t value, const int16_t* list, int n);

// The result list, or null on failure or cancel.
textCharResult* recognizeCharacters(textCharNode* chars, icrFont* fonts,
                                    const icrTemplate* templates, int recogthresh,
                                    int minCharSize, int maxCharSize, char** ambiguous,
                                    int numAmbiguous, textVerifyFunc verify, int wordflag);

// Shows each glyph of the font that passes the filters to the user, who may
// rename, resize, reorient or delete it. 1 reviewed to the end, 0 cancelled.
int reviewFontGlyphs(icrFont* font, int numOrients, const int16_t* SearchOrientations,
                     int numChars, char** SearchChars, textVerifyFunc verify);
