// The back ends of the engine's text codes: text picked out of a window or a
// corridor along a line, recognition and glyph review, and the loading and
// saving of word and touching-character data; with the installation of the
// table through which the engine reaches them.
#pragma once

#include <cstdint>

#include "korvane/geometry.h"
#include "rastapi/rastapi.h"
#include "textrec/assemble.h"
#include "textrec/icrfont.h"

// Picks the text of the window (or of the corridor max pixels wide along the
// line) from the current image into the selection image; long lines, arcs and
// circles stay in the image. min and max are normalised in place. 0 done (also
// for an empty region), 7 failed, 27 out of memory; on failure every pixel of
// the region is back in the current image.
int32_t selectTextInWindow(const G_EXTENTS* window, uint32_t* min, uint32_t* max, rastGC gc,
                           rastImage current, rastImage register1, rastImage register2,
                           rastImage selection);
int32_t selectTextAlongLine(const G_LINE* line, uint32_t* min, uint32_t* max, rastGC gc,
                            rastImage current, rastImage register1, rastImage register2,
                            rastImage selection);

// Extracts, optionally splits, recognises against the open fonts, places and
// assembles the text of the picture (consumed: it ends white) and hands the
// strings of each orientation of the template list, in its order, to the
// callback, which answers 0 when it could not take them. 1 done, 0 failed.
int32_t convertText(rastImage picture, int32_t alignment, double spaceSize,
                    textStringFunc callback, const icrTemplate* orientations,
                    int32_t threshold, int32_t trainingAllowed,
                    int32_t maxSpaces, int32_t minSize, int32_t maxSize, char** ambiguous,
                    int32_t ambiguousCount, void* charCallback, int32_t wordFlag,
                    int32_t forceFit, int32_t verify, void* wordCallback, int32_t touchFlag);

// Reviews the glyphs of every font that learns and holds glyphs. Returns 1.
int32_t trainText(int32_t orientationCount, const int16_t* orientations, int32_t charCount,
                  char** chars, void* charCallback);

// Loads the named dictionaries, each created empty when missing: the one at
// trainIndex as the user dictionary that learns, the others into the word
// store; and the similarity table from the named file (built in when there
// is none). Count 0 drops them all. 0 done, 1 some file could not be opened
// (its error flag set), 2 out of memory.
int32_t textWordInit(int32_t count, char** names, int32_t* errorFlags, int32_t trainIndex,
                     const char* similarityFile);
// The name of the user dictionary that learns (for addUserWord), or null
// when none is loaded.
const char* textUserDictionaryName();
// Writes the user dictionary beside itself and renames it over the old one:
// 0 done or nothing to write, 1 the dictionary could not be written (the old
// file is kept).
int32_t textWordSave(int32_t* wordCount);
// Reads the touching-character weights and reference patterns and turns
// splitting on; a null or empty reference name drops the patterns, turns it
// off and returns 1. 0 done, 1 no reference file or no pattern in it, 2 out
// of memory (then the patterns and the switch stay as they were).
int32_t textTouchInit(const char* costFile, const char* referenceFile);

// Installs the text back ends as the engine's text codes (null-safe to repeat).
void textrecInstallEngineHooks();
