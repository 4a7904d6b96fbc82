// The off-screen text renderer: one Text, MText, attribute or attribute
// definition drawn alone into an RGBA picture of a view box, in the
// typeface its text style names, laid out by pango over fontconfig and
// painted by cairo. Its measurements are the ones it paints with, so the
// extents it gives are where its pixels fall.
//
// A style is TrueType when its font file is a TrueType or OpenType file
// (.ttf, .ttc, .otf); the typeface is the family fontconfig knows for a file
// of that name, else the file's stem. Other styles name shape fonts, which
// this renderer does not stroke: it draws them in its fallback face.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/db/entitydata.h"
#include "host/db/extents.h"
#include "host/db/objectid.h"
#include "host/db/pixels.h"

namespace host {

class Database;

// The face a text style draws in; trueType false (and family empty) for a
// shape font or a style the drawing lacks.
struct TextFace {
  std::string family;
  bool trueType = false;
};
TextFace textStyleFace(Database &db, const std::string &style);

// The face used for shape-font styles and for typefaces fontconfig lacks.
inline constexpr const char *kFallbackFamily = "DejaVu Sans";

// The model box shown (drawing units, min below and left of max) stretched
// over a device of width x height pixels; the palette turns the entity's
// colour index into its pixel colour (null: the host's colour table).
struct TextRenderRequest {
  Point3d viewMin, viewMax;
  int width = 0, height = 0;
  Rgba background;
  const std::array<Rgba, 256> *palette = nullptr;
};

// Pixels from the top row down, four bytes each: red, green, blue, alpha.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  const uint8_t *row(int y) const { return bytes.data() + size_t(y) * size_t(width) * 4; }
};

enum class TextRenderStatus {
  Ok,
  NotText,  // the id names no text kind, or nothing that opens
  BadSize,  // a side below 1 or above kMaxTextDevice, or an empty view box
  NoMemory, // the picture could not be had
  Failed,   // cairo or pango refused
};
inline constexpr int kMaxTextDevice = 16384;

// Draws the entity alone, as it stands (an invisible one draws nothing), on
// the background. On any status but Ok, *out is left as it was.
TextRenderStatus renderTextEntity(Database &db, ObjectId id, const TextRenderRequest &request,
                                  RgbaImage *out);

// Extents of a text kind as this renderer lays it out in its style's face
// (descenders included); false for other kinds and for empty text.
bool textEntityExtents(Database &db, const EntityData &data, Extents3d *out);

// Lets the renderer's fonts go, for a program's end before the font
// libraries' own caches are reset; the next text loads them again.
void releaseTextFaces();

// Width and height of a multiline text's block along its own direction.
struct MTextMetrics {
  double actualWidth = 0, actualHeight = 0;
};
bool measureMText(Database &db, const MTextData &mtext, MTextMetrics *out);

} // namespace host
