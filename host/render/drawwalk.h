// Walks a block of the drawing (model space first) and hands what shows to a
// canvas: layers that are off or frozen are skipped, colours resolved
// through by-layer and by-block, block references drawn recursively with
// their transforms and arrays, images through their definitions' pixels.
#pragma once

#include "host/db/database.h"
#include "host/render/canvas.h"

namespace host {

// Nesting deeper than this is not drawn: a guard beside the cycle check,
// for drawings whose blocks were made outside the host's own checks.
inline constexpr int kMaxBlockDepth = 32;

void drawModelSpace(Database &db, Canvas &canvas);

} // namespace host
