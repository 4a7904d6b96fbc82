// The touching-character grid handed to the splitter, and the splitter's
// switch and entry. Until reference patterns are built the splitter finds no
// positions, so that no blob is cut.
#pragma once

#include <cstdint>

constexpr int32_t TOUCH_GRID_COLUMNS = 200;
constexpr int32_t TOUCH_GRID_ROWS = 70;

struct touchBitmap {
  uint8_t cells[TOUCH_GRID_ROWS][TOUCH_GRID_COLUMNS];  // 1 black
  char label[2];
  int32_t maxColumn, maxRow;  // largest indices set
};

// Split positions (columns relative to the blob's first column) of the grid,
// at most maxPositions of them; their count.
int32_t findSplitPositions(const touchBitmap* grid, int32_t* positions, int32_t maxPositions);

// Whether touching splitting is on.
int32_t touchSplittingEnabled();
