// From recognised characters to strings: touching blobs cut at known split
// positions, every character placed in its orientation's frame, and the
// characters of one orientation ordered into lines and reading order and
// joined into strings with spaces from the gaps between them.
#pragma once

#include <cstdint>

#include "textrec/textrecords.h"

// The strings of one orientation as they go to the string callback.
typedef int32_t (*textStringFunc)(int32_t count, char** strings, double* heights,
                                  textPoint* positions, int16_t orientation, int32_t firstGroup);

// Cuts every blob whose larger side g has minSize <= g <= maxSize, g > 4,
// width < 200 and height < 70 where the splitter finds more than two
// positions; the pieces replace it in left-to-right order. 1, or 0 when memory
// runs out (code 19): the blob being cut stays whole.
int32_t splitTouchingCharacters(textCharNode** chars, int32_t maxSize, int32_t minSize);

// Whether a blob of width w and height h (last minus first pixel) is cut:
// its larger side g has minSize <= g <= maxSize and g > 4, w < 200, h < 70.
bool touchSplitCandidate(int32_t w, int32_t h, int32_t minSize, int32_t maxSize);

// Replaces *link's node by the pieces cut at xmin + positions[1 .. n-1]: a
// position is the first column of the next piece, so piece k runs from
// xmin + positions[k-1] to the column before xmin + positions[k]; pixels
// from the last position on are dropped, empty pieces left out. 1, or 0 when
// memory runs out (code 19) with the node left whole.
int32_t splitCharacterAt(textCharNode** link, int32_t xmin, const int32_t* positions,
                         int32_t n);

// Centre, box in the orientation's frame and insertion corner of every pair.
void placeCharacters(textCharNode* chars, textCharResult* results);

// The strings of orientation o, reordering both lists into reading order. The
// arrays are new (count entries each; positions are the insertion points of
// the strings' first characters) and freed with freeStringArrays. In word mode
// the words are verified against the dictionaries first (wordCallback a
// textWordVerifyFunc). 1, or 0 with nothing left allocated when memory runs
// out (code 19) or the user cancelled a word.
int32_t assembleStrings(textCharNode** chars, textCharResult** results, char*** strings,
                        int32_t* count, double** heights, textPoint** positions,
                        int32_t alignment, double spaceSize, int16_t orientation,
                        int32_t maxSpaces, int32_t wordFlag, int32_t forceFit, int32_t verify,
                        void* wordCallback);
