// Entity records as canvas calls: curves sampled into lines, wide polyline
// segments as filled outlines, solids and hatches as areas, texts laid out
// by their alignment. Kinds that need the database (block references,
// dimensions, images) are the walker's.
#pragma once

#include "host/db/entitydata.h"
#include "host/render/canvas.h"

namespace host {

// Draws the record mapped by m (block coordinates to model). Rays and
// construction lines (endless), shapes and tolerance frames (their fonts are
// not the host's) are not drawn.
void drawShape(const EntityData &data, const Matrix3d &m, Rgba colour, Canvas &canvas);

// Text with the drawing's control codes (%%d, %%p, %%c, %%%) turned into
// the characters they stand for and the underline/overline toggles dropped.
std::string plainText(const std::string &text);
// Multiline text contents without their format codes, one string a line.
std::vector<std::string> mtextLines(const std::string &contents);

} // namespace host
