// Shears and rotation of tiled pictures by any angle: a quarter-turn step done
// with the in-place mirrors, then a three-shear rotation of at most an eighth of
// a turn. Shears build new pictures row by row. The point mappings tell where
// a source pixel lands, using the same sizes and truncations as the pictures.
//
// Ownership: with keep 0 (or copy 0) the picture given is freed only when the
// operation succeeds with a new picture; on failure it stays the caller's,
// unchanged.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Row i processed is shifted right by min(i, trunc(i x factor + 0.5)) pixels;
// the result is trunc((rows - 1) x factor + 0.5) + 32 columns wider. Top-down
// processes the top row first, bottom-up the bottom row. factor >= 0.
TPicture* ShearTopDownTPicture(TPicture* picture, double factor, int32_t keep);
TPicture* ShearBottomUpTPicture(TPicture* picture, double factor, int32_t keep);

// Rotation by 0 to pi/4 with three shears; returns the picture given itself
// when no row would move.
TPicture* ShearRotateCwTPicture(TPicture* picture, double angle, int32_t keep);
TPicture* ShearRotateCcwTPicture(TPicture* picture, double angle, int32_t keep);

// Clockwise as displayed by angle radians (folded into 0 to 2 pi). copy 0 turns
// the picture given in place (refused with code 3 while it is journaling);
// nonzero leaves it untouched. The result may be the picture given itself.
TPicture* RotateTPicture(TPicture* picture, double angle, int32_t copy);

// Replaces (x, y) by where that pixel lands in RotateTPicture's result.
void RotatePointTPicture(const TPicture* picture, int32_t* x, int32_t* y, double angle);
void ShearRotateCwPoint(int32_t* x, int32_t* y, int32_t rows, int32_t columns, double angle);
void ShearRotateCcwPoint(int32_t* x, int32_t* y, int32_t rows, int32_t columns, double angle);
