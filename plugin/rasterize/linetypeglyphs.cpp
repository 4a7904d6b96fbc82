// The glyphs of complex linetypes: a text element's characters at a tenth
// of its size times the linetype scale, offset along the line, or a shape
// of the style's shape file at its own scale and stored offset; both turned
// with the line and mirrored as the style says.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "plugin/rasterize/glyphs.h"
#include "plugin/rasterize/linetypeglyphs.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"

namespace {

struct StyleFont {
  std::string file;
  GlyphRecord record;
  bool shapes = false;
};

bool readStyle(host::ObjectId id, StyleFont *out) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return false;
  auto style = db->open<host::TextStyleRecord>(id, host::OpenMode::ForRead);
  if (!style) return false;
  out->file = style->fontFile;
  out->shapes = style->isShapeFile;
  out->record.widthFactor = style->widthFactor;
  out->record.oblique = style->obliqueAngle;
  out->record.backward = (style->generation & 2) != 0;
  out->record.upsideDown = (style->generation & 4) != 0;
  return true;
}

ShapeFont *openFont(const StyleFont &style) {
  return OpenShapeFont(style.shapes ? 1 : 0, style.file.c_str(), nullptr, nullptr, nullptr);
}

// One glyph at origin; the pen carries on from where the last one ended.
int drawGlyph(ShapeFont *font, int number, const double origin[2], const double matrix[4], GlyphPen *pen,
              double scale, double angle, double width) {
  int length = 0;
  const unsigned char *glyph = FindGlyph(font, number, nullptr, &length);
  if (glyph == nullptr) return 2;
  InterpretGlyph(font, glyph, length, origin, matrix, pen, &scale, angle, 0, nullptr, std::trunc(width));
  ReleaseGlyphBuffer(font);
  return 0;
}

} // namespace

int LinetypeFontOpens(host::ObjectId style) try {
  StyleFont font;
  if (!readStyle(style, &font)) return 0;
  ShapeFont *opened = openFont(font);
  CloseFontFile(opened);
  return opened != nullptr ? 1 : 0;
} catch (const std::bad_alloc &) {
  PrintText("\n");
  PrintText(PromptText(454), "");
  return 0;
}

int DrawLinetypeGlyph(const host::LinetypeElement &element, const double origin[2], double angle, double scale,
                      double width) try {
  StyleFont style;
  if (!readStyle(element.style, &style)) return 0;
  ShapeFont *font = openFont(style);
  if (font == nullptr) return 2;
  style.record.rotation = angle;
  double matrix[4];
  GlyphMatrix(matrix, &style.record);
  GlyphPen pen;
  int result = 0;
  if (element.kind == host::LinetypeElement::Kind::Text) {
    const double dx = element.offsetX * scale, dy = element.offsetY * scale;
    const double at[2] = {origin[0] + dx * std::cos(angle) - dy * std::sin(angle),
                          origin[1] + dx * std::sin(angle) + dy * std::cos(angle)};
    std::vector<int> codes(element.text.size() + 1);
    codes.resize(static_cast<size_t>(DecodeTextCodes(codes.data(), element.text.c_str())));
    for (int code : codes)
      if (code > 0 && (result = drawGlyph(font, code, at, matrix, &pen, element.scale * scale / 10, angle, width)) != 0)
        break;
  } else {
    const double at[2] = {origin[0] + element.offsetX, origin[1] + element.offsetY};
    result = drawGlyph(font, element.shapeNumber, at, matrix, &pen, element.scale * scale, angle, width);
  }
  CloseFontFile(font);
  return result;
} catch (const std::bad_alloc &) {
  PrintText("\n");
  PrintText(PromptText(454), element.text.c_str());
  return 2;
}
