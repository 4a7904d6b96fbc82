// The glyph byte codes read one command at a time. A definition is font
// data and not trusted: running out of bytes ends the glyph where it is, a
// zero divisor leaves the scale as it was, a scale that would overflow is
// not taken, and subshapes nest at most kMaxSubshapeDepth deep.
#include <cmath>

#include "plugin/rasterize/glyphwalk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Indexed by the low four bits of a vector code, counter-clockwise from the x axis in 16 steps.
// The larger component is 1, so diagonal entries are longer than 1.
const double kDirections[16][2] = {{1, 0},   {1, 0.5},   {1, 1},   {0.5, 1},  {0, 1},    {-0.5, 1},
                                   {-1, 1},  {-1, 0.5},  {-1, 0},  {-1, -0.5}, {-1, -1}, {-0.5, -1},
                                   {0, -1},  {0.5, -1},  {1, -1},  {1, -0.5}};

// End finishes the glyph normally, also when its bytes run out inside a command; Abandon makes the
// whole glyph answer 2, through all the levels above it.
enum class Step { Next, End, Abandon };

// Subshapes one glyph may call in all, however they nest: a few glyphs that
// each call the next many times would otherwise multiply without end.
constexpr int kMaxSubshapeCalls = 4096;

// Declared ahead because Walk::subshape calls it, and it in turn builds a new Walk for the nested
// codes.
int walk(GlyphSink &sink, const GlyphFontFacts &font, const unsigned char *codes, int length, const double origin[2],
         const double matrix[4], GlyphPen *pen, double *scale, double rotation, int vertical, int depth, int *calls);

// A cursor over the bytes still unread. A failed read leaves both the cursor and the target as
// they were, so callers must not use the value after false.
struct Reader {
  const unsigned char *at;
  int left;
  bool u(int *v) {
    if (left <= 0) return false;
    *v = *at++;
    --left;
    return true;
  }
  bool s(int *v) {
    if (!u(v)) return false;
    // Signed operands are two's complement bytes: 255 reads as -1 and 128 as -128.
    if (*v > 127) *v -= 256;
    return true;
  }
};

// fmod keeps the sign of its argument, so a negative remainder needs one more turn: -90 degrees
// becomes 270.
double normalised(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// The state of one nesting level. Origin, matrix, pen-down flag and position stack belong to the
// level, and each level starts with the pen down and an empty stack. Pen, scale and call counter
// are pointers shared with nested levels, so a scale changed inside a subshape stays changed after
// it.
class Walk {
public:
  Walk(GlyphSink &sink, const GlyphFontFacts &font, const double origin[2], const double matrix[4], GlyphPen *pen,
       double *scale, double rotation, int vertical, int depth, int *calls)
      : sink_(sink), font_(font), pen_(pen), scale_(scale), rotation_(rotation), vertical_(vertical),
        depth_(depth), calls_(calls) {
    origin_[0] = origin[0], origin_[1] = origin[1];
    for (int i = 0; i < 4; ++i) matrix_[i] = matrix[i];
  }

  int run(Reader codes) {
    bool verticalOnly = false;
    for (;;) {
      int code;
      if (!codes.u(&code)) return sink_.end(true);
      // The flag covers just the next command: it is cleared below before that command runs.
      if (code == 14) {
        verticalOnly = true;
        continue;
      }
      const bool marked = code <= 6 || code == 8 || code == 9 || code > 14;
      // A skipped command is still passed to command, so that its operands are read. In horizontal
      // text 14 8 3 4 moves nothing but uses up the 3 and the 4, which would otherwise be taken
      // for codes.
      const bool perform = !(verticalOnly && marked && !vertical_);
      verticalOnly = false;
      const Step step = command(code, perform, &codes);
      if (step == Step::End) return sink_.end(true);
      if (step == Step::Abandon) {
        // The sink hears of the failure too, so that it can let go of what it holds for this
        // level; its answer is not needed, as the result is 2 anyway.
        sink_.end(false);
        return 2;
      }
    }
  }

private:
  // Moves by (dx, dy) font units, drawn when the pen is down.
  Step move(double dx, double dy) {
    // The pen stays in glyph space, unmapped; matrix and origin are applied only to the copies
    // that go to the sink.
    pen_->toX = pen_->x + dx * *scale_;
    pen_->toY = pen_->y + dy * *scale_;
    if (down_) {
      double points[4] = {pen_->x, pen_->y, pen_->toX, pen_->toY};
      TransformPoints2x2(points, matrix_, points);
      const double from[2] = {points[0] + origin_[0], points[1] + origin_[1]};
      const double to[2] = {points[2] + origin_[0], points[3] + origin_[1]};
      if (sink_.segment(from, to) == 2) return Step::Abandon;
    }
    pen_->x = pen_->toX, pen_->y = pen_->toY;
    return Step::Next;
  }

  Step arc(double start, double end, double radius, int direction) {
    double centre[2], mapped[2];
    return StrokeGlyphArc(sink_, pen_, start, end, radius, matrix_, origin_, rotation_, down_, direction, centre,
                          mapped) == 2
               ? Step::Abandon
               : Step::Next;
  }

  Step bulge(int dx, int dy, int b) {
    pen_->toX = pen_->x + dx * *scale_;
    pen_->toY = pen_->y + dy * *scale_;
    double points[4] = {pen_->x, pen_->y, pen_->toX, pen_->toY};
    TransformPoints2x2(points, matrix_, points);
    // The chord is measured after mapping, so radius and angles belong to the drawing, and
    // rotation_ is not added as it is for the octant arcs.
    const double chord = std::hypot(points[2] - points[0], points[3] - points[1]);
    if (b != 0 && down_ && chord > 0) {
      const double direction = std::atan2(points[3] - points[1], points[2] - points[0]);
      // k is the tangent of a quarter of the sweep. With b 127 and a chord of 10, k is 1, the
      // radius 2.5 + 2.5 = 5 and half a right angle, so the arc is a half circle.
      const double k = std::abs(b) / 127.0;
      const double radius = chord / (4 * k) + k * chord / 4;
      const double half = 2 * std::atan(k);
      // The arc must run counter-clockwise, so a negative bulge is started from the chord's second
      // end. For a chord from (0, 0) to (10, 0), b 127 starts at 180 degrees and passes below the
      // chord, while b -127 starts at 0 and passes above; both have their centre at (5, 0).
      const double start = normalised(b < 0 ? direction + kPi / 2 - half : direction - kPi / 2 - half);
      const double *base = b < 0 ? points + 2 : points;
      const double centre[2] = {base[0] - radius * std::cos(start) + origin_[0],
                                base[1] - radius * std::sin(start) + origin_[1]};
      if (sink_.bulge(centre, radius, start, normalised(start + 2 * half)) == 2) return Step::Abandon;
    }
    pen_->x = pen_->toX, pen_->y = pen_->toY;
    return Step::Next;
  }

  Step subshape(Reader *codes) {
    int number, first;
    bool extended = false;
    int x = 0, y = 0, w = 0, h = 0;
    // A Unicode font gives the number in two bytes, high byte first. Other fonts give one byte,
    // where 0 announces the extended form: a two-byte number, a signed offset, then a width and a
    // height.
    if (font_.unicode) {
      int low;
      if (!codes->u(&first) || !codes->u(&low)) return Step::End;
      number = first * 256 + low;
    } else {
      if (!codes->u(&first)) return Step::End;
      number = first;
      if (first == 0) {
        int high, low;
        if (!codes->u(&high) || !codes->u(&low) || !codes->s(&x) || !codes->s(&y) || !codes->u(&w) ||
            !codes->u(&h))
          return Step::End;
        number = high * 256 + low;
        extended = true;
      }
    }
    // Both limits are tested before the fetch. Depth counts from 0 at the outermost glyph, so a
    // call made at depth 16 is refused.
    if (depth_ + 1 > kMaxSubshapeDepth || ++*calls_ > kMaxSubshapeCalls) {
      sink_.report(kGlyphNestedTooDeep);
      return Step::Abandon;
    }
    double origin[2] = {origin_[0], origin_[1]};
    double matrix[4] = {matrix_[0], matrix_[1], matrix_[2], matrix_[3]};
    const double savedX = pen_->x, savedY = pen_->y;
    if (extended) {
      // The offset is counted from the pen and moved into the origin, and the pen then restarts at
      // zero; without that reset its position would count twice.
      const double at[2] = {x * *scale_ + pen_->x, y * *scale_ + pen_->y};
      origin[0] += at[0] * matrix_[0] + at[1] * matrix_[2];
      origin[1] += at[0] * matrix_[1] + at[1] * matrix_[3];
      pen_->x = pen_->y = 0;
      // A font without its extents keeps the subshape at its own size.
      double rows[4] = {font_.below > 0 ? w / font_.below : 1, 0, 0, font_.above > 0 ? h / font_.above : 1};
      // The stretch stands on the left, so it acts along the glyph's own axes before the slant and
      // rotation held in matrix_.
      TransformPoints2x2(rows, matrix_, matrix);
    }
    int length = 0;
    const unsigned char *nested = sink_.fetch(number, &length);
    // No message is given here, because fetch has already reported the missing subshape.
    if (nested == nullptr) return Step::Abandon;
    const int result =
        walk(sink_, font_, nested, length, origin, matrix, pen_, scale_, rotation_, vertical_, depth_ + 1, calls_);
    // The if governs both assignments, joined by a comma. Numbers from 256 up give the pen back
    // its place from before the call; for smaller ones it stays where the subshape left it.
    if (number >= 256) pen_->x = savedX, pen_->y = savedY;
    return result == 2 ? Step::Abandon : Step::Next;
  }

  // Operands are read before perform is looked at, so a skipped command leaves the reader at the
  // next code.
  Step command(int code, bool perform, Reader *codes) {
    int a, b, c, d, e;
    switch (code) {
    case 0: return Step::End;
    case 1:
      if (perform) down_ = true;
      return Step::Next;
    case 2:
      if (perform) down_ = false;
      return Step::Next;
    case 3:
      if (!codes->u(&a)) return Step::End;
      if (perform && a != 0) *scale_ /= a;
      return Step::Next;
    case 4:
      if (!codes->u(&a)) return Step::End;
      if (perform && std::isfinite(*scale_ * a)) *scale_ *= a;
      return Step::Next;
    case 5:
      if (!perform) return Step::Next;
      // The stack holds five positions and a sixth push abandons the glyph. As each level has its
      // own, a subshape cannot pop what its caller stored.
      if (stored_ == 5) {
        sink_.report(kGlyphStackFull);
        return Step::Abandon;
      }
      stack_[stored_][0] = pen_->x, stack_[stored_][1] = pen_->y;
      ++stored_;
      return Step::Next;
    case 6:
      if (!perform) return Step::Next;
      if (stored_ == 0) {
        sink_.report(kGlyphStackEmpty);
        return Step::Abandon;
      }
      --stored_;
      pen_->x = stack_[stored_][0], pen_->y = stack_[stored_][1];
      return Step::Next;
    case 7: return subshape(codes);
    case 8:
      if (!codes->s(&a) || !codes->s(&b)) return Step::End;
      return perform ? move(a, b) : Step::Next;
    case 9:
      // When skipped, the loop still runs on to the closing 0 0 pair, since only that pair shows
      // where the command ends.
      for (;;) {
        if (!codes->s(&a) || !codes->s(&b)) return Step::End;
        if (a == 0 && b == 0) return Step::Next;
        if (perform && move(a, b) == Step::Abandon) return Step::Abandon;
      }
    case 10: {
      if (!codes->u(&a) || !codes->s(&b)) return Step::End;
      const bool clockwise = b < 0;
      const int octants = b & 0x7F;
      // The upper bits give the starting octant and the low four the octants swept: 0x12 starts at
      // 45 degrees and sweeps 90, ending at 135.
      const double start = (octants >> 4) * kPi / 4, sweep = (octants & 15) * kPi / 4;
      return arc(start, clockwise ? start - sweep : start + sweep, a * *scale_, clockwise ? -1 : 1);
    }
    case 11: {
      if (!codes->u(&a) || !codes->u(&b) || !codes->u(&c) || !codes->u(&d) || !codes->s(&e)) return Step::End;
      const int m = std::abs(e);
      int octant = m >> 4, count = m & 15;
      // Offsets count in 256ths of an octant: a of 128 shifts the start by 22.5 degrees. The
      // radius has two bytes, high first, so 1 and 44 make 300 font units.
      double startOffset = a * 45.0 / 256, endOffset = b * 45.0 / 256;
      if (e < 0) count = -count, startOffset = -startOffset, endOffset = -endOffset;
      const double start = (octant * 45 + startOffset) * kDegree;
      const double end = ((octant + count) * 45 + endOffset) * kDegree;
      return arc(start, end, (c * 256 + d) * *scale_, e < 0 ? -1 : 1);
    }
    case 12:
      if (!codes->s(&a) || !codes->s(&b) || !codes->s(&c)) return Step::End;
      return bulge(a, b, c);
    case 13:
      for (;;) {
        if (!codes->s(&a) || !codes->s(&b)) return Step::End;
        // The closing pair has no bulge byte, so it must be tested before the third read, which
        // would otherwise swallow the next code.
        if (a == 0 && b == 0) return Step::Next;
        if (!codes->s(&c)) return Step::End;
        if (bulge(a, b, c) == Step::Abandon) return Step::Abandon;
      }
    default:
      // The high four bits are the length and the low four the direction: 0x2C moves 2 units along
      // direction 12, by (0, -2).
      return perform ? move((code >> 4) * kDirections[code & 15][0], (code >> 4) * kDirections[code & 15][1])
                     : Step::Next;
    }
  }

  GlyphSink &sink_;
  const GlyphFontFacts &font_;
  double origin_[2], matrix_[4];
  GlyphPen *pen_;
  double *scale_;
  double rotation_;
  int vertical_, depth_;
  int *calls_;
  bool down_ = true;
  double stack_[5][2] = {};
  int stored_ = 0;
};

int walk(GlyphSink &sink, const GlyphFontFacts &font, const unsigned char *codes, int length, const double origin[2],
         const double matrix[4], GlyphPen *pen, double *scale, double rotation, int vertical, int depth, int *calls) {
  Walk glyph(sink, font, origin, matrix, pen, scale, rotation, vertical, depth, calls);
  // Null codes or a length of 0 or less become an empty reader, so the glyph ends normally at
  // once.
  return glyph.run(Reader{codes, codes != nullptr && length > 0 ? length : 0});
}

} // namespace

int WalkGlyph(GlyphSink &sink, const GlyphFontFacts &font, const unsigned char *codes, int length,
              const double origin[2], const double matrix[4], GlyphPen *pen, double *scale, double rotation,
              int vertical, int depth) {
  // One counter for the outermost glyph is passed down by pointer, so the call limit covers the
  // whole tree of subshapes and not each level.
  int calls = 0;
  return walk(sink, font, codes, length, origin, matrix, pen, scale, rotation, vertical, depth, &calls);
}
