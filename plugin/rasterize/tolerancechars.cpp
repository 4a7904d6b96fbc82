// The characters of tolerance frames: the text style found once per entity
// (the dimension style's, else the standard style) and its shape fonts
// stroked upright at the frame's text height.
#include <new>
#include <string>

#include "host/app/facade.h"
#include "plugin/commands/entitylists.h"
#include "plugin/rasterize/shapetext.h"
#include "plugin/rasterize/tolerancewriter.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

constexpr int kStyleTable = 347, kDimStyles = 350, kStandardStyle = 775, kNoTextStyle = 777, kNoMemory = 454;

// The text style's list: the one named by the style entity, which the
// dimension style fills in when still empty, else the standard style.
RbList textStyleList(long textStyle[2], const char *dimensionStyle) {
  if (textStyle[0] < 1 && dimensionStyle != nullptr && *dimensionStyle != '\0') {
    RbList dimension(acdbTblSearch(PromptText(kDimStyles), dimensionStyle, 0));
    for (const resbuf *rb = dimension.get(); rb != nullptr; rb = rb->rbnext)
      if (rb->restype == 340) textStyle[0] = rb->resval.rlname[0], textStyle[1] = rb->resval.rlname[1];
  }
  if (textStyle[0] < 1) return RbList(acdbTblSearch(PromptText(kStyleTable), PromptText(kStandardStyle), 0));
  return RbList(acdbEntGet(textStyle));
}

} // namespace

int RasterizeToleranceChars(const char *character, long textStyle[2], const char *dimensionStyle,
                            double textHeight, const double position[2], double *advance,
                            const TransformLink *link, int width) try {
  *advance = 0;
  const RbList style = textStyleList(textStyle, dimensionStyle);
  if (!style) {
    PrintText("\n");
    PrintText(PromptText(kNoTextStyle), dimensionStyle ? dimensionStyle : "");
    return 2;
  }
  std::string font, bigFont;
  for (const resbuf *rb = style.get(); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 3 && rb->resval.rstring) font = rb->resval.rstring;
    if (rb->restype == 4 && rb->resval.rstring) bigFont = rb->resval.rstring;
  }
  if (font.empty() && bigFont.empty()) {
    PrintText("\n");
    PrintText(PromptText(kNoTextStyle), dimensionStyle ? dimensionStyle : "");
    return 2;
  }
  GlyphRecord record;
  record.x = position[0], record.y = position[1];
  record.height = textHeight;
  return RasterizeShapeFontAdvance(character, bigFont.c_str(), font.c_str(), &record, 0, link, width, advance);
} catch (const std::bad_alloc &) {
  PrintText("\n");
  PrintText(PromptText(kNoMemory), character ? character : "");
  return 2;
}
