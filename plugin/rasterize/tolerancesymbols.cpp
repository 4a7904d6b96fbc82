// The symbols of tolerance frames, drawn without a font from a table of
// lines, circles and arcs about the symbol's centre, in lengths that pass
// through the raster's unit factor and the frame's size scale.
#include <numbers>

#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/glyphs.h"
#include "plugin/rasterize/tolerancewriter.h"
#include "plugin/shell/catalog.h"

namespace {

// Turns a symbol character into burnt lines, circles and arcs. SymbolIndex finds the character's
// place in a catalogue string, and that index selects both the width in kAdvance and the rows of
// kStrokes, so string and tables must keep the same order. DrawToleranceSymbol centres the symbol
// in its cell and hands the matching strokes to a SymbolPen, which scales them and stops at the
// first failure. Sizes go through UnitFactor, which depends on the current raster, so that raster
// must stay the same between measuring a row and drawing it.
constexpr int kSymbolCharacters = 768, kSymbolCount = 19;
constexpr double kPi = std::numbers::pi;
// The height every symbol is drawn for, before the unit factor.
constexpr double kSymbolHeight = 0.18;

enum class StrokeKind { Line, Circle, Arc, Polyline };

// Line: x0 y0 x1 y1; Circle: radius; Arc: centre x, y, radius, start and
// end angle (counter-clockwise); Polyline: the mirrored curve below.
struct Stroke {
  int symbol;
  StrokeKind kind;
  double v[5];
};

// Cell widths by symbol index, before unit factor and size scale. Strokes are placed about the
// middle of this width, so a symbol made wider in kStrokes needs a larger entry here.
constexpr double kAdvance[kSymbolCount] = {0.27, 0.27, 0.27, 0.27, 0.36, 0.27, 0.36, 0.37, 0.27, 0.36,
                                           0.36, 0.36, 0.27, 0.47, 0.18, 0.27, 0.27, 0.27, 0.27};

constexpr StrokeKind L = StrokeKind::Line, C = StrokeKind::Circle, A = StrokeKind::Arc;

// The first number is the symbol index. DrawToleranceSymbol scans the whole table, so a symbol may
// have several rows, and they are burnt in table order.
constexpr Stroke kStrokes[] = {
    {0, C, {0.09}},
    {0, L, {0.13, 0, -0.13, 0}},
    {0, L, {0, 0.13, 0, -0.13}},
    {1, C, {0.09}},
    {1, C, {0.136}},
    {2, L, {0.135, 0, -0.135, 0}},
    {2, L, {-0.05, -0.09, 0.05, -0.09}},
    {2, L, {-0.05, 0.09, 0.05, 0.09}},
    {3, L, {-0.13, -0.13, 0.025, 0.14}},
    {3, L, {-0.03, -0.13, 0.125, 0.14}},
    {4, L, {0, 0.135, 0, -0.135}},
    {4, L, {-0.18, -0.135, 0.18, -0.135}},
    {5, L, {-0.135, -0.09, 0.135, -0.09}},
    {5, L, {-0.135, -0.09, 0.135, 0.06}},
    {6, C, {0.09}},
    {6, L, {-0.18, -0.135, -0.0256, 0.135}},
    {6, L, {0.026, -0.135, 0.1804, 0.135}},
    {7, L, {-0.186, -0.09, 0.084, -0.09}},
    {7, L, {-0.086, 0.09, 0.184, 0.09}},
    {7, L, {-0.186, -0.09, -0.086, 0.09}},
    {7, L, {0.084, -0.09, 0.184, 0.09}},
    {8, C, {0.135}},
    {9, L, {-0.18, 0, 0.18, 0}},
    {10, A, {0, -0.09, 0.18, 0, kPi}},
    {10, L, {-0.18, -0.09, 0.18, -0.09}},
    {11, A, {0, -0.09, 0.18, 0, kPi}},
    // Arrows: shaft, head base (the shaft's end -+ (0.0385, -0.0381)), and
    // the tip joined to both base ends.
    {12, L, {-0.135, -0.135, 0.031, 0.031}},
    {12, L, {0.0695, -0.0071, -0.0075, 0.0691}},
    {12, L, {0.135, 0.135, 0.0695, -0.0071}},
    {12, L, {0.135, 0.135, -0.0075, 0.0691}},
    {13, L, {-0.235, -0.135, -0.038, -0.135}},
    {13, L, {-0.235, -0.135, -0.068, 0.032}},
    {13, L, {-0.0295, -0.0061, -0.1065, 0.0701}},
    {13, L, {0.035, 0.135, -0.0295, -0.0061}},
    {13, L, {0.035, 0.135, -0.1065, 0.0701}},
    {13, L, {-0.038, -0.135, 0.129, 0.032}},
    {13, L, {0.1675, -0.0061, 0.0905, 0.0701}},
    {13, L, {0.232, 0.135, 0.1675, -0.0061}},
    {13, L, {0.232, 0.135, 0.0905, 0.0701}},
    {14, C, {0.09}},
    {14, L, {0.078, 0.134, -0.078, -0.134}},
    {15, C, {0.13}},
    {15, L, {0, -0.07, 0.057, 0.075}},
    {15, L, {0.057, 0.075, 0.057, -0.07}},
    {15, L, {0, -0.07, -0.057, 0.075}},
    {15, L, {-0.057, -0.07, -0.057, 0.075}},
    {16, C, {0.13}},
    {16, L, {-0.045, -0.07, 0.038, -0.07}},
    {16, L, {-0.045, -0.07, -0.045, 0.0745}},
    {17, C, {0.13}},
    {17, StrokeKind::Polyline, {}},
    {18, C, {0.13}},
    {18, L, {-0.0463, 0.0744, -0.0463, -0.0706}},
    {18, L, {0.0159, -0.0011, -0.0463, -0.0011}},
    {18, L, {-0.0463, 0.0744, 0.0159, 0.0744}},
    {18, A, {0.0159, 0.0366, 0.0377, 3 * kPi / 2, kPi / 2}},
};

// The curve of symbol 17, about its own centre: Q1 .. Q10 and then the
// same points turned half round, from -Q10 back to -Q1.
constexpr double kCurveCentre[2] = {-0.0025, 0.0054};
// Offsets from kCurveCentre, not from the symbol's centre; curve() adds the two.
constexpr double kCurve[10][2] = {{0.0456, 0.0486},   {0.0317, 0.0625},   {0.0115, 0.0694},  {-0.0163, 0.0694},
                                  {-0.0367, 0.0627},  {-0.0505, 0.0488},  {-0.0505, 0.0351}, {-0.0437, 0.0215},
                                  {-0.0365, 0.0144},  {-0.0234, 0.0078}};

// Strokes are burnt about the centre in units of u.
class SymbolPen {
public:
  // The pattern and link pointers are kept, not owned, and must outlive the pen; the centre is
  // copied.
  SymbolPen(const double centre[2], double u, const DashPattern *pattern, int width, const TransformLink *link)
      : u_(u), pattern_(pattern), width_(width), link_(link) {
    centre_[0] = centre[0], centre_[1] = centre[1];
  }

  // 1 burnt, 0 failed.
  int draw(const Stroke &s) const {
    switch (s.kind) {
    case StrokeKind::Line: return line(s.v[0], s.v[1], s.v[2], s.v[3]);
    case StrokeKind::Circle: {
      ArcShape circle{centre_[0], centre_[1], s.v[0] * u_, 0, 0, 0, 0};
      return DashedCircle(&circle, pattern_, width_, link_) == 2 ? 0 : 1;
    }
    case StrokeKind::Arc: {
      // Centre and radius scale with u_, the angles do not. The arc of symbol 18 runs from 3pi/2
      // through 0 to pi/2, bulging right, and its ends (0.0159, -0.0011) and (0.0159, 0.0743) meet
      // the symbol's two horizontal lines.
      ArcShape arc{centre_[0] + s.v[0] * u_, centre_[1] + s.v[1] * u_, s.v[2] * u_, 0, s.v[3], s.v[4], 0};
      return DashedArc(&arc, pattern_, width_, link_) == 2 ? 0 : 1;
    }
    case StrokeKind::Polyline: return curve();
    }
    // Reached when kind is none of the enumerators; counted as a failed stroke.
    return 0;
  }

private:
  int line(double x0, double y0, double x1, double y1) const {
    const double from[2] = {centre_[0] + x0 * u_, centre_[1] + y0 * u_};
    const double to[2] = {centre_[0] + x1 * u_, centre_[1] + y1 * u_};
    // The dash functions report failure as 2; the pen turns that into 0 so its callers test one
    // convention.
    return DashLinePoints(pattern_, from, to, width_, link_) == 2 ? 0 : 1;
  }

  int curve() const {
    double points[20][2];
    // Fills the array from both ends: Q1 gives points[0] = (0.0431, 0.054) and points[19] =
    // (-0.0481, -0.0432). Q10 and its mirror land at 9 and 10, so joining neighbours in order
    // gives one unbroken curve of 19 lines.
    for (int i = 0; i < 10; ++i) {
      points[i][0] = kCurveCentre[0] + kCurve[i][0], points[i][1] = kCurveCentre[1] + kCurve[i][1];
      points[19 - i][0] = kCurveCentre[0] - kCurve[i][0], points[19 - i][1] = kCurveCentre[1] - kCurve[i][1];
    }
    for (int i = 1; i < 20; ++i)
      if (line(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1]) == 0) return 0;
    return 1;
  }

  double centre_[2];
  double u_;
  const DashPattern *pattern_;
  int width_;
  const TransformLink *link_;
};

} // namespace

double UnitFactor(double length) {
  // Without a current raster the general settings decide. With units 2 a length of 0.18 becomes
  // 2.502; otherwise it stays 0.18.
  const RastLayerState &state = RastLayerTable.current ? *RastLayerTable.current : RasterSettings;
  return state.units == 2 ? length * 13.9 : length;
}

double UnitLength(double length, double scale) { return UnitFactor(length) * scale; }

int SymbolIndex(int character, int *index) {
  const char *symbols = PromptText(kSymbolCharacters);
  int position = 0;
  // Position counts characters while at counts bytes, so multibyte characters still yield a table
  // index. The cap at kSymbolCount keeps the index inside kAdvance even if the catalogue string is
  // longer.
  for (size_t at = 0; symbols[at] != '\0' && position < kSymbolCount; ++position) {
    int size = 1;
    if (TextCharacterAt(symbols + at, &size) == character) {
      *index = position;
      return 1;
    }
    at += static_cast<size_t>(size);
  }
  return 0;
}

int SymbolHeightFactor(int character, double *factor) {
  int index = 0;
  // A character that is no symbol leaves factor untouched, and TallestToleranceSymbol then rejects
  // the row.
  if (SymbolIndex(character, &index) == 0) return 0;
  *factor = UnitFactor(kSymbolHeight);
  return 1;
}

void OffsetSymbolOrigin(const double point[2], double out[2], double a, double b) {
  // The width b goes with x and the height a with y: point (1, 2) with a 0.54 and b 0.36 gives
  // (1.18, 2.27).
  out[0] = point[0] + b / 2;
  out[1] = point[1] + a / 2;
}

int DrawSymbolCircle(double radius, const double point[2], double centre[2], double a, double b,
                     const DashPattern *pattern, int width, const TransformLink *link) {
  OffsetSymbolOrigin(point, centre, a, b);
  ArcShape circle{centre[0], centre[1], radius, 0, 0, 0, 0};
  return DashedCircle(&circle, pattern, width, link) == 2 ? 0 : 1;
}

int DrawToleranceSymbol(int symbol, const double start[2], double rowHeight, double *advance, double sizeScale,
                        const DashPattern *pattern, int width, const TransformLink *link) {
  int index = 0;
  if (SymbolIndex(symbol, &index) == 0) return 0;
  // One table unit in raster lengths. At size scale 2, without the unit conversion, an advance of
  // 0.36 becomes 0.72 and the strokes grow alike.
  const double u = UnitLength(1, sizeScale);
  *advance = kAdvance[index] * u;
  double centre[2];
  OffsetSymbolOrigin(start, centre, rowHeight, *advance);
  const SymbolPen pen(centre, u, pattern, width, link);
  // Strokes burnt before a failing one stay in the raster, and advance has already been set by
  // then.
  for (const Stroke &s : kStrokes)
    if (s.symbol == index && pen.draw(s) == 0) return 0;
  return 1;
}
