// Glyphs burnt into the raster: the walk of the byte codes with every stroke
// handed to the burning calls with the pen width and the caller's chain,
// and the shared segment and arc routines of the text and tolerance
// writers.
#include <cmath>

#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/glyphwalk.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

bool finite(const double p[2]) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// Strokes that a damaged font throws to infinity are not drawn.
int burnArc(const double centre[2], double radius, double start, double end, double width,
            const TransformLink *chain) {
  // A bad number answers 0, the same as a stroke that was drawn, so the walk goes on with the next
  // code instead of abandoning the glyph.
  if (!finite(centre) || !std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(end)) return 0;
  ArcShape shape{centre[0], centre[1], std::fabs(radius), 0, start, end, 0};
  // Equal angles stand for a full circle, not an empty arc: an octant code with a count of 0
  // arrives here with start equal to end.
  return start != end ? DashedArc(&shape, nullptr, width, chain) : DashedCircle(&shape, nullptr, width, chain);
}

// One sink serves one glyph together with its subshapes. It only borrows the font and the chain,
// so both must outlive the walk. An answer of 2 from a stroke makes the walk abandon the glyph.
class BurnSink : public GlyphSink {
public:
  BurnSink(ShapeFont *font, double width, const TransformLink *chain) : font_(font), width_(width), chain_(chain) {}

  int segment(const double from[2], const double to[2]) override {
    if (!finite(from) || !finite(to)) return 0;
    return RasterizeLine(from, to, width_, chain_, 0);
  }
  int arc(const double centre[2], double radius, double start, double end) override {
    return burnArc(centre, radius, start, end, width_, chain_);
  }
  int bulge(const double centre[2], double radius, double start, double end) override {
    // burnArc would turn equal angles into a whole circle, which a bulge never means, as it sweeps
    // about half a turn at most.
    if (start == end) return 0;
    return burnArc(centre, radius, start, end, width_, chain_);
  }
  int end(bool normal) override {
    OutlineCollector *collector = EnsureOutlineCollector();
    // The flush must come before the clear, and its result becomes the glyph's. An abandoned glyph
    // is cleared without a flush. Each subshape's walk ends here too, so strokes collected up to
    // that point are flushed before the outer glyph goes on.
    const int result = normal ? FlushOutlineCollector(collector) : 2;
    ClearOutlineCollector(collector);
    ReleaseGlyphBuffer(font_);
    return result;
  }
  const unsigned char *fetch(int number, int *length) override {
    return FindGlyph(font_, number, nullptr, length);
  }
  void report(int message) override {
    PrintText("\n");
    PrintText(PromptText(message));
  }

private:
  ShapeFont *font_;
  double width_;
  const TransformLink *chain_;
};

} // namespace

int InterpretGlyph(ShapeFont *font, const unsigned char *codes, int length, const double origin[2],
                   const double matrix[4], GlyphPen *pen, double *scale, double rotation, int vertical,
                   const TransformLink *chain, double width) {
  BurnSink sink(font, width, chain);
  GlyphFontFacts facts;
  // Without a font the facts keep their defaults: subshape numbers take one byte and extended
  // subshapes are not stretched.
  if (font != nullptr) {
    facts.unicode = font->kind == kShapeFontUnicode;
    facts.above = font->above;
    facts.below = font->below;
  }
  return WalkGlyph(sink, facts, codes, length, origin, matrix, pen, scale, rotation, vertical, 0);
}

int DrawGlyphSegment(const GlyphPen *pen, const double matrix[4], const double origin[2], double width,
                     const TransformLink *chain) {
  // The pen is only read here; unlike the walk's own move, nothing carries it on to toX, toY, so
  // that is left to the caller.
  double points[4] = {pen->x, pen->y, pen->toX, pen->toY};
  TransformPoints2x2(points, matrix, points);
  const double from[2] = {points[0] + origin[0], points[1] + origin[1]};
  const double to[2] = {points[2] + origin[0], points[3] + origin[1]};
  if (!finite(from) || !finite(to)) return 0;
  return RasterizeLine(from, to, width, chain, 0);
}

int DrawGlyphArc(double centre[2], GlyphPen *pen, double start, double end, double radius, const double matrix[4],
                 double mappedCentre[2], int penUp, double rotation, const double origin[2], double width,
                 const TransformLink *chain, int direction) {
  // The font may be null because StrokeGlyphArc calls nothing but arc on the sink. As end is not
  // called either, this routine does not flush the collector.
  BurnSink sink(nullptr, width, chain);
  return StrokeGlyphArc(sink, pen, start, end, radius, matrix, origin, rotation, penUp == 0, direction, centre,
                        mappedCentre);
}
