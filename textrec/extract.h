// Character extraction: every 8-connected group of ink in a working picture
// becomes one textCharNode, found by seed filling tile by tile; with the
// geometry that measures characters along a text direction and the release of
// what a conversion builds.
#pragma once

#include <cstdint>

#include "rastapi/rastapi.h"
#include "textrec/pixelstack.h"
#include "textrec/textrecords.h"

// The characters of the picture's ink (gc colour 1), erasing each from the
// picture as it is found. Null for an empty picture, for a colour other than
// 0 or 1 (code 5), for a null picture (code 7) and when memory runs out
// (code 19; the characters found before stay erased).
textCharNode* extractCharacters(rastImage picture, rastGC gc);

// One generation of the fill: every pending pixel goes to collected and its
// neighbours of the colour are set to fill and pushed on next, which then
// becomes pending. 1, or 0 for a null picture (code 7) or a stack that could
// not grow (code 19); then the pixels on the stacks are erased but not yet
// part of a character.
int32_t seedFillStep(TPicture* picture, textPixelStack* pending, textPixelStack* next,
                     textPixelStack* collected, TPixelAddress limit, int32_t colour,
                     int32_t fillColour);

// A node of the collected pixels appended at the tail; the stack is emptied.
// 1, or 0: code 18 for an empty stack, 19 when memory runs out (the stack
// then keeps its pixels).
int32_t makeCharNode(textCharNode** head, textCharNode** tail, textPixelStack* collected);

// The point turned about the centre by a, counter-clockwise as seen on the
// screen (rows downward).
void rotatePointAbout(double c, double s, double cx, double cy, double x, double y, double* rx,
                      double* ry);

// The extents of each result: its character's pixels turned by -angle about
// the origin, moved so that no extent is negative. Returns 0.
int32_t rotateCharExtents(const textCharNode* chars, textCharResult* results, double angle);
// The shifts the last rotateCharExtents applied.
void lastExtentShifts(double* shiftX, double* shiftY);

void freeCharsAndResults(textCharNode* chars, textCharResult* results);
// Frees the three arrays and their count strings; count becomes 0. Returns 1.
int32_t freeStringArrays(int32_t* count, double** heights, textPoint** positions,
                         char*** strings);
