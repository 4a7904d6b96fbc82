// Moving the whole content of a tiled picture inside its own tile grid: what
// leaves the grid is lost and white enters on the opposite side. Whole tiles
// move as directory words; a remainder of 1 to 31 pixels is shifted tile by
// tile, markers staying markers wherever the result allows. Cropping cuts a
// picture down to its non-white tiles.
//
// Every move is all or nothing: the new tiles a move needs are counted and
// taken before anything moves, so a failure (code 1) leaves the picture as it
// was. All but CropTPicture refuse with code 3 while the picture is journaling.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Positive dx moves right, positive dy down; the larger move goes first.
int32_t TranslateTPicture(TPicture* picture, int32_t dx, int32_t dy);
// n >= 0; a move of the picture's width or height or more clears it.
int32_t TranslateLeftTPicture(TPicture* picture, int32_t n);
int32_t TranslateUpTPicture(TPicture* picture, int32_t n);
int32_t TranslateRightTPicture(TPicture* picture, int32_t n);
int32_t TranslateDownTPicture(TPicture* picture, int32_t n);
// Sub-tile moves, n from 1 to 31.
int32_t ShiftLeftTPicture(TPicture* picture, int32_t n);
int32_t ShiftRightTPicture(TPicture* picture, int32_t n);
int32_t ShiftUpTPicture(TPicture* picture, int32_t n);
int32_t ShiftDownTPicture(TPicture* picture, int32_t n);

// The picture cut to whole tiles around its non-white tiles, content moved to
// the origin by the offsets returned. A protected picture, or a crop that
// fails, comes back unchanged with offsets 0; otherwise the picture given is
// destroyed and the new one returned.
TPicture* CropTPicture(TPicture* picture, int32_t* columnOffset, int32_t* rowOffset);

// The destination (of the source's size, not journaling, not the source)
// takes the source's content moved by (dx, dy) as TranslateTPicture would
// move a copy of it, in one pass and without the copy; its own content goes.
// All or nothing: code 1 when its tiles cannot be had, 3 while journaling,
// 8 for pictures that do not fit.
int32_t TranslateTPictureInto(TPicture* destination, const TPicture* source, int32_t dx,
                              int32_t dy);

// The picture's content moved by (dx, dy) as TranslateTPicture moves it, but
// under the picture's journal, which must be on and hold nothing yet: every
// word that changes is recorded, so one toggle gives the old content back.
// All or nothing: code 1 when memory runs out, 8 when the journal is off or
// already holds words.
int32_t TranslateJournaledTPicture(TPicture* picture, int32_t dx, int32_t dy);
