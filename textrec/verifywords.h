// Word mode: each recognised word of a string is scored against the
// dictionaries and either taken, or put to the user with the recognised or
// the dictionary's word proposed; corrected words that the user lets train
// are learned by the user dictionary. Also the test by which recognition
// knows a label listed as ambiguous.
#pragma once

#include <cstdint>

#include "textrec/textpanel.h"
#include "textrec/textrecords.h"

// One character's box in image pixels: the corners (x0, y0) and (x1, y1) of
// its box in the text's frame, turned back into the image.
struct textWordBox {
  double x0, x1, y0, y1;
};

// The word callback: the recognised word and the dictionary's proposal (for
// information), the word shown, the word chosen (out, length bytes and a
// terminator), the orientation (in and out), the confidence, the panel's two
// painters and the train flag (in: whether to ask; out: whether to learn).
// 1 accepted, -1 ignored, 0 cancelled or failed.
typedef int (*textWordVerifyFunc)(const char* recognised, const char* proposal,
                                  const char* shown, char* chosen, int length,
                                  double* orientation, int confidence, ocrDrawFunc first,
                                  ocrDrawFunc second, int* train);

// Longest word handled, and the room of each word buffer.
constexpr int32_t TEXT_WORD_LENGTH = 80;
// Longest string a pass builds.
constexpr int32_t TEXT_WORD_STRING = 1023;

// Verifies the words of each string (boxes[i] holds one box per character of
// strings[i]; a space's box is not read), replacing the strings. A word
// scoring above verify is taken; otherwise the user is asked, with the
// recognised word proposed below forceFit and the dictionary's word from it
// on. Ignore drops the string's output so far and the word. 1 done; 0 when
// the pass ended early: Cancel, or memory running out (code 19); that string
// and every later one are then empty.
int32_t verifyWords(char** strings, const textWordBox* const* boxes, int32_t count,
                    textWordVerifyFunc callback, const double* heights, int16_t orientation,
                    int32_t verify, int32_t forceFit);

// Asks the user about one word: the panel is centred on the word's boxes with
// a frame two pixels thick around them, and the callback called (without one
// the candidate is taken and nothing trains). finalWord receives the answer
// (length bytes and a terminator). The callback's result; 0 also when the
// frame could not be allocated (code 19).
int32_t verifyOneWord(const char* recognised, const char* dictionary, const char* candidate,
                      char* finalWord, int32_t length, double orientation, int32_t score,
                      textWordVerifyFunc callback, int32_t* train, const textWordBox* boxes,
                      int32_t charCount, double height);

// 1 when the label's first 8 characters equal one of the first count
// entries; the walk stops at a null or empty entry.
int32_t isAmbiguousLabel(const char* label, char** ambiguous, int32_t count);
