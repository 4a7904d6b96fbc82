// The despeckle entry point and the page model's life: straighten the page,
// analyse it into objects, levels and a grid, let the analysis steps judge
// every object, and erase what they judged to be noise.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"
#include "korvane/tpicture.h"

// Cleans the page as the DespeckleFlags bits select and returns it (null only
// for a null picture). The selection picture, when given, is cleared and
// receives the page as it stood before cleaning (after the deskew). Text
// selection (8) and text only (16) together count as text selection. The
// straightening and cleaning are applied whole or not at all: a failure
// leaves the page as it was, clears the selection picture and sets the
// last-error word (1 when memory ran out); success leaves the word as the
// caller left it. The caller's scratch heap and object memory are set aside
// for the call and come back untouched.
TPicture* Despeckle(TPicture* picture, TPicture* selection, int32_t flags);

// Size class and transposition, then newPage; null without memory or objects.
// grabbed, when given, holds the page's objects grabbed already (a level chain
// of level 0 alone, as a fresh grab leaves it) and is taken over whatever
// the outcome; a page turned for the analysis is grabbed anew.
scPage* createPage(TPicture* picture, int32_t flags, scLevel* grabbed = nullptr);
scPage* newPage(TPicture* picture, int32_t flags, scLevel* grabbed = nullptr);
// Every analysis step and the removal; 1, or 0 when a step failed (nothing
// erased) or an erasure could not be written.
int analyzePage(scPage* page, TPicture* picture, int32_t pageNumber);
// Releases the page model and the analysis heap and turns a transposed
// picture back; a null page releases only the heap.
void freePage(scPage* page);
// The removal of the two text modes: row members are the text.
void selectTextObjects(scPage* page);

// Zeroed memory from the analysis heap, which lives from createPage to
// freePage (page record, regions, columns); null without memory.
void* scPageAlloc(uint64_t count, uint64_t size);
// Whether the page is cleaned by the object pass or keeps its active area.
bool scObjectPass();
bool scKeepInside();
