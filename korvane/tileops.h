// Kernels over the 32 row words of stored tiles: boolean combinations,
// inversion, rectangle set and clear, in-tile and neighbour-carrying shifts,
// and the all-white and all-black tests. They know nothing of directories,
// markers or the journal; callers decide which tiles they may alter.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Destination and source may be the same tile.
void OrTile(TPictureTile* destination, const TPictureTile* source);
void AndTile(TPictureTile* destination, const TPictureTile* source);
void XorTile(TPictureTile* destination, const TPictureTile* source);
// The destination (which may be either source) becomes a AND b in one pass.
void AndTilesInto(const TPictureTile* a, const TPictureTile* b, TPictureTile* destination);
// Clears in the destination every pixel set in the source.
void AndNotTile(TPictureTile* destination, const TPictureTile* source);
void InvertTile(TPictureTile* tile);

int32_t TileIsWhite(const TPictureTile* tile);
int32_t TileIsBlack(const TPictureTile* tile);

// Pixels c to c + w - 1 of rows r to r + k - 1; c + w <= 32, r + k <= 32.
// Both take the same arguments in the same order, so a caller can choose once.
void SetTileSpan(TPictureTile* tile, int32_t c, int32_t w, int32_t r, int32_t k);
void ClearTileSpan(TPictureTile* tile, int32_t c, int32_t w, int32_t r, int32_t k);

// Horizontal moves take n from 1 to 31, vertical moves 0 to 32.
void ShiftTileLeft(TPictureTile* tile, int32_t n);
void ShiftTileRight(TPictureTile* tile, int32_t n);
void ShiftTileUp(TPictureTile* tile, int32_t n);
void ShiftTileDown(TPictureTile* tile, int32_t n);
// The pixels that leave the tile are ORed into the neighbour's same rows.
void ShiftTileLeftInto(TPictureTile* tile, TPictureTile* left, int32_t n);
void ShiftTileRightInto(TPictureTile* tile, TPictureTile* right, int32_t n);
// The rows that leave the tile replace the neighbour's facing rows.
void ShiftTileUpInto(TPictureTile* tile, TPictureTile* above, int32_t n);
void ShiftTileDownInto(TPictureTile* tile, TPictureTile* below, int32_t n);
