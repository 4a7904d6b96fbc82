// Compiled shape fonts of any bytes: read as a font, every glyph looked up
// and walked through its byte codes with subshapes, and the same bytes
// decoded as text codes. Nothing may be read outside the input.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plugin/rasterize/glyphwalk.h"
#include "plugin/rasterize/shapefont.h"

namespace {

// Discards the strokes a walk produces, each drawing call answering 0, but still does the real
// lookup in fetch and the release in end, so those font paths run too.
class NullSink : public GlyphSink {
public:
  explicit NullSink(ShapeFont *font) : font_(font) {}
  int segment(const double *, const double *) override { return 0; }
  int arc(const double *, double, double, double) override { return 0; }
  int bulge(const double *, double, double, double) override { return 0; }
  int end(bool) override {
    ReleaseGlyphBuffer(font_);
    return 0;
  }
  // Serves the loop's top-level glyphs as well as subshapes; a failed lookup gives null, and on
  // success length is cut down to the codes after the name.
  const unsigned char *fetch(int number, int *length) override {
    const unsigned char *definition = nullptr;
    if (LocateGlyph(font_, number, &definition, length) != 0) return nullptr;
    return SkipGlyphName(definition, length);
  }
  void report(int) override {}

private:
  ShapeFont *font_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text(data, data + (size < 256 ? size : 256));
  // DecodeTextCodes gets no length, so the text must end in a zero: 256 input bytes make 257 chars
  // and 258 code slots.
  text.push_back('\0');
  std::vector<int> codes(text.size() + 1);
  DecodeTextCodes(codes.data(), text.data());

  if (size == 0) return 0;
  std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (file == nullptr) return 0;
  ShapeFont *font = nullptr;
  int versionUnknown = 0;
  if (ReadShapeFont(file, &font, &versionUnknown) != 0) {
    std::fclose(file);
    return 0;
  }
  // A big font's file stays open past the read, while the other kinds are finished with it here.
  if (font->kind != kShapeFontBig) std::fclose(file);
  GlyphFontFacts facts;
  facts.unicode = font->kind == kShapeFontUnicode;
  facts.above = 10, facts.below = 3;
  NullSink sink(font);
  const double identity[4] = {1, 0, 0, 0.5}, origin[2] = {0, 0};
  // Caps the walks per input at 512, however many glyphs the index lists.
  const size_t count = font->index.size() < 512 ? font->index.size() : 512;
  for (size_t i = 0; i < count; ++i) {
    int length = 0;
    const unsigned char *codesOf = sink.fetch(font->index[i].number, &length);
    if (codesOf == nullptr) continue;
    GlyphPen pen;
    double scale = 1;
    // Pen and scale start fresh for each glyph, and the flag from i & 1 alternates between
    // neighbouring index entries.
    WalkGlyph(sink, facts, codesOf, length, origin, identity, &pen, &scale, 0.5, static_cast<int>(i & 1), 0);
  }
  DestroyShapeFont(font);
  return 0;
}
