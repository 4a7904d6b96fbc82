// The outline of a 1-bit picture: every black pixel of a source that has a
// white pixel directly to its left, right, above or below is marked in a
// target picture of the same size. Pixels beyond the picture count as black,
// so a drawing that runs off the sheet gets no outline along its border.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Clears the target, then marks the source's edge pixels in it. 1; 0 when a
// picture is null (nothing done), when the target's size differs from the
// source's (code 8, nothing done) or when a target tile cannot be had (after
// AbandonEdgeTPicture).
int32_t EdgeTPicture(TPicture* home, TPicture* source, TPicture* target);
// The failure path: ORs the source back into its home picture, then clears the
// source and the target.
void AbandonEdgeTPicture(TPicture* home, TPicture* source, TPicture* target);
