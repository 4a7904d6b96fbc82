// Tolerance frames burnt into the raster: every symbol against its golden
// picture and against the symbol table drawn by cairo, the unit factor,
// frames of one, two and composite rows against the strokes worked by hand
// from the layout rules, the dimension style and its overrides, damaged
// tolerances failing cleanly, and a drawing's tolerance burnt by GBURN.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/db/entlist.h"
#include "host/db/symtab.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/tests/burntest.h"
#include "plugin/rasterize/tests/fonttest.h"
#include "plugin/rasterize/tests/kindtest.h"
#include "plugin/rasterize/tests/shapefontmaker.h"
#include "plugin/rasterize/tests/strokedrawing.h"
#include "plugin/rasterize/shapefont.h"
#include "plugin/rasterize/tolerancewriter.h"
#include "plugin/shell/catalog.h"

using namespace shapefontmaker;
using namespace strokedrawing;
using testsupport::BitmapModel;
using writertest::Burn;

namespace {

constexpr double kPi = std::numbers::pi;

// above 10: '1' a bar of the full height, then 6 of space; 'A' the bar and
// a foot of 8, then 12 from its start.
const std::vector<Glyph> kGlyphs = {
    info("frames", 10, 2),
    {49, "one", {1, 0xA4, 2, 0xAC, 2, 0x60, 0}},
    {65, "A", {1, 0xA4, 2, 0xAC, 1, 0x80, 2, 0x40, 0}},
    {63, "Q", {2, 0x80, 0}},
};

// Each test runs with the one small shape font at hand, so every text width can be worked out by
// hand. The glyphs stand 10 font units high, so a text height of 0.18 makes a unit 0.018: '1'
// advances 6 units, which is 0.108, and 'A' advances 12, which is 0.216. Changing a glyph changes
// the numbers expected in all the layout tests below.
class ToleranceTest : public fonttest::FontEditTest {
protected:
  // The font goes by the name frames.shx here while addStyles asks for "frames": a style's font
  // file may leave the ending out, as the message naming gone.shx for the font "gone" also shows.
  ToleranceTest() : FontEditTest("frames.shx", kGlyphs) {}
};

// A text style of font and a dimension style of height and gap using it.
void addStyles(host::Database &db, const std::string &dimension, double height, double gap,
               const std::string &font = "frames") {
  // The text style goes in first because the dimension style refers to it by the id that addRecord
  // hands back. It is named after the dimension style, FRAMES giving FRAMESTEXT, so several calls
  // can share one drawing if their dimension names differ. The tests here open their burn session
  // before they add styles. A failed ASSERT leaves only this helper, and the calling test goes on.
  auto style = std::make_unique<host::TextStyleRecord>(dimension + "TEXT");
  style->fontFile = font;
  host::ObjectId id;
  ASSERT_EQ(db.addRecord(host::TableKind::Style, std::move(style), &id), host::Es::Ok);
  auto dim = std::make_unique<host::DimStyleRecord>(dimension);
  dim->textHeight = height, dim->gap = gap, dim->textStyle = id;
  ASSERT_EQ(db.addRecord(host::TableKind::DimStyle, std::move(dim)), host::Es::Ok);
}

// The group codes carry the frame: 3 the dimension style by name, 10 the insertion point, 1 the
// text and 11 the direction of the frame's x axis. In the text, {\Fgdt;a} is the symbol for the
// letter a, %%v is a separator between cells, a newline starts the next row, and other characters
// are drawn in the style's font.
host::GroupList tolerance(const std::string &style, double x, double y, const std::string &text,
                          host::Point3d direction = {1, 0, 0}) {
  return {{0, "TOLERANCE"}, {3, style}, {10, host::Point3d{x, y, 0}}, {1, text}, {11, direction}};
}

// Extended data overriding the text height and the gap.
host::GroupList withOverrides(host::GroupList groups, double height, double gap) {
  // Extended data begins at group -3 and so stands after the ordinary groups. Each override is a
  // pair in fixed order: a 1070 naming the dimension variable, 140 for text height or 147 for gap,
  // then a 1040 with its value. Splitting or swapping a pair would attach the value to the wrong
  // variable. The list is a copy, so the caller's groups stay as they were.
  groups.insert(groups.end(), {{-3}, {1001, "ACAD"}, {1000, PromptText(767)}, {1070, 140}, {1040, height},
                               {1070, 147}, {1040, gap}});
  return groups;
}

// The tolerance kind run on the entity the way the walk runs it.
int burnTolerance(const host::GroupList &groups, int width = 3) {
  // Makes a real entity from the groups and passes its name to the writer, so the reading of
  // styles and extended data is tested along with the drawing. The tests call it inside
  // Burn::burn, whose raster takes the ink. It returns the writer's result: 0 for an entity that
  // is done, also when there was nothing to draw, and 2 for one that failed. The default width of
  // 3 is the pen width the stroke comparisons use.
  ads_name name;
  kindtest::make(groups, name);
  kindtest::Call call(name, width, "", "");
  return RasterizeToleranceKind(&call.call);
}

// The symbol table written out again from its description: strokes about
// the centre in table units.
struct Strokes {
  // Lengths stay in table units until placed() turns them into drawing units. The symbol's centre
  // is the origin and y points up, so one description serves every size and position.
  std::vector<Line> lines;
  std::vector<Circle> circles;
  std::vector<Arc> arcs;
  void line(double x0, double y0, double x1, double y1) { lines.push_back({x0, y0, x1, y1}); }
  // An arrow from base to tip with its head at the shaft's end.
  void arrow(double bx, double by, double ex, double ey, double tx, double ty) {
    line(bx, by, ex, ey);
    // The ends of the head's base lie at a fixed offset from the shaft's end, which is square to
    // the shaft only when the arrow points up and to the right at 45 degrees, as both users of
    // this method do. For a shaft ending at (0.031, 0.031) they are (0.0695, -0.0071) and
    // (-0.0075, 0.0691). An arrow in another direction would get a skewed head.
    const double c[2] = {ex + 0.0385, ey - 0.0381}, d[2] = {ex - 0.0385, ey + 0.0381};
    line(c[0], c[1], d[0], d[1]);
    line(tx, ty, c[0], c[1]);
    line(tx, ty, d[0], d[1]);
  }
  // Placed at centre with u drawing units a table unit.
  Strokes placed(double cx, double cy, double u) const {
    // Scales about the symbol's centre first and then moves, so cx and cy are in drawing units.
    // Arc angles pass through unchanged, which is right because the scale is the same in x and y
    // and nothing is turned; a turned frame has to be worked out line by line. With u = 1 it is a
    // plain shift.
    Strokes out;
    for (const Line &l : lines) out.lines.push_back({cx + l.x0 * u, cy + l.y0 * u, cx + l.x1 * u, cy + l.y1 * u});
    for (const Circle &c : circles) out.circles.push_back({cx + c.cx * u, cy + c.cy * u, c.r * u});
    for (const Arc &a : arcs) out.arcs.push_back({cx + a.cx * u, cy + a.cy * u, a.r * u, a.start, a.end});
    return out;
  }
  void add(const Strokes &other) {
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    circles.insert(circles.end(), other.circles.begin(), other.circles.end());
    arcs.insert(arcs.end(), other.arcs.begin(), other.arcs.end());
  }
};

// Width of each symbol's cell in table units, indexed by letter minus 'a'. The strokes are centred
// in that width: entry 13 is 0.47 and its base line starts at -0.235, half of it. Some cells are
// wider than the ink, such as entry 0, with 0.27 for strokes from -0.13 to 0.13. The order must
// match the cases of symbolStrokes and the golden pictures.
constexpr double kAdvances[19] = {0.27, 0.27, 0.27, 0.27, 0.36, 0.27, 0.36, 0.37, 0.27, 0.36,
                                  0.36, 0.36, 0.27, 0.47, 0.18, 0.27, 0.27, 0.27, 0.27};

// The table is held here a second time, apart from the writer's, so a wrong number in the writer
// shows up as a difference. The index is the symbol's letter minus 'a', 0 to 18; another value
// gives no strokes. Angles are in radians, and 0 to pi is the upper half of a circle.
Strokes symbolStrokes(int index) {
  Strokes s;
  auto circle = [&](double r) { s.circles.push_back({0, 0, r}); };
  switch (index) {
  case 0: circle(0.09), s.line(0.13, 0, -0.13, 0), s.line(0, 0.13, 0, -0.13); break;
  case 1: circle(0.09), circle(0.136); break;
  case 2: s.line(0.135, 0, -0.135, 0), s.line(-0.05, -0.09, 0.05, -0.09), s.line(-0.05, 0.09, 0.05, 0.09); break;
  case 3: s.line(-0.13, -0.13, 0.025, 0.14), s.line(-0.03, -0.13, 0.125, 0.14); break;
  case 4: s.line(0, 0.135, 0, -0.135), s.line(-0.18, -0.135, 0.18, -0.135); break;
  case 5: s.line(-0.135, -0.09, 0.135, -0.09), s.line(-0.135, -0.09, 0.135, 0.06); break;
  case 6: circle(0.09), s.line(-0.18, -0.135, -0.0256, 0.135), s.line(0.026, -0.135, 0.1804, 0.135); break;
  case 7: {
    // A parallelogram whose top edge is its bottom edge moved 0.1 to the right, each edge being
    // 0.27 long. From -0.186 to 0.184 it takes up 0.37, the whole of its cell in kAdvances.
    const double a[2] = {-0.186, -0.09}, b[2] = {0.084, -0.09}, c[2] = {-0.086, 0.09}, d[2] = {0.184, 0.09};
    s.line(a[0], a[1], b[0], b[1]), s.line(c[0], c[1], d[0], d[1]);
    s.line(a[0], a[1], c[0], c[1]), s.line(b[0], b[1], d[0], d[1]);
    break;
  }
  case 8: circle(0.135); break;
  case 9: s.line(-0.18, 0, 0.18, 0); break;
  // The half circle stands on a base at y = -0.09, not on the symbol's centre, so its top comes to
  // -0.09 + 0.18 = 0.09 and the figure is centred in height. Symbol 11 is the same arc without the
  // base.
  case 10: s.line(-0.18, -0.09, 0.18, -0.09), s.arcs.push_back({0, -0.09, 0.18, 0, kPi}); break;
  case 11: s.arcs.push_back({0, -0.09, 0.18, 0, kPi}); break;
  case 12: s.arrow(-0.135, -0.135, 0.031, 0.031, 0.135, 0.135); break;
  case 13:
    s.line(-0.235, -0.135, -0.038, -0.135);
    // The second arrow is the first moved 0.197 to the right. The base line above ends at -0.235 +
    // 0.197 = -0.038, exactly where the second shaft starts, so it joins the two feet.
    for (double shift : {0.0, 0.197}) s.arrow(-0.235 + shift, -0.135, -0.068 + shift, 0.032, 0.035 + shift, 0.135);
    break;
  case 14: circle(0.09), s.line(0.078, 0.134, -0.078, -0.134); break;
  case 15:
    circle(0.13);
    s.line(0, -0.07, 0.057, 0.075), s.line(0.057, 0.075, 0.057, -0.07);
    s.line(0, -0.07, -0.057, 0.075), s.line(-0.057, -0.07, -0.057, 0.075);
    break;
  case 16: circle(0.13), s.line(-0.045, -0.07, 0.038, -0.07), s.line(-0.045, -0.07, -0.045, 0.0745); break;
  case 17: {
    circle(0.13);
    // Only half of the S is listed. The other half is the same ten points negated and taken in
    // reverse, so the path runs on through the middle from (-0.0234, 0.0078) to (0.0234, -0.0078)
    // and ends opposite its start. That makes 20 points and 19 lines, symmetric about (-0.0025,
    // 0.0054), the offset added to each point below.
    const double q[10][2] = {{0.0456, 0.0486},  {0.0317, 0.0625},  {0.0115, 0.0694},  {-0.0163, 0.0694},
                             {-0.0367, 0.0627}, {-0.0505, 0.0488}, {-0.0505, 0.0351}, {-0.0437, 0.0215},
                             {-0.0365, 0.0144}, {-0.0234, 0.0078}};
    std::vector<std::pair<double, double>> path;
    for (const auto &p : q) path.emplace_back(p[0], p[1]);
    for (int i = 9; i >= 0; --i) path.emplace_back(-q[i][0], -q[i][1]);
    for (size_t i = 1; i < path.size(); ++i)
      s.line(-0.0025 + path[i - 1].first, 0.0054 + path[i - 1].second, -0.0025 + path[i].first,
             0.0054 + path[i].second);
    break;
  }
  case 18:
    circle(0.13);
    s.line(-0.0463, 0.0744, -0.0463, -0.0706), s.line(0.0159, -0.0011, -0.0463, -0.0011);
    s.line(-0.0463, 0.0744, 0.0159, 0.0744);
    // The start angle is greater than the end angle, so the arc passes through 0 and bulges to the
    // right. It closes the bow of the P: its ends are at 0.0366 + 0.0377 = 0.0743 and 0.0366 -
    // 0.0377 = -0.0011, where the two horizontal lines stop.
    s.arcs.push_back({0.0159, 0.0366, 0.0377, 3 * kPi / 2, kPi / 2});
    break;
  default: break;
  }
  return s;
}

// Ours lies within the strokes with round ends, and the strokes with
// square ends are all burnt (each within one pixel): the engine's pen ends
// and joins lines between the two.
// The engine's pixel coordinates name pixel centres, cairo's pixel corners:
// the strokes move half a pixel right and down.
void expectStrokes(const Burn &b, const BitmapModel &ours, const Strokes &given, double width) {
  // Without a least amount of ink an empty picture would pass the first comparison below, since
  // nothing burnt means nothing burnt astray.
  EXPECT_GT(writertest::inkCount(ours), 200u);
  // Half a pixel in drawing units, which is 0.005 at 100 pixels to the unit. It is added in x and
  // taken from y because y points up in the drawing while rows count downwards.
  const double half = 0.5 / writertest::kScale;
  Strokes s = given.placed(half, -half, 1);
  // The round ends give the largest shape allowed and the square ends the smallest one required,
  // so each serves in one direction only. Testing against a single cairo picture both ways would
  // fail on the line ends, where the engine's pen lies between the two.
  const BitmapModel round = cairoStrokes(b, s.lines, s.circles, width, s.arcs, CAIRO_LINE_CAP_ROUND);
  const BitmapModel square = cairoStrokes(b, s.lines, s.circles, width, s.arcs, CAIRO_LINE_CAP_BUTT);
  EXPECT_EQ(strays(ours, round), "") << "burnt where cairo did not draw";
  EXPECT_EQ(strays(square, ours), "") << "cairo drew where nothing was burnt";
}

// The picture's window of columns x0 .. x0 + w and rows y0 .. y0 + h as
// rows of '#' (ink) and '.'.
std::vector<std::string> window(const BitmapModel &m, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  // The window is not checked against the raster's edges, so the caller has to choose one that
  // lies inside.
  std::vector<std::string> rows;
  for (uint32_t y = y0; y < y0 + h; ++y) {
    std::string row;
    for (uint32_t x = x0; x < x0 + w; ++x) row += m.get(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Each symbol at 50 pixels a table unit, pen 1, in a window of 30 x 17
// pixels about its centre; looked at once as a picture.
const char *const kGolden[19][17] = {
  // 0 (a)
  {
      "..............................",
      "..............................",
      "...............#..............",
      "...............#..............",
      ".............#####............",
      "............#..#..#...........",
      "...........#...#...#..........",
      "...........#...#...#..........",
      ".........##############.......",
      "...........#...#...#..........",
      "...........#...#...#..........",
      "............#..#..#...........",
      ".............#####............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "..............................",
  },
  // 1 (b)
  {
      "..............................",
      "..............................",
      ".............#####............",
      "...........##.....##..........",
      "..........#..#####..#.........",
      "..........#.#.....#.#.........",
      ".........#.#.......#.#........",
      ".........#.#.......#.#........",
      ".........#.#.......#.#........",
      ".........#.#.......#.#........",
      ".........#.#.......#.#........",
      "..........#.#.....#.#.........",
      "..........#..#####..#.........",
      "...........##.....##..........",
      ".............#####............",
      "..............................",
      "..............................",
  },
  // 2 (c)
  {
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "............#######...........",
      "..............................",
      "..............................",
      "..............................",
      "........###############.......",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "............#######...........",
      "..............................",
      "..............................",
      "..............................",
  },
  // 3 (d)
  {
      "..............................",
      "................#....#........",
      "...............#....#.........",
      "...............#....#.........",
      "..............#....#..........",
      "..............#....#..........",
      ".............#....#...........",
      ".............#....#...........",
      "............#....#............",
      "...........#....#.............",
      "...........#....#.............",
      "..........#....#..............",
      "..........#....#..............",
      ".........#....#...............",
      ".........#....#...............",
      "........#....#................",
      "..............................",
  },
  // 4 (e)
  {
      "..............................",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "...............#..............",
      "......###################.....",
      "..............................",
  },
  // 5 (f)
  {
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      ".....................##.......",
      "....................#.........",
      "..................##..........",
      "................##............",
      "...............#..............",
      ".............##...............",
      "...........##.................",
      "..........#...................",
      "........###############.......",
      "..............................",
      "..............................",
      "..............................",
  },
  // 6 (g)
  {
      "..............................",
      "..............#.........#.....",
      ".............#.........#......",
      ".............#.........#......",
      "............######....#.......",
      "............#.....#...#.......",
      "...........#.......#.#........",
      "...........#.......#.#........",
      "..........##.......##.........",
      ".........#.#.......#..........",
      ".........#.#.......#..........",
      "........#...#.....#...........",
      "........#....######...........",
      ".......#.........#............",
      ".......#.........#............",
      "......#.........#.............",
      "..............................",
  },
  // 7 (h)
  {
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "...........##############.....",
      "..........#............#......",
      "..........#............#......",
      ".........#............#.......",
      ".........#............#.......",
      "........#............#........",
      "........#............#........",
      ".......#............#.........",
      ".......#............#.........",
      "......##############..........",
      "..............................",
      "..............................",
      "..............................",
  },
  // 8 (i)
  {
      "..............................",
      "..............................",
      ".............#####............",
      "...........##.....##..........",
      "..........#.........#.........",
      "..........#.........#.........",
      ".........#...........#........",
      ".........#...........#........",
      ".........#...........#........",
      ".........#...........#........",
      ".........#...........#........",
      "..........#.........#.........",
      "..........#.........#.........",
      "...........##.....##..........",
      ".............#####............",
      "..............................",
      "..............................",
  },
  // 9 (j)
  {
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "......###################.....",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      "..............................",
  },
  // 10 (k)
  {
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      ".............#######..........",
      "...........##.......##........",
      "..........##.........##.......",
      ".........##...........##......",
      "........##.............##.....",
      "........#...............#.....",
      ".......#.................#....",
      ".......#.................#....",
      ".......#.................#....",
      "......####################....",
      "..............................",
      "..............................",
      "..............................",
  },
  // 11 (l)
  {
      "..............................",
      "..............................",
      "..............................",
      "..............................",
      ".............#######..........",
      "...........##.......##........",
      "..........##.........##.......",
      ".........##...........##......",
      "........##.............##.....",
      "........#...............#.....",
      ".......#.................#....",
      ".......#.................#....",
      ".......#.................#....",
      ".......#.................#....",
      "..............................",
      "..............................",
      "..............................",
  },
  // 12 (m)
  {
      "..............................",
      ".....................##.......",
      "....................##........",
      "..................##.#........",
      ".................#..#.........",
      "...............##...#.........",
      "................##.#..........",
      "................##.#..........",
      "...............#..#...........",
      "..............#...............",
      ".............#................",
      "............#.................",
      "...........#..................",
      "..........#...................",
      ".........#....................",
      "........#.....................",
      "..............................",
  },
  // 13 (n)
  {
      "..............................",
      "................##........##..",
      "..............##.#......###...",
      "............##..#.....##..#...",
      "..........##....#...##...#....",
      "...........#...#.....#...#....",
      "............#..#.....##.#.....",
      "...........#.##.....#.#.#.....",
      "..........#...#....#...#......",
      ".........#........#...........",
      "........#........#............",
      ".......#.........#............",
      "......#.........#.............",
      ".....#.........#..............",
      "....#.........#...............",
      "...###########................",
      "..............................",
  },
  // 14 (o)
  {
      "..............................",
      "...................#..........",
      "..................#...........",
      "..................#...........",
      ".............#####............",
      "............#....##...........",
      "...........#....#..#..........",
      "...........#....#..#..........",
      "...........#...#...#..........",
      "...........#..#....#..........",
      "...........#..#....#..........",
      "............##....#...........",
      ".............#####............",
      "............#.................",
      "............#.................",
      "...........#..................",
      "..............................",
  },
  // 15 (p)
  {
      "..............................",
      "..............................",
      ".............#####............",
      "...........##.....##..........",
      "..........#.#.....#.#.........",
      "..........#.#.....#.#.........",
      ".........#..##...##..#........",
      ".........#..##...##..#........",
      ".........#..#.#.#.#..#........",
      ".........#..#.#.#.#..#........",
      ".........#..#.#.#.#..#........",
      "..........#.#..#..#.#.........",
      "..........#.#..#..#.#.........",
      "...........##.....##..........",
      ".............#####............",
      "..............................",
      "..............................",
  },
  // 16 (q)
  {
      "..............................",
      "..............................",
      ".............#####............",
      "...........##.....##..........",
      "..........#..#......#.........",
      "..........#..#......#.........",
      ".........#...#.......#........",
      ".........#...#.......#........",
      ".........#...#.......#........",
      ".........#...#.......#........",
      ".........#...#.......#........",
      "..........#..#......#.........",
      "..........#..#####..#.........",
      "...........##.....##..........",
      ".............#####............",
      "..............................",
      "..............................",
  },
  // 17 (r)
  {
      "..............................",
      "..............................",
      ".............#####............",
      "...........##.....##..........",
      "..........#...##....#.........",
      "..........#.##..##..#.........",
      ".........#..#........#........",
      ".........#...###.....#........",
      ".........#......##...#........",
      ".........#.......#...#........",
      ".........#...#...#...#........",
      "..........#..#####..#.........",
      "..........#.........#.........",
      "...........##.....##..........",
      ".............#####............",
      "..............................",
      "..............................",
  },
  // 18 (s)
  {
      "..............................",
      "..............................",
      ".............#####............",
      "...........##.....##..........",
      "..........#..####...#.........",
      "..........#..#..##..#.........",
      ".........#...#...##..#........",
      ".........#...#....#..#........",
      ".........#...######..#........",
      ".........#...#..##...#........",
      ".........#...#.......#........",
      "..........#..#......#.........",
      "..........#..#......#.........",
      "...........##.....##..........",
      ".............#####............",
      "..............................",
      "..............................",
  },
};

} // namespace

TEST_F(ToleranceTest, EachSymbolBurnsAsItsGoldenPicture) {
  Burn b(700, 40, "tolerance-golden");
  const double cy = 0.205, rowHeight = 0.3, scale = 0.5;
  // Centres are 36 pixels apart and the windows 30 wide, so no picture shows its neighbour's ink.
  // The extra 0.005, like the last digit of cy, puts the centre in the middle of a pixel; on a
  // pixel's edge, rounding could move a stroke by a whole column or row.
  auto centre = [](int i) { return 0.2 + 0.36 * i + 0.005; };
  const BitmapModel m = b.burn([&] {
    for (int i = 0; i < 19; ++i) {
      // The start is the lower left corner of the symbol's cell: half an advance left of the
      // centre and half a row below it. For the first symbol that is 0.205 - 0.0675 = 0.1375 and
      // 0.205 - 0.15 = 0.055. The symbol is centred in the row's height, so the row can be higher
      // than the symbol.
      const double start[2] = {centre(i) - kAdvances[i] * scale / 2, cy - rowHeight / 2};
      double advance = 0;
      EXPECT_EQ(DrawToleranceSymbol('a' + i, start, rowHeight, &advance, scale, nullptr, 1, nullptr), 1) << i;
      EXPECT_NEAR(advance, kAdvances[i] * scale, 1e-12) << i;
    }
  });
  // With this variable set, the whole strip is written out before any comparison, so the picture
  // is there to look at even when the symbols below do not match.
  if (const char *dump = std::getenv("TOLERANCE_GOLDEN_PBM")) testsupport::writePbm(dump, m);
  for (int i = 0; i < 19; ++i) {
    // The column must be at least 15 and the row at least 8, since the subtraction is unsigned and
    // would wrap to a huge number. The first symbol's centre is in column 20, so its window starts
    // at column 5.
    const auto x0 = static_cast<uint32_t>(std::floor(b.column(centre(i)))) - 15;
    const auto y0 = static_cast<uint32_t>(std::floor(b.row(cy))) - 8;
    const std::vector<std::string> ours = window(m, x0, y0, 30, 17);
    std::string printed;
    bool same = true;
    for (int r = 0; r < 17; ++r) {
      // The rows are collected in the form of an entry of kGolden, so the message of a failed
      // symbol shows the burnt picture ready to be set beside the expected one.
      printed += "    \"" + ours[static_cast<size_t>(r)] + "\",\n";
      // A golden entry with too few rows is filled up with null pointers, and comparing a string
      // with null is undefined. The test for null comes first and turns such an entry into a plain
      // mismatch.
      same = same && kGolden[i][r] != nullptr && ours[static_cast<size_t>(r)] == kGolden[i][r];
    }
    EXPECT_TRUE(same) << "symbol " << i << " (" << char('a' + i) << ") burnt as\n    {\n" << printed << "    },";
  }
}

TEST_F(ToleranceTest, EachSymbolIsTheTableDrawnByCairo) {
  Burn b(1300, 550, "tolerance-table");
  const double rowHeight = 1, scale = 2;
  Strokes all;
  const BitmapModel m = b.burn([&] {
    for (int i = 0; i < 19; ++i) {
      const double cx = 0.7 + 1.2 * (i % 10), cy = 4 - 2.4 * (i / 10);
      const double start[2] = {cx - kAdvances[i] * scale / 2, cy - rowHeight / 2};
      double advance = 0;
      EXPECT_EQ(DrawToleranceSymbol('a' + i, start, rowHeight, &advance, scale, nullptr, 3, nullptr), 1) << i;
      all.add(symbolStrokes(i).placed(cx, cy, scale));
    }
  });
  expectStrokes(b, m, all, 3);
}

// Sizes pass through the unit factor: 13.9 times larger on a raster in
// millimetres at the same size scale. Symbol characters are those of the
// catalogue, in order; others are no symbols and draw nothing.
TEST_F(ToleranceTest, SymbolsAndSizesFollowTheUnitsAndTheCatalogue) {
  Burn b(100, 100, "tolerance-units");
  // The units belong to the current raster layer, or to the general settings when there is none.
  // This is a reference to the shared state itself, so what is assigned through it is what the
  // drawing functions read.
  RastLayerState &state = RastLayerTable.current ? *RastLayerTable.current : RasterSettings;
  // Kept so the shared units can be put back at the end of the burn. The checks in between are
  // EXPECTs, which carry on after a failure; an ASSERT would leave the lambda early and the
  // changed units would stay.
  const int units = state.units;
  const double start[2] = {0, 0};
  double inches = 0, millimetres = 0, factor = 0;
  b.burn([&] {
    state.units = 1;
    EXPECT_EQ(DrawToleranceSymbol('h', start, 0.01, &inches, 0.01, nullptr, 1, nullptr), 1);
    EXPECT_EQ(SymbolHeightFactor('h', &factor), 1);
    // The height of the symbol's strokes, from -0.09 to 0.09. In the second setting it grows by
    // the same 13.9 as the advance, so a symbol keeps its proportions in either unit.
    EXPECT_DOUBLE_EQ(factor, 0.18);
    state.units = 2;
    EXPECT_EQ(DrawToleranceSymbol('h', start, 0.01, &millimetres, 0.01, nullptr, 1, nullptr), 1);
    EXPECT_EQ(SymbolHeightFactor('h', &factor), 1);
    EXPECT_DOUBLE_EQ(factor, 0.18 * 13.9);
    EXPECT_DOUBLE_EQ(UnitLength(0.09, 2), 0.09 * 13.9 * 2);
    state.units = units;
  });
  // The advance is the table's width times the size scale and the unit factor: 0.37 * 0.01 =
  // 0.0037, and with 13.9 it is 0.05143.
  EXPECT_DOUBLE_EQ(inches, 0.0037);
  EXPECT_DOUBLE_EQ(millimetres, 0.0037 * 13.9);
  int index = -1;
  EXPECT_EQ(SymbolIndex('a', &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(SymbolIndex('s', &index), 1);
  EXPECT_EQ(index, 18);
  double advance = -1;
  // One past the last symbol, a capital that must not be taken for its small letter, zero, and a
  // code larger than one byte. All three functions have to refuse each of them with 0, which is
  // also how callers learn that there is no symbol.
  for (int other : {int{'t'}, int{'A'}, 0, 0x2300}) {
    EXPECT_EQ(SymbolIndex(other, &index), 0) << other;
    EXPECT_EQ(SymbolHeightFactor(other, &factor), 0) << other;
    EXPECT_EQ(DrawToleranceSymbol(other, start, 0.3, &advance, 1, nullptr, 1, nullptr), 0) << other;
  }
}

// Gap 0.05, text height 0.18 (the symbols' own): the row is 0.28 high,
// centred on the insertion point (1, 1.5). From x = 1.05: the position
// symbol (0.27 wide); a separator a gap after it; a gap on, '1' (0.108
// wide, less 0.3 of the height before the next separator); 'A'; the box
// ends a gap after the 'A' less 0.3 of the height.
TEST_F(ToleranceTest, OneRowIsLaidOutCellByCell) {
  Burn b(250, 250, "tolerance-one");
  addStyles(*WorkingDatabase(), "FRAMES", 0.18, 0.05);
  const BitmapModel m = b.burn(
      [&] { EXPECT_EQ(burnTolerance(tolerance("FRAMES", 1, 1.5, "{\\Fgdt;a}%%v1%%vA")), 0); });
  // The symbol's centre is 1.05 + 0.135 = 1.185 and the first separator 1.05 + 0.27 + 0.05 = 1.37.
  // The '1' starts at 1.42; adding 0.108, taking off 0.054 and adding the gap gives the separator
  // at 1.524. The 'A' starts at 1.574 and ends the box at 1.574 + 0.216 - 0.054 + 0.05 = 1.786.
  // The text stands a gap above the row's bottom, from 1.41 to 1.59.
  Strokes s = symbolStrokes(0).placed(1.185, 1.5, 1);
  for (const Line &l : std::vector<Line>{{1.37, 1.36, 1.37, 1.64},
                                         {1.42, 1.41, 1.42, 1.59},
                                         {1.524, 1.36, 1.524, 1.64},
                                         {1.574, 1.41, 1.574, 1.59},
                                         {1.574, 1.41, 1.718, 1.41},
                                         {1, 1.36, 1.786, 1.36},
                                         {1.786, 1.36, 1.786, 1.64},
                                         {1.786, 1.64, 1, 1.64},
                                         {1, 1.64, 1, 1.36}})
    s.lines.push_back(l);
  expectStrokes(b, m, s, 3);
  EXPECT_EQ(b.edit.s.out.find("not found"), std::string::npos) << b.edit.s.out;
}

// Style height 0.36, gap 0.1: a row of a symbol alone is 0.18 + 2 gaps
// high (the symbols keep their size at the style's own height); a row of
// text 0.36 + 2 gaps, directly below. Turned a quarter by the direction,
// about the insertion point (2, 1).
TEST_F(ToleranceTest, TwoRowsStackBelowEachOtherAndTurnWithTheFrame) {
  Burn b(300, 300, "tolerance-two");
  addStyles(*WorkingDatabase(), "TALL", 0.36, 0.1);
  const BitmapModel m = b.burn(
      [&] { EXPECT_EQ(burnTolerance(tolerance("TALL", 2, 1, "{\\Fgdt;j}\n1", {0, 1, 0})), 0); });
  // In the frame's own axes, then turned: (x, y) -> (2 - y, 1 + x).
  const std::vector<Line> own = {
      {0.1, 0, 0.46, 0},                                                     // the straightness symbol
      {0, -0.19, 0.56, -0.19}, {0.56, -0.19, 0.56, 0.19}, {0.56, 0.19, 0, 0.19}, {0, 0.19, 0, -0.19},
      {0.1, -0.65, 0.1, -0.29},                                              // '1'
      {0, -0.75, 0.308, -0.75}, {0.308, -0.75, 0.308, -0.19}, {0, -0.19, 0, -0.75}};
  // The upper row is 0.38 high, from 0.19 to -0.19, and the lower 0.56 high, down to -0.75. Each
  // row's box has its own width: 0.1 + 0.36 + 0.1 = 0.56 above and 0.1 + 0.216 - 0.108 + 0.1 =
  // 0.308 below. The lower box needs no top line in the list, because the bottom of the wider
  // upper box covers it.
  Strokes s;
  // A quarter turn to the left about the insertion point. The symbol's line from (0.1, 0) to
  // (0.46, 0) becomes the upright one from (2, 1.1) to (2, 1.46), and the lower row comes to lie
  // to the right of the upper one.
  for (const Line &l : own) s.line(2 - l.y0, 1 + l.x0, 2 - l.y1, 1 + l.x1);
  expectStrokes(b, m, s, 3);
}

// Overrides from the extended data: text height 0.36 over a style of 0.18
// (symbols twice their size), gap 0.1. Symbols, text and separators mixed:
// a character right after a symbol starts 0.135 heights further on; two
// separators draw one line; the row is 0.56 high.
TEST_F(ToleranceTest, ACompositeRowWithOverridesMixesSymbolsTextAndSeparators) {
  Burn b(400, 200, "tolerance-composite");
  // Both sizes differ from the overrides, so a writer that read only the style would give another
  // row height and other cell widths.
  addStyles(*WorkingDatabase(), "SMALL", 0.18, 0.02);
  const BitmapModel m = b.burn([&] {
    EXPECT_EQ(burnTolerance(withOverrides(tolerance("SMALL", 0.5, 1, "{\\Fgdt;n}%%v1{\\Fgdt;p}1%%v%%vA"), 0.36, 0.1)),
              0);
  });
  // Symbols are scaled by 0.36 / 0.18 = 2. The first is 0.94 wide and starts at 0.1, so its centre
  // is 0.57 and the separator follows at 0.1 + 0.94 + 0.1 = 1.14.
  Strokes s = symbolStrokes(13).placed(0.5 + 0.57, 1, 2);
  // A symbol after text starts right where the text's advance ends: 1.24 + 0.216 = 1.456, and half
  // of its width of 0.54 makes the centre 1.726. It ends at 1.996, and the next '1' stands 0.135 *
  // 0.36 = 0.0486 further on, at 2.0446. From there 0.216 - 0.108 + 0.1 leads to the separator at
  // 2.2526.
  s.add(symbolStrokes(15).placed(0.5 + 1.726, 1, 2));
  for (const Line &l : std::vector<Line>{{1.14, -0.28, 1.14, 0.28},         // separator
                                         {1.24, -0.18, 1.24, 0.18},         // '1'
                                         {2.0446, -0.18, 2.0446, 0.18},     // '1' after the symbol
                                         {2.2526, -0.28, 2.2526, 0.28},     // one separator for two
                                         {2.3526, -0.18, 2.3526, 0.18},     // 'A'
                                         {2.3526, -0.18, 2.6406, -0.18},
                                         {0, -0.28, 2.7766, -0.28},         // box
                                         {2.7766, -0.28, 2.7766, 0.28},
                                         {2.7766, 0.28, 0, 0.28},
                                         {0, 0.28, 0, -0.28}})
    s.line(0.5 + l.x0, 1 + l.y0, 0.5 + l.x1, 1 + l.y1);
  expectStrokes(b, m, s, 3);
}

// The box takes the tolerance's linetype; separators and symbols stay
// solid.
TEST_F(ToleranceTest, TheBoxIsDashedInTheLinetypeAndTheSeparatorsAreSolid) {
  Burn b(300, 250, "tolerance-dashed");
  addStyles(*WorkingDatabase(), "FRAMES", 0.18, 0.05);
  // The linetype has to be in the drawing before the entity names it in group 6. Dash and space
  // are equal, so about half of the box's length should be ink.
  kindtest::addLinetype("DASHES", {0.1, -0.1});
  host::GroupList groups = tolerance("FRAMES", 0.5, 1.5, "{\\Fgdt;a}%%v{\\Fgdt;j}");
  groups.push_back({6, "DASHES"});
  const BitmapModel m = b.burn([&] { EXPECT_EQ(burnTolerance(groups), 0); });
  // Box from x 0.5 to 0.5 + 0.05 + 0.27 + 0.05 (the separator) + 0.05 +
  // 0.36 + 0.05, y 1.36 to 1.64; the separator at x 0.87.
  size_t boxInk = 0, boxLength = 0, separatorInk = 0, separatorLength = 0;
  // The samples along the bottom edge run from 0.52 to 1.31 and so stay clear of the box's corners
  // at 0.5 and 1.33, where the upright sides could fill in a space.
  for (double x = 0.52; x < 1.31; x += 0.01, ++boxLength) boxInk += writertest::inkNear(m, b.column(x), b.row(1.36), 1);
  for (double y = 1.38; y < 1.62; y += 0.01, ++separatorLength)
    separatorInk += writertest::inkNear(m, b.column(0.87), b.row(y), 1);
  // With some 79 samples this asks for more than 23 and fewer than 56 with ink. The band about one
  // half is wide because the pen's width, the one-pixel reach of inkNear and the foot of the
  // separator all lengthen what counts as a dash. A solid line or a missing one falls outside it.
  EXPECT_GT(boxInk, boxLength * 3 / 10);
  EXPECT_LT(boxInk, boxLength * 7 / 10);
  // One sample without ink is enough to fail, so the separator may not pick up even a single space
  // of the linetype.
  EXPECT_EQ(separatorInk, separatorLength);
}

// A style height of 0 (or sizes that are no lengths, from the style or the
// extended data) takes the defaults: the frame is burnt as with height
// 0.18 and gap 0.09, not divided by zero.
TEST_F(ToleranceTest, AStyleHeightOfZeroAndSizesThatAreNoLengthsTakeTheDefaults) {
  const std::string text = "{\\Fgdt;a}%%v1";
  BitmapModel expected(0, 0);
  {
    // The picture with the default sizes given outright serves as the measure for all cases. The
    // inner block ends this session before the cases open theirs.
    Burn b(300, 200, "tolerance-default");
    addStyles(*WorkingDatabase(), "PLAIN", 0.18, 0.09);
    expected = b.burn([&] { EXPECT_EQ(burnTolerance(tolerance("PLAIN", 1, 1, text)), 0); });
    EXPECT_GT(writertest::inkCount(expected), 200u);
  }
  // The override sizes count only when overrides is true. Sizes that are valid in a case equal the
  // defaults, so one expected picture fits every case. This also means that a bad override may
  // fall back to the style or to the defaults without a visible difference. NaN has cases of its
  // own because every ordering comparison with it is false, so a test for "zero or less" alone
  // would let it through.
  struct Case {
    const char *label;
    double height, gap;
    bool overrides;
    double overrideHeight, overrideGap;
  } cases[] = {
      {"style height 0", 0, 0.09, false, 0, 0},
      {"negative style height and gap", -1, -0.5, false, 0, 0},
      {"style height not a number", std::nan(""), 0.09, false, 0, 0},
      {"overrides of 0 height and infinite gap", 0.18, 0.09, true, 0, INFINITY},
      {"overrides not numbers", 0.18, 0.09, true, std::nan(""), std::nan("")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The cases use the same style names again, so each starts over with a fresh state and an
    // empty font cache before its session opens.
    reset();
    FreeShapeFontCache();
    Burn b(300, 200, "tolerance-zero");
    addStyles(*WorkingDatabase(), "ZERO", c.height, c.gap);
    host::GroupList groups = tolerance("ZERO", 1, 1, text);
    if (c.overrides) groups = withOverrides(groups, c.overrideHeight, c.overrideGap);
    const BitmapModel m = b.burn([&] { EXPECT_EQ(burnTolerance(groups), 0); });
    // Compared both ways: this direction finds ink that should not be there, the next one finds
    // ink that is missing. Either alone would accept a frame with too few or too many lines.
    EXPECT_EQ(strays(m, expected), "");
    EXPECT_EQ(strays(expected, m), "");
  }
}

// Texts and styles a drawing may carry: the entity fails with a message or
// is burnt, never read past its text or divided by zero.
TEST_F(ToleranceTest, DamagedTextsAndMissingFontsFailTheEntityWithAMessage) {
  Burn b(300, 200, "tolerance-damaged");
  host::Database &db = *WorkingDatabase();
  addStyles(db, "FRAMES", 0.18, 0.05);
  addStyles(db, "NOFONT", 0.18, 0.05, "gone");
  addStyles(db, "FACE", 0.18, 0.05, "DejaVuSans.ttf");
  // A dimension style with neither sizes nor a text style set. Its case expects the writer to turn
  // to the standard text style and to name that style's font in the failure.
  auto bare = std::make_unique<host::DimStyleRecord>("BARE");
  ASSERT_EQ(db.addRecord(host::TableKind::DimStyle, std::move(bare)), host::Es::Ok);
  // A missing font fails an entity only when there is a character to draw with it: NOFONT gives 2
  // for "1" but 0 for a symbol alone. Broken symbol marks fail, while unknown or cut text codes
  // are passed over without a message.
  struct Case {
    const char *label, *style, *text;
    int result;
    const char *message; // in the output, or "" for none
  } cases[] = {
      {"empty text", "FRAMES", "", 0, ""},
      {"separators only", "FRAMES", "%%v%%v", 0, ""},
      {"a mark at the end", "FRAMES", "1{\\Fgdt;", 2, "symbol mark without a symbol"},
      {"a mark before no symbol", "FRAMES", "{\\Fgdt;z}1", 2, "symbol mark without a symbol"},
      {"a symbol without its closing mark", "FRAMES", "{\\Fgdt;a", 0, ""},
      {"unknown and cut text codes", "FRAMES", "%%z1%\\U+00", 0, ""},
      {"a decimal code", "FRAMES", "%%049", 0, ""},
      {"carriage return and line feed", "FRAMES", "1\r\nA", 0, ""},
      {"a font that is not there", "NOFONT", "1", 2, "gone.shx"},
      {"a font that is no shape font", "FACE", "1", 2, "DejaVuSans.ttf"},
      {"no text style: the standard one, whose font is not there", "BARE", "1", 2, "txt.shx"},
      {"a dimension style that is not there", "NONE", "1", 2, "txt.shx"},
      {"symbols need no font", "NOFONT", "{\\Fgdt;a}", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // All cases share one session, so the output is emptied first; otherwise a message left by an
    // earlier case could satisfy this one or spoil a case that expects none.
    b.edit.s.out.clear();
    b.burn([&] { EXPECT_EQ(burnTolerance(tolerance(c.style, 1, 1, c.text)), c.result); });
    // A case without a message must leave the output blank but for spaces and line ends, so a
    // warning on an entity that counts as done fails too.
    if (*c.message != '\0') EXPECT_NE(b.edit.s.out.find(c.message), std::string::npos) << b.edit.s.out;
    else EXPECT_EQ(b.edit.s.out.find_first_not_of("\n "), std::string::npos) << b.edit.s.out;
  }
}

// Sizes far beyond any raster burn nothing on it and end.
TEST_F(ToleranceTest, SizesBeyondAnyRasterEnd) {
  Burn b(200, 200, "tolerance-huge");
  addStyles(*WorkingDatabase(), "FRAMES", 0.18, 0.05);
  // These are finite lengths above zero, so the defaults do not replace them. They strain the
  // arithmetic in different ways: 1e300 overflows a double when squared, 1e150 squared still fits,
  // and 1e9 at 100 pixels to the unit is far past a 32-bit pixel coordinate.
  for (double size : {1e300, 1e150, 1e9}) {
    SCOPED_TRACE(size);
    const BitmapModel m = b.burn([&] {
      const int result = burnTolerance(withOverrides(tolerance("FRAMES", 1, 1, "{\\Fgdt;a}%%v1"), size, size));
      // Either outcome will do, burnt or failed; what counts is that the call returns instead of
      // walking along endless lines.
      EXPECT_TRUE(result == 0 || result == 2) << result;
    });
    // The limit is not zero because the insertion point is on the raster: the box's left side may
    // cross all 200 rows, 600 pixels at a width of 3. The raster has 40000 pixels, so a filled
    // area would be noticed.
    EXPECT_LT(writertest::inkCount(m), 2000u);
  }
}

// A decimal code and a text code are drawn as the one character they name,
// not as their letters.
TEST_F(ToleranceTest, ATextCodeIsOneCharacter) {
  Burn b(300, 200, "tolerance-codes");
  addStyles(*WorkingDatabase(), "FRAMES", 0.18, 0.05);
  const BitmapModel m = b.burn([&] {
    // %%049 gives character 49, the '1'. For the two frames to match, %%z must add neither ink nor
    // width, since a further advance would widen the box.
    EXPECT_EQ(burnTolerance(tolerance("FRAMES", 1, 1.4, "%%049%%z")), 0);
    EXPECT_EQ(burnTolerance(tolerance("FRAMES", 1, 0.6, "1")), 0);
  });
  // Two blank halves would also be equal, so some ink is asked for first.
  EXPECT_GT(writertest::inkCount(m), 100u);
  size_t differ = 0;
  // The frames are 0.8 units apart, which is 80 rows. Each is 28 pixels high, about rows 60 and
  // 140, so rows 0 to 99 hold the first one whole and rows 80 to 179 the second, and no row is
  // read past the bottom edge.
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) differ += m.get(x, y) != m.get(x, y + 80) ? 1 : 0;
  EXPECT_EQ(differ, 0u);
}

// The host's tolerance entity in a drawing, burnt by GBURN and erased.
TEST_F(ToleranceTest, GburnBurnsADrawingsToleranceFrame) {
  burntest::BurnSession e(burntest::blank(300, 200), "tolerance-gburn", "", "GBURN\n0.03\nN\n");
  addStyles(e.db(), "FRAMES", 0.18, 0.05);
  // Text, place and sizes are those of the one-row test, so its numbers hold here: the box runs
  // from 1 to 1.786 and from 1.36 to 1.64. The third point checked below, 1.275, is the circle's
  // right edge, the centre 1.185 plus the radius 0.09.
  ASSERT_EQ(host::entMake(e.db(), tolerance("FRAMES", 1, 1.5, "{\\Fgdt;a}%%v1%%vA")), host::Es::Ok);
  e.run();
  const BitmapModel m = e.engine();
  EXPECT_GT(burntest::ink(m), 300u) << e.s.out;
  // The box's corners and the symbol's circle.
  for (const auto &[x, y] : std::vector<std::pair<double, double>>{{1, 1.36}, {1.786, 1.64}, {1.275, 1.5}})
    EXPECT_TRUE(writertest::inkNear(m, x * 100, 200 - y * 100, 2)) << x << "," << y << "\n" << e.s.out;
  // This pixel is at (1.5, 1.0), well under the box's bottom edge at 1.36, so ink here would mean
  // a frame of the wrong size or in the wrong place.
  EXPECT_FALSE(writertest::inkNear(m, 150, 100, 3));
  // The entity must be gone from the drawing once its ink is in the raster. A kind with no live
  // entity reads as 0, because indexing the map adds a zero for a missing key.
  EXPECT_EQ(burntest::liveKinds(e.db())["TOLERANCE"], 0) << e.s.out;
}
