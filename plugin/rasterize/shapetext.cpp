// Text and shapes stroked from shape fonts: the text entity's groups and
// style, the string's codes laid out glyph by glyph with over- and
// underlines and big-font characters, and shape entities found by name in
// the drawing's shape files.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/symtab.h"
#include "host/render/textrender.h"
#include "plugin/commands/entitylists.h"
#include "plugin/rasterize/entitywalk.h"
#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"

namespace {

// All are catalogue numbers, but not all are messages: 344 and 347 supply the table names for
// acdbTblSearch and 753 the name of the system variable.
constexpr int kTextNoMemory = 454, kTextNoShape = 455, kTextLayerTable = 344, kTextStyleTable = 347,
              kTextCannotOpen = 746, kTextFillVariable = 753;

// Opens the font and closes its stream again on every way out (big fonts
// read glyphs from it while the text is drawn).
class TextFont {
public:
  // A null name opens nothing and leaves get() null. The font information is requested because
  // draw divides by the font's above value.
  explicit TextFont(const char *name) : font_(name ? OpenShapeFont(0, name, nullptr, nullptr, nullptr) : nullptr) {}
  ~TextFont() { CloseFontFile(font_); }
  // Not copyable, because the first copy destroyed would close the stream while the other still
  // draws from it.
  TextFont(const TextFont &) = delete;
  TextFont &operator=(const TextFont &) = delete;
  ShapeFont *get() const { return font_; }

private:
  ShapeFont *font_;
};

// Over- or underline state: codes seen since the last rule and where it
// started (glyph space).
struct Rule {
  // 0 means no rule is open, 1 that one has started and 2 that its closing code was met.
  int count = 0;
  double x = 0, y = 0;
};

// Writes one string. The pen moves in glyph space from code to code, while matrix and origin stay
// fixed and place each stroke. The record, chain and fonts are kept as pointers and must outlive
// the writer. A result of 2 from any step abandons the rest of the string.
class StringWriter {
public:
  StringWriter(ShapeFont *font, ShapeFont *bigFont, const GlyphRecord *record, int vertical,
               const TransformLink *chain, int width)
      : font_(font), bigFont_(bigFont), record_(record), vertical_(vertical), chain_(chain), width_(width) {
    GlyphMatrix(matrix_, record);
    origin_[0] = record->x, origin_[1] = record->y;
  }

  int write(const std::vector<int> &codes) {
    const int n = static_cast<int>(codes.size());
    const double h = record_->height;
    // drawCode moves b over the extra codes it consumes, and the loop's own step then passes the
    // last of them.
    for (int b = 0; b < n; ++b) {
      const int code = codes[b];
      if (code == kGlyphOverline || code == kGlyphUnderline) {
        Rule &rule = code == kGlyphOverline ? over_ : under_;
        // The first code of a pair fixes the start, the second only raises the count. At height 10
        // an overline lies 12 above the pen and an underline 2 below it.
        if (rule.count++ == 0) startRule(&rule, code == kGlyphOverline ? 1.2 * h : -h / 5);
      } else if (drawCode(codes, &b) == 2) {
        return 2;
      }
      // A count of 2 means the closing code has just been read, so the rule is drawn up to the
      // present pen position.
      if (endRule(&over_, 2, 1.2 * h) == 2 || endRule(&under_, 2, -h / 5) == 2) return 2;
    }
    // A rule still open when the string ends is drawn up to the last pen position.
    if (endRule(&over_, 1, 1.2 * h) == 2 || endRule(&under_, 1, -h / 5) == 2) return 2;
    return 0;
  }

  // The pen's x in glyph space: the advance of what was written.
  double penX() const { return pen_.x; }

private:
  void startRule(Rule *rule, double dy) {
    // Start and end are both moved left by 0.15 of the height, so the rule keeps its length: at
    // height 10, a pen going from 0 to 40 gives a rule from -1.5 to 38.5.
    rule->x = pen_.x - 0.15 * record_->height;
    rule->y = pen_.y + dy;
  }

  int endRule(Rule *rule, int count, double dy) {
    if (rule->count != count) return 0;
    // Back to idle before drawing, so a third code starts a new rule.
    rule->count = 0;
    const GlyphPen line{rule->x, rule->y, pen_.x - 0.15 * record_->height, pen_.y + dy};
    return DrawGlyphSegment(&line, matrix_, origin_, width_, chain_);
  }

  // The code at *b (and those it takes with it); 2 ends the string.
  int drawCode(const std::vector<int> &codes, int *b) {
    const int n = static_cast<int>(codes.size());
    const int at = *b, code = codes[at];
    if (code == '\\' && at + 2 < n && codes[at + 2] == '+') {
      // The form \U+ and four hex digits takes seven codes, so the last digit at at + 6 must
      // exist. \U+00B0 gives 176 from the main font, which must be a Unicode font.
      if (codes[at + 1] == 'U' && font_->kind == kShapeFontUnicode && at + 6 < n) {
        if (const int value = HexDigitsValue(&codes[at + 3]); value != 0) {
          *b += 6;
          return drawMain(value);
        }
      } else if (codes[at + 1] == 'M' && bigFont_ != nullptr && at + 7 < n) {
        // The digits start at at + 4, one later than in the \U+ form, as the code after the plus
        // sign is passed over. A value of 0 falls through, and the backslash is then treated like
        // any other code.
        if (const int value = HexDigitsValue(&codes[at + 4]); value != 0) {
          *b += 7;
          return drawBig(value, code);
        }
      }
    }
    // The big font's space is tried first, so that its width is used where it has one; otherwise
    // drawBig falls back to the main font's.
    if (bigFont_ != nullptr && code == ' ') return drawBig(' ', code);
    // Two codes form one number: 129 followed by 64 gives 129 * 256 + 64 = 33088. A lead byte at
    // the very end has no partner and goes to the main font.
    if (IsBigFontLeadByte(bigFont_, code) && at + 1 < n) {
      *b += 1;
      return drawBig(code * 256 + codes[at + 1], code);
    }
    return drawMain(code);
  }

  int drawBig(int number, int fallback) {
    int length = 0;
    if (const unsigned char *glyph = FindGlyph(bigFont_, number, nullptr, &length))
      return draw(bigFont_, glyph, length);
    // By now b has moved past the whole sequence, so a missing big-font glyph is replaced by one
    // main-font character, that of the sequence's first code.
    return drawMain(fallback);
  }

  int drawMain(int number) {
    // Number 0 would be the font information, not a character.
    if (number <= 0) return 0;
    int length = 0;
    const unsigned char *glyph = FindGlyph(font_, number, nullptr, &length);
    // FindGlyph has already tried the question mark and reported, so nothing can stand in for the
    // character and the string ends.
    return glyph == nullptr ? 2 : draw(font_, glyph, length);
  }

  int draw(ShapeFont *font, const unsigned char *glyph, int length) {
    // Makes the font's height above the baseline equal to the text height: height 10 with above 20
    // gives a scale of 0.5.
    double scale = record_->height / font->above;
    // Set for each glyph, because the main and the big font of one string can differ in having an
    // outline file.
    if (OutlineTextSetting() != 0) EnsureOutlineCollector()->mode = font->outline;
    const int result = InterpretGlyph(font, glyph, length, origin_, matrix_, &pen_, &scale, record_->rotation,
                                      vertical_, chain_, width_);
    // Must follow InterpretGlyph, since a big font's codes lie in the lent buffer.
    ReleaseGlyphBuffer(font);
    return result;
  }

  ShapeFont *font_, *bigFont_;
  const GlyphRecord *record_;
  int vertical_;
  const TransformLink *chain_;
  int width_;
  double matrix_[4], origin_[2];
  GlyphPen pen_;
  Rule over_, under_;
};

// The layer's colour (DXF 62 of its record), 0 when it has none.
int layerColour(const char *layer) {
  RbList record(acdbTblSearch(PromptText(kTextLayerTable), layer, 0));
  for (const resbuf *rb = record.get(); rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 62) return rb->resval.rint;
  // Also the answer when the layer is not found, as the list is then empty.
  return 0;
}

int noMemory(const char *text) {
  PrintText("\n");
  PrintText(PromptText(kTextNoMemory), text);
  // The 2 is the result the callers' handlers return, the same as for text that could not be
  // drawn.
  return 2;
}

} // namespace

int OutlineTextSetting() {
  // Initialised because the status of the read is not looked at.
  int value = 0;
  GetSysvarInt(PromptText(kTextFillVariable), &value);
  return value;
}

int RasterizeShapeFontString(const char *, const char *multibyte, const char *bigFont, const char *font,
                             const GlyphRecord *record, int vertical, const TransformLink *chain, int width) {
  double advance = 0;
  // For callers that do not need the advance; the unnamed first argument is ignored.
  return RasterizeShapeFontAdvance(multibyte, bigFont, font, record, vertical, chain, width, &advance);
}

int RasterizeShapeFontAdvance(const char *multibyte, const char *bigFont, const char *font,
                              const GlyphRecord *record, int vertical, const TransformLink *chain, int width,
                              double *advance) try {
  TextFont main(font);
  if (main.get() == nullptr) return 2;
  // A style without a big font passes an empty string, which must not be opened as a font name.
  const bool withBig = bigFont != nullptr && *bigFont != '\0';
  // Opening the second font may evict one from the cache, but never main, which was stamped last.
  TextFont big(withBig ? bigFont : nullptr);
  // Text that names a big font is not drawn with the main font alone when the big one fails to
  // open.
  if (withBig && big.get() == nullptr) return 2;
  std::vector<int> codes(std::strlen(multibyte) + 1);
  // Shrinks the buffer to the number of codes decoded, since write takes the vector's size as the
  // string's length.
  codes.resize(static_cast<size_t>(DecodeTextCodes(codes.data(), multibyte)));
  StringWriter writer(main.get(), withBig ? big.get() : nullptr, record, vertical, chain, width);
  const int result = writer.write(codes);
  *advance = writer.penX();
  return result;
} catch (const std::bad_alloc &) {
  return noMemory(multibyte);
}

int RasterizeShapeFontText(int, int, const resbuf *groups, const TransformLink *chain, int width, int penSwitch,
                           int walkColour, int rasterFlag) try {
  std::string text, style;
  const char *layer = nullptr;
  int colour = 0, flags = 0;
  GlyphRecord record;
  for (const resbuf *rb = groups; rb != nullptr; rb = rb->rbnext) {
    switch (rb->restype) {
    case 1: text = rb->resval.rstring ? rb->resval.rstring : ""; break;
    case 7: style = rb->resval.rstring ? rb->resval.rstring : ""; break;
    case 8: layer = rb->resval.rstring; break;
    case 10: record.x = rb->resval.rpoint[0], record.y = rb->resval.rpoint[1]; break;
    case 40: record.height = rb->resval.rreal; break;
    case 41: record.widthFactor = rb->resval.rreal; break;
    case 50: record.rotation = rb->resval.rreal; break;
    case 51: record.oblique = rb->resval.rreal; break;
    case 62: colour = rb->resval.rint; break;
    case 71: flags = rb->resval.rint; break;
    case 72: record.horizontal = rb->resval.rint; break;
    case 73: record.vertical = rb->resval.rint; break;
    default: break;
    }
  }
  // Bit 2 of group 71 mirrors the text and bit 4 turns it upside down, so 6 sets both.
  record.backward = (flags & 2) != 0;
  record.upsideDown = (flags & 4) != 0;
  if (penSwitch) {
    // Colours 0 (by block) and 256 (by layer) name no colour themselves; the colour handed down by
    // the walk comes first, then the layer's.
    if (colour == 0 || colour == 256) colour = walkColour != 0 ? walkColour : layer ? layerColour(layer) : 0;
    width = PenPixelWidth(width, colour, rasterFlag);
  }
  RbList styleRecord(acdbTblSearch(PromptText(kTextStyleTable), style.c_str(), 0));
  // Without its style the text has no font names, so it is not drawn.
  if (!styleRecord) return 2;
  std::string fontFile, bigFontFile;
  int vertical = 0;
  for (const resbuf *rb = styleRecord.get(); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 3 && rb->resval.rstring) fontFile = rb->resval.rstring;
    if (rb->restype == 4 && rb->resval.rstring) bigFontFile = rb->resval.rstring;
    // Bit 4 of the style's flags marks vertical text.
    if (rb->restype == 70) vertical = (rb->resval.rint & 4) != 0;
  }
  return RasterizeShapeFontString(nullptr, text.c_str(), bigFontFile.c_str(), fontFile.c_str(), &record, vertical,
                                  chain, width);
} catch (const std::bad_alloc &) {
  return noMemory("");
}

// Answers 0 only when the style's face is TrueType. An entity that cannot be opened, is not text
// or has no readable style answers 1.
int UsesShapeFont(const ads_name entity) {
  int classIndex = -1;
  host::Opened<host::Entity> object = OpenAndClassifyEntity(entity, &classIndex);
  // The class test must come first, because std::get throws when the data is of another kind.
  if (!object || classIndex != 2) return 1;
  const auto &data = std::get<host::TextData>(object->data());
  host::Database *db = WorkingDatabase();
  host::ObjectId id;
  host::Opened<host::TextStyleRecord> style;
  if (db != nullptr && db->getRecord(host::TableKind::Style, data.style, &id) == host::Es::Ok)
    style = db->open<host::TextStyleRecord>(id, host::OpenMode::ForRead);
  if (!style) {
    PrintText(PromptText(kTextCannotOpen));
    return 1;
  }
  return host::textStyleFace(*db, data.style).trueType ? 0 : 1;
}

int RasterizeShapeEntity(const resbuf *groups, const TransformLink *chain, int width) try {
  std::string name;
  GlyphRecord record;
  for (const resbuf *rb = groups; rb != nullptr; rb = rb->rbnext) {
    switch (rb->restype) {
    case 2: name = rb->resval.rstring ? rb->resval.rstring : ""; break;
    case 10: record.x = rb->resval.rpoint[0], record.y = rb->resval.rpoint[1]; break;
    case 40: record.height = rb->resval.rreal; break;
    case 41: record.widthFactor = rb->resval.rreal; break;
    case 50: record.rotation = rb->resval.rreal; break;
    case 51: record.oblique = rb->resval.rreal; break;
    default: break;
    }
  }
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  auto table = db->open<host::SymbolTable>(db->tableId(host::TableKind::Style), host::OpenMode::ForRead);
  if (!table) return 0;
  bool shapeFiles = false;
  for (host::ObjectId id : table->records()) {
    std::string fontFile;
    {
      // The inner block closes the style record before the font is opened, so the file name is
      // copied out of it.
      auto style = db->open<host::TextStyleRecord>(id, host::OpenMode::ForRead);
      if (!style || !style->isShapeFile) continue;
      fontFile = style->fontFile;
    }
    // Set before the font is opened, so that a drawing with shape files that cannot be opened
    // returns 2 and one with none returns 0.
    shapeFiles = true;
    // Opened for its shapes only, so the font information is not read. Once a font opens, both
    // ways on from here return, and the first shape file that opens settles the result.
    ShapeFont *font = OpenShapeFont(1, fontFile.c_str(), nullptr, nullptr, nullptr);
    if (font == nullptr) continue;
    int length = 0;
    const unsigned char *glyph = FindShapeByName(font, name.c_str(), &length);
    if (glyph == nullptr) {
      PrintText("\n");
      PrintText(PromptText(kTextNoShape), name.c_str(), 0);
      // Needed on this way out as well, since no TextFont guards the stream here.
      CloseFontFile(font);
      return 2;
    }
    double matrix[4];
    GlyphMatrix(matrix, &record);
    const double origin[2] = {record.x, record.y};
    GlyphPen pen;
    // A shape's height is used directly as the scale, not divided by the font's above value as for
    // text: height 2.5 draws each unit 2.5 long.
    double scale = record.height;
    const int result = InterpretGlyph(font, glyph, length, origin, matrix, &pen, &scale, record.rotation, 0,
                                      chain, width);
    ReleaseGlyphBuffer(font);
    CloseFontFile(font);
    return result;
  }
  // Shape files that all failed to open leave the shape undrawn.
  return shapeFiles ? 2 : 0;
} catch (const std::bad_alloc &) {
  return noMemory("");
}
