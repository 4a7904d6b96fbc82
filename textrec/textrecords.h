// The records the recognition engine passes between extraction, recognition,
// placement and string assembly: one node per extracted character and one
// result per recognised character, the two lists walked side by side.
#pragma once

#include <cstdint>

struct textPoint {
  double x, y;  // column and row (rows downward), whole numbers
};

// One 8-connected group of black pixels, in the order of discovery.
struct textCharNode {
  textCharNode* next;
  int32_t centreX, centreY;  // set by placement
  int32_t count;
  textPoint* points;  // count pixels
};

// One recognised character, in the order of the character list.
struct textCharResult {
  textCharResult* next;
  int32_t label[8];  // the label's bytes, sign-extended; an empty label has 0 first
  int32_t confidence;   // 0-100
  int32_t orientation;  // degrees
  int32_t size;         // text size of the character, pixels
  int32_t height;       // extent across the baseline, pixels
  double corner[2];     // insertion corner x, y
  double extents[4];    // minimum x, maximum x, minimum y, maximum y
};
