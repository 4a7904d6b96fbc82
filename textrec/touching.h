// Touching-character splitting: a group of touching characters, handed in as
// a bitmap, is described column by column by six features and matched by
// level building against reference patterns read from a reference file; it is
// cut where one matched reference ends and the next begins. The match weights
// come from a cost file. Module state of the engine; nothing allocates during
// a match.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t TOUCH_GRID_COLUMNS = 200;
constexpr int32_t TOUCH_GRID_ROWS = 70;
constexpr int32_t TOUCH_ID_BYTES = 16;
constexpr int32_t TOUCH_MAX_FEATURES = 100;  // feature columns of a pattern
constexpr int32_t TOUCH_MAX_REFERENCES = 50;
constexpr int32_t TOUCH_MAX_POSITIONS = 98;  // room findSplitPositions needs

// A bitmap handed in or read from the reference file.
struct touchBitmap {
  uint8_t cells[TOUCH_GRID_COLUMNS][TOUCH_GRID_ROWS];  // [column][row, downward], 1 ink
  char id[TOUCH_ID_BYTES];                             // NUL-terminated
  int32_t cols, rows;                                  // columns and rows read
};

struct touchFeatureColumn {
  double min, max;  // lower and upper ink edge, 0 bottom to 1 top
  double rho;       // density of ink between the edges
  double ls, us;    // slope of the lower and upper edge, 0 to 1
  double md;        // distance of the nearest ink from the middle, over the height
};

// The feature description of a reference or of a bitmap being split.
struct touchRefPattern {
  int32_t count;    // feature columns
  double stepsize;  // bitmap columns per feature column
  char cls[TOUCH_ID_BYTES];
  touchFeatureColumn columns[TOUCH_MAX_FEATURES];
};

// The match weights: the penalty of starting a new reference and the weight
// of stretching one over several columns.
struct touchWeights {
  double newRefPenalty;
  double stretchWeight;
};
touchWeights touchMatchWeights();

// Reads the two weights: 0, or 1 with both kept when there is no name, no
// file, or a line that does not hold a number.
int32_t readTouchCosts(const char* path);

// Replaces the reference patterns by those of the file: 0, 1 no file or no
// pattern in it (the old ones kept), 2 out of memory (the old ones kept).
// Patterns without ink are left out, and at most TOUCH_MAX_REFERENCES kept.
int32_t readRefPatterns(const char* path);
void freeRefPatterns();
int32_t touchReferenceCount();
const touchRefPattern* touchReference(int32_t index);

// Reads the next pattern of a reference file into the bitmap: 1, or 0 when
// there is none. A pattern without ink has cols and rows 0.
int32_t parseRefPattern(FILE* file, touchBitmap* bitmap);

// The features of a bitmap into out: 1, or 0 for a bitmap without ink.
int32_t patternFeatures(const touchBitmap* bitmap, touchRefPattern* out);

// The level-building match of a bitmap's features against the references,
// kept in the module's match tables; at least one reference must be loaded.
void matchTouchPatterns(const touchRefPattern* features);
// The cut positions of the last match into positions (TOUCH_MAX_POSITIONS);
// their count.
int32_t readSplitPositions(const touchRefPattern* features, int32_t* positions);

// The cut positions of a bitmap from left to right: 0, the end of each piece,
// the last being the right end; *n their count. positions holds at least
// TOUCH_MAX_POSITIONS. 1, or 0 with *n = 0 for a bitmap without ink or when
// no reference is loaded.
int32_t findSplitPositions(const touchBitmap* bitmap, int32_t* n, int32_t* positions);

// Whether touching splitting is on.
int32_t touchSplittingEnabled();
