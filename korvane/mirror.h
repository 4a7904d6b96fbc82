// In-place mirrors, transposition and quarter turns of tiled pictures. They
// rearrange directory words and transform stored tiles through one spare tile,
// so no tile is allocated or freed; only the transpose needs a scratch copy of
// the directory. All refuse with code 3 while the picture is journaling.
//
// A top-bottom mirror grows the picture to whole tile rows and a left-right
// mirror to whole tile columns: the tile margin moves with the content.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

typedef int32_t (*TPictureDirectoryOp)(TPicture* picture);
// Writes the transformed source tile into the target (whose old words are overwritten).
typedef void (*TPictureTileOp)(const TPictureTile* source, TPictureTile* target);

int32_t MirrorTPicture(TPicture* picture, TPictureDirectoryOp directoryOp, TPictureTileOp tileOp);

int32_t MirrorHorizontalDirectory(TPicture* picture);
int32_t MirrorVerticalDirectory(TPicture* picture);
// Transposes the directory, the shape and the DPI; 0 (code 1) without scratch memory.
int32_t MirrorDiagonalDirectory(TPicture* picture);

void MirrorHorizontalTile(const TPictureTile* source, TPictureTile* target);
void MirrorVerticalTile(const TPictureTile* source, TPictureTile* target);
void MirrorDiagonalTile(const TPictureTile* source, TPictureTile* target);

// Top-bottom: (x, y) -> (x, tile rows x 32 - 1 - y).
int32_t MirrorHorizontalTPicture(TPicture* picture);
// Left-right: (x, y) -> (tiles per tile row x 32 - 1 - x, y).
int32_t MirrorVerticalTPicture(TPicture* picture);
// Transpose: (x, y) -> (y, x), rows and columns swapped exactly.
int32_t MirrorDiagonalTPicture(TPicture* picture);
// Gives the picture the transposed shape without moving a directory word: a
// true transpose only when every directory word is alike (a cleared picture).
void MirrorDiagonalTPicturePanic(TPicture* picture);

// Clockwise quarter turn: (x, y) -> (Rp - 1 - y, x), Rp = tile rows x 32.
int32_t Rotate90TPicture(TPicture* picture);
// (x, y) -> (Cp - 1 - x, Rp - 1 - y), Cp = tiles per tile row x 32.
int32_t Rotate180TPicture(TPicture* picture);
// Counter-clockwise quarter turn: (x, y) -> (y, Cp - 1 - x).
int32_t Rotate270TPicture(TPicture* picture);

// For rotations that must be able to undo their quarter step: a directory
// scratch taken beforehand (code 1 under the caller's name when it cannot be
// had) makes the quarter turn and its undoing unable to fail.
uint64_t* alloc_transpose_scratch(TPicture* picture, const char* name);
void free_transpose_scratch(TPicture* picture, uint64_t* scratch);
// quarters: 1, 2 or 3 clockwise quarter turns, as Rotate90/180/270TPicture.
void turn_quarters(TPicture* picture, int quarters, uint64_t* scratch);
// Brings back a picture of the given size that turn_quarters turned.
void unturn_quarters(TPicture* picture, int quarters, uint64_t* scratch, uint32_t rows,
                     uint32_t columns);
