// REDIT_WARP through RasterEdit. Where pixels go is checked against a model
// written here: the Delaunay triangulation found by brute force over every
// triple of vertices (no vertex strictly inside a triangle's circumcircle),
// and each triangle's map from barycentric coordinates — not the engine's
// incremental mesh or its coefficient formulas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/tests/engine_support.h"

namespace {

using namespace enginetest;

// One control point in image pixels: the warp is asked to carry the picture at from to to. The
// model and the engine both divide by width and height later.
struct Pair {
  G_POINT from, to;
};

// Runs one REDIT_WARP on private copies of the points. When normalised is given it receives the
// arrays as the call left them, the sources first and then the destinations, so n pairs give 2n
// points. This exposes what RasterEdit wrote back without touching the caller's pairs.
int32_t warp(int32_t type, const std::vector<Pair>& pairs,
             std::vector<G_POINT>* normalised = nullptr) {
  std::vector<G_POINT> from, to;
  for (const Pair& p : pairs) {
    from.push_back(p.from);
    to.push_back(p.to);
  }
  reditWarp r{type, int32_t(pairs.size()), from.data(), to.data()};
  const int32_t status = RasterEdit(REDIT_WARP, &r);
  if (normalised) {
    *normalised = from;
    normalised->insert(normalised->end(), to.begin(), to.end());
  }
  return status;
}

// The piecewise affine map of the brute-force Delaunay triangulation, in
// normalised coordinates.
class MeshModel {
 public:
  // The image corners join the vertices as points that map to themselves, so the triangles cover
  // the whole unit square. Dividing x by width and y by height first matters: the circle test runs
  // in the unit square, and a circle there is an ellipse in the pixels of a 300 x 200 image, so
  // testing in pixels could choose other triangles.
  MeshModel(const std::vector<Pair>& pairs, double width, double height) {
    for (G_POINT c : {G_POINT{0, 0}, G_POINT{0, 1}, G_POINT{1, 1}, G_POINT{1, 0}})
      vertices_.push_back({c, c});
    for (const Pair& p : pairs)
      vertices_.push_back(
          {{p.from.x / width, p.from.y / height}, {p.to.x / width, p.to.y / height}});
    const size_t n = vertices_.size();
    // With i < j < k a triple is tried once. Five moves plus four corners give 9 vertices and 84
    // triples. Where four vertices share an empty circle, both diagonals pass and the triangles
    // overlap, so tests that need the model use points without such ties.
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j)
        for (size_t k = j + 1; k < n; ++k)
          if (isDelaunay(i, j, k)) triangles_.push_back({i, j, k});
  }

  // Where the normalised point goes (forward) or comes from (inverse).
  std::optional<G_POINT> map(G_POINT p, bool inverse = false) const {
    // The first triangle that holds p decides. Forward looks p up among the source triangles and
    // applies its weights to the destinations; inverse swaps the two roles.
    for (const auto& t : triangles_) {
      const G_POINT &a = at(t[0], inverse), &b = at(t[1], inverse), &c = at(t[2], inverse);
      // Barycentric weights as ratios of signed areas; dividing by the signed d makes the winding
      // irrelevant. For a (0,0), b (1,0), c (0,1) and p (0.25,0.25), d is 1, u is 0.5625 - 0.0625
      // = 0.5, v is 0.25 and w is 0.25.
      const double d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      const double u = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / d;
      const double v = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / d;
      const double w = 1 - u - v;
      // The small negative allowance keeps a point on a shared edge from being rejected by both
      // neighbours through rounding.
      if (u < -1e-12 || v < -1e-12 || w < -1e-12) continue;
      const G_POINT &A = at(t[0], !inverse), &B = at(t[1], !inverse), &C = at(t[2], !inverse);
      return G_POINT{u * A.x + v * B.x + w * C.x, u * A.y + v * B.y + w * C.y};
    }
    return std::nullopt;
  }

 private:
  struct Vertex {
    G_POINT from, to;
  };
  const G_POINT& at(size_t i, bool destination) const {
    return destination ? vertices_[i].to : vertices_[i].from;
  }
  // Finds the circumcentre (ux, uy) relative to a and rejects the triple if another vertex is
  // nearer to it than the radius. For (0,0), (1,0), (0,1) the centre is (0.5,0.5) and r2 is 0.5: a
  // vertex at (1,1) is on the circle and is tolerated, one at (0.5,0.5) rejects the triple.
  bool isDelaunay(size_t i, size_t j, size_t k) const {
    const G_POINT &a = vertices_[i].from, &b = vertices_[j].from, &c = vertices_[k].from;
    const long double d = 2.0L * (((long double)b.x - a.x) * ((long double)c.y - a.y) -
                                  ((long double)b.y - a.y) * ((long double)c.x - a.x));
    // Collinear or coincident vertices have no circumcircle, and the divisions below would blow
    // up. It also keeps map's divisor away from zero in the forward direction.
    if (std::fabs(d) < 1e-12) return false;
    const long double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const long double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
    const long double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
    const long double r2 = ux * ux + uy * uy;
    for (size_t m = 0; m < vertices_.size(); ++m) {
      if (m == i || m == j || m == k) continue;
      const long double dx = vertices_[m].from.x - a.x - ux, dy = vertices_[m].from.y - a.y - uy;
      // The margin makes a vertex on the circle count as outside despite rounding, so co-circular
      // points do not leave a hole in the model.
      if (dx * dx + dy * dy < r2 - 1e-12) return false;
    }
    return true;
  }
  std::vector<Vertex> vertices_;
  std::vector<std::array<size_t, 3>> triangles_;
};

// The pixel the model sends pixel (x, y) to, by its centre.
std::optional<G_POINT> modelForward(const MeshModel& model, uint32_t x, uint32_t y, double w,
                                    double h) {
  // Pixel (x, y) stands for its centre, hence the half. The result is clamped to the last pixel's
  // index: in a 300 wide image column 299 has its centre at 299.5, which comes back as 299.
  const auto q = model.map({(x + 0.5) / w, (y + 0.5) / h});
  if (!q) return std::nullopt;
  return G_POINT{std::clamp(q->x * w, 0.0, w - 1), std::clamp(q->y * h, 0.0, h - 1)};
}

// True if a black pixel lies in the square window around the pixel that holds (x, y); the default
// reach gives 3 x 3 and so forgives a rounding difference of one pixel. Window pixels off the
// image are skipped, so positions on the border may be passed.
bool blackNear(const BitmapModel& m, double x, double y, int reach = 1) {
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int px = cx + dx, py = cy + dy;
      if (px >= 0 && py >= 0 && px < int(m.columns) && py < int(m.rows) && m.get(px, py))
        return true;
    }
  return false;
}

// Sums the entries, which counts black pixels only because an entry is 0 or 1.
size_t blackCount(const BitmapModel& m) {
  size_t n = 0;
  for (uint8_t p : m.pixels) n += p;
  return n;
}

// Fixture for the warp tests. Several of them call makeRandomPicture again and compare against an
// earlier result, so they depend on the default seed giving the same picture each time.
class WarpTest : public EngineTest {
 protected:
  // A picture with white, black and stored tiles, edge tiles cut by the
  // width and height.
  BitmapModel makeRandomPicture(uint32_t rows = 200, uint32_t columns = 300, unsigned seed = 7) {
    // create takes columns first while the models take rows first. The checks here are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(create(columns, rows), 0);
    BitmapModel m = randomModel(rows, columns, seed);
    EXPECT_TRUE(putModel(m));
    return m;
  }
};

// Five moves inside a 300 x 200 image, each shifting its point by at most 15 pixels along either
// axis. The tests that use them rely on the picture really changing.
const std::vector<Pair> kMoves = {{{80, 60}, {91, 66}},
                                  {{205, 72}, {196, 83}},
                                  {{151, 143}, {163, 131}},
                                  {{62, 168}, {49, 159}},
                                  {{247, 157}, {262, 171}}};

// Sends isolated dots through the forward-only warp and checks both directions: a dot has to
// arrive near where the model puts it, and a black pixel in the result has to be explained by some
// dot.
TEST_F(WarpTest, AGridOfDotsMovesAsTheTrianglesMapIt) {
  const uint32_t W = 300, H = 200;
  ASSERT_EQ(create(W, H), 0);
  BitmapModel grid(H, W);
  for (uint32_t y = 4; y < H; y += 10)
    for (uint32_t x = 3; x < W; x += 10) grid.set(x, y, 1);
  // The control points' own pixels are blackened too, so the last loop can look for black at the
  // destinations.
  for (const Pair& p : kMoves) grid.set(uint32_t(p.from.x), uint32_t(p.from.y), 1);
  ASSERT_TRUE(putModel(grid));
  // Type 2 plots the moved pixels without filling gaps, which is what lets the count check below
  // hold.
  ASSERT_EQ(warp(2, kMoves), 0);
  const BitmapModel out = readModel();

  const MeshModel model(kMoves, W, H);
  std::vector<G_POINT> expected;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      if (!grid.get(x, y)) continue;
      const auto q = modelForward(model, x, y, W, H);
      ASSERT_TRUE(q) << x << ", " << y;
      expected.push_back(*q);
      EXPECT_TRUE(blackNear(out, q->x, q->y)) << "dot " << x << ", " << y;
    }
  // Nothing lands where no dot was sent.
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      if (!out.get(x, y)) continue;
      bool explained = false;
      // A pixel's centre may be up to 1.5 from the exact position on each axis, one pixel of
      // rounding either way. With q.x at 100.2, columns 99 to 101 are accepted, while column 102
      // is 2.3 away and counts as stray.
      for (const G_POINT& q : expected)
        explained |= std::fabs(q.x - (x + 0.5)) <= 1.5 && std::fabs(q.y - (y + 0.5)) <= 1.5;
      EXPECT_TRUE(explained) << "stray pixel " << x << ", " << y;
    }
  // Two dots may land on one pixel, so the count can fall, but a forward warp cannot gain pixels.
  EXPECT_LE(blackCount(out), blackCount(grid));
  for (const Pair& p : kMoves)
    EXPECT_TRUE(blackNear(out, p.to.x, p.to.y)) << p.to.x << ", " << p.to.y;
}

// If no point moves, any triangulation gives the identity, so the expected result is exact even
// for degenerate input where the model would have ties.
TEST_F(WarpTest, PointsThatStayLeaveThePictureBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The positions are chosen by their place in the unit square of a 300 x 200 image: (150,100) is
  // its centre, and (75,50) is (0.25,0.25), on the edge from that centre to the corner (0,0).
  const std::vector<std::pair<const char*, std::vector<G_POINT>>> cases = {
      {"one point", {{150, 100}}},
      {"several points", {{80, 60}, {205, 72}, {151, 143}, {62, 168}, {247, 157}}},
      {"repeated points", {{150, 100}, {150, 100}, {75, 50}, {75, 50}}},
      {"a collinear row", {{30, 100}, {60, 100}, {90, 100}, {120, 100}, {270, 100}, {180, 100}}},
      {"points on the mesh's edges", {{150, 100}, {75, 50}, {225, 50}, {30, 180}}},
      {"corners and border points",
       {{120, 80}, {0, 0}, {300, 200}, {0, 60}, {150, 200}, {300, 100}}},
      {"a co-circular square", {{100, 50}, {200, 50}, {200, 150}, {100, 150}}},
      {"a first point outside", {{-40, 20}, {400, 100}, {150, 100}}},
      {"points not finite", {{nan, 20}, {150, 100}, {40, nan}}},
  };
  for (int32_t type : {1, 2})
    for (const auto& [name, points] : cases) {
      SCOPED_TRACE(std::string(name) + " type " + std::to_string(type));
      const BitmapModel before = makeRandomPicture();
      std::vector<Pair> pairs;
      for (const G_POINT& p : points) pairs.push_back({p, p});
      ASSERT_EQ(warp(type, pairs), 0);
      const BitmapModel after = readModel();
      EXPECT_TRUE(after.pixels == before.pixels);
    }
}

// Moving the centre from x 128 to 168 stretches the left fan triangle by 168/128 = 1.3125, so
// roughly a quarter of the output columns there receive no source pixel. Type 2 shows these gaps
// and type 1 has to close nearly all of them.
TEST_F(WarpTest, HoleFillingClosesTheGapsOfAStretch) {
  const uint32_t W = 256, H = 192;
  const std::vector<Pair> stretch = {{{128, 96}, {168, 96}}};
  // Run before each of the two warps, since a warp replaces the picture and both must start from
  // the same block.
  auto solid = [&] {
    EXPECT_EQ(create(W, H), 0);
    BitmapModel m(H, W);
    for (uint32_t y = 40; y < 150; ++y)
      for (uint32_t x = 20; x < 140; ++x) m.set(x, y, 1);
    EXPECT_TRUE(putModel(m));
    return m;
  };
  const BitmapModel source = solid();
  ASSERT_EQ(warp(2, stretch), 0);
  const BitmapModel forward = readModel();
  solid();
  ASSERT_EQ(warp(1, stretch), 0);
  const BitmapModel filled = readModel();

  const MeshModel model(stretch, W, H);
  size_t gapsForward = 0, gapsFilled = 0;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      EXPECT_TRUE(!forward.get(x, y) || filled.get(x, y)) << "the fill lost " << x << ", " << y;
      // The inverse map tells which source position an output pixel belongs to, so gaps can be
      // recognised without relying on the engine's fill.
      const auto s = model.map({(x + 0.5) / W, (y + 0.5) / H}, true);
      ASSERT_TRUE(s);
      const double sx = s->x * W, sy = s->y * H;
      // Filled pixels come from black source pixels.
      if (filled.get(x, y) && !forward.get(x, y)) {
        EXPECT_TRUE(blackNear(source, sx, sy));
      }
      // Pixels well inside the stretched block.
      if (sx > 22 && sx < 138 && sy > 42 && sy < 148) {
        // The block spans 20 to 140 by 40 to 150; staying two pixels inside keeps rounding at its
        // outline from being counted as gaps.
        gapsForward += !forward.get(x, y);
        gapsFilled += !filled.get(x, y);
      }
    }
  // Guards the next check: without real gaps in the forward result, a fill that does nothing would
  // pass. The next line then allows fewer than one gap in twenty, so 1000 gaps may leave at most
  // 49.
  EXPECT_GT(gapsForward, 200u);
  EXPECT_LT(gapsFilled * 20, gapsForward) << gapsFilled << " of " << gapsForward << " gaps left";
}

// Types 0 and 3 get real moves and type 2 gets no pairs. All three must succeed and leave the
// pixels alone. The range checks show that the caller's points are normalised even for types that
// do not warp, as a raw 80 would fail them.
TEST_F(WarpTest, NothingToWarpChangesNothing) {
  for (int32_t type : {0, 3, 2}) {
    SCOPED_TRACE(type);
    const BitmapModel before = makeRandomPicture();
    std::vector<G_POINT> normalised;
    const std::vector<Pair> pairs = type == 2 ? std::vector<Pair>{} : kMoves;
    EXPECT_EQ(warp(type, pairs, &normalised), 0);
    EXPECT_TRUE(readModel().pixels == before.pixels);
    for (const G_POINT& p : normalised) {
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, 1);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.y, 1);
    }
  }
  // With the picture closed, a warp that would otherwise do work still has to return 0.
  RasterEdit(REDIT_CLOSE, nullptr);
  EXPECT_EQ(warp(1, kMoves), 0);
}

// Each case adds one unusable pair to the same good move, before or after it, and must give
// exactly the picture of the move alone. In the first case the repeated source names another
// destination, so the earlier pair has to win.
TEST_F(WarpTest, PairsThatCannotTakePartAreLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const Pair move{{150, 100}, {170, 90}};
  struct Case {
    const char* name;
    std::vector<Pair> pairs;
  } cases[] = {
      {"the same source again", {move, {{150, 100}, {100, 150}}}},
      {"a first source outside", {{{-30, 50}, {100, 100}}, move}},
      {"a destination not finite", {move, {{60, 40}, {inf, 40}}}},
      {"a source on an image corner", {move, {{300, 200}, {250, 150}}}},
  };
  makeRandomPicture();
  ASSERT_EQ(warp(1, {move}), 0);
  const BitmapModel alone = readModel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous warp altered the picture, so it is rebuilt before each case.
    makeRandomPicture();
    ASSERT_EQ(warp(1, c.pairs), 0);
    EXPECT_TRUE(readModel().pixels == alone.pixels);
  }
}

TEST_F(WarpTest, ABlackEdgeTileMapsOnlyItsPixelsInsideTheImage) {
  // 100 x 70: the last tile column holds 4 columns, the last tile row 6 rows.
  const uint32_t W = 100, H = 70;
  ASSERT_EQ(create(W, H), 0);
  *tpictureWord(engine.current, 1, 3) = TILE_BLACK;
  *tpictureWord(engine.current, 2, 1) = TILE_BLACK;
  // Only the part of the two black tiles that lies in the image: 4 x 32 pixels on the right and 32
  // x 6 at the bottom, 320 in all, though each tile word stands for a full 32 x 32 tile.
  BitmapModel inside(H, W);
  for (uint32_t y = 32; y < 64; ++y)
    for (uint32_t x = 96; x < 100; ++x) inside.set(x, y, 1);
  for (uint32_t y = 64; y < 70; ++y)
    for (uint32_t x = 32; x < 64; ++x) inside.set(x, y, 1);
  // With the point far left one triangle holds the whole right edge tile, and
  // its map pushes the columns beyond the image downwards.
  const std::vector<Pair> lift = {{{10, 35}, {10, 20}}};
  // In the right-hand triangle x stays and y shifts by about 0.238 (x - 1) in unit coordinates. A
  // pixel in column 127 would have x 1.275 and sink about 4.6 rows, then be clamped to the right
  // border below the true tile, where the check for stray pixels finds it.
  ASSERT_EQ(warp(2, lift), 0);
  const BitmapModel out = readModel();
  const MeshModel model(lift, W, H);
  std::vector<G_POINT> sent;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x)
      if (inside.get(x, y)) sent.push_back(*modelForward(model, x, y, W, H));
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      if (!out.get(x, y)) continue;
      bool explained = false;
      for (const G_POINT& q : sent)
        explained |= std::fabs(q.x - (x + 0.5)) <= 1.5 && std::fabs(q.y - (y + 0.5)) <= 1.5;
      EXPECT_TRUE(explained) << "pixel " << x << ", " << y << " came from beyond the image";
    }
  for (const G_POINT& q : sent) EXPECT_TRUE(blackNear(out, q.x, q.y));
  EXPECT_EQ(out.get(0, 0), 0);
}

TEST_F(WarpTest, DestinationsFarOutsidePileOnTheBorder) {
  const uint32_t W = 128, H = 96;
  ASSERT_EQ(create(W, H), 0);
  BitmapModel m(H, W);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) m.set(x, y, (x + y) % 3 == 0);
  ASSERT_TRUE(putModel(m));
  // These destinations are finite, unlike the infinite one in the case above, but a product of two
  // such coordinates overflows a double. The test asks for success, some black left and an
  // unchanged height, not for exact positions.
  const std::vector<Pair> wild = {{{64, 48}, {1e307, -1e307}}, {{20, 20}, {-1e300, 1e300}}};
  ASSERT_EQ(warp(1, wild), 0);
  const BitmapModel out = readModel();
  EXPECT_GT(blackCount(out), 0u);
  EXPECT_EQ(out.rows, H);
}

// The pair stays in place, so a difference in the picture could come only from the selection not
// having been put back. The selection state must also be reset for both modes.
TEST_F(WarpTest, AnOpenSelectionGoesBackBeforeTheWarp) {
  for (int32_t mode : {REDIT_MODE_ADD, REDIT_MODE_REMOVE}) {
    SCOPED_TRACE(mode);
    const BitmapModel before = makeRandomPicture();
    openWindowSelection({40, 30, 180, 120}, mode);
    ASSERT_EQ(warp(2, {{{150, 100}, {150, 100}}}), 0);
    EXPECT_TRUE(readModel().pixels == before.pixels);
    EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
    EXPECT_EQ(engine.sel.pickCount, 0);
    EXPECT_EQ(engine.sel.selecting, 0);
  }
}

TEST_F(WarpTest, PixelsLeftInTheSelectionImageAreWarpedWithThePicture) {
  const BitmapModel before = makeRandomPicture();
  openWindowSelection({40, 30, 180, 120}, REDIT_MODE_ADD);
  // Closed without merging: the picked pixels stay in the selection image.
  ASSERT_EQ(RasterEdit(REDIT_MERGE, nullptr), 0);
  // Without pixels left in the selection image the rest would prove nothing.
  ASSERT_FALSE(rastImageIsAllWhite(engine.selection));
  ASSERT_EQ(warp(1, {{{150, 100}, {150, 100}}}), 0);
  EXPECT_TRUE(readModel().pixels == before.pixels);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
}

TEST_F(WarpTest, UndoGivesTheUnwarpedPictureBack) {
  const BitmapModel before = makeRandomPicture();
  ASSERT_EQ(warp(1, kMoves), 0);
  const BitmapModel warped = readModel();
  // Makes sure the warp did something, or the undo below would pass trivially. The second undo
  // brings the warped picture back, so undo swaps the two states.
  ASSERT_FALSE(warped.pixels == before.pixels);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel().pixels == before.pixels);
  EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel().pixels == warped.pixels);
}

// Every pixel the current and the selection image hold between them.
BitmapModel rasterModel() {
  // Taking black from either image makes the comparison independent of whether a failed warp had
  // already returned the selected pixels to the picture.
  const reditStatus st = status();
  BitmapModel m(uint32_t(st.height), uint32_t(st.width));
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      const G_POINT p{double(x), double(y)};
      m.set(x, y, rastPixelIsBlack(engine.current, &p) || rastPixelIsBlack(engine.selection, &p));
    }
  return m;
}

// A first run without failures counts the warp's allocations; then the warp is repeated on a fresh
// picture with allocation 1, 2 and so on failing. Each time it has to report REDIT_ST_NO_MEMORY
// and lose no pixel.
TEST_F(WarpTest, RunningOutOfMemoryAnywhereLeavesThePicture) {
  for (bool selected : {false, true})
    for (int32_t type : {1, 2}) {
      SCOPED_TRACE(std::string(selected ? "with" : "without") + " a selection, type " +
                   std::to_string(type));
      auto setUp = [&] {
        BitmapModel m = makeRandomPicture();
        if (selected) openWindowSelection({40, 30, 180, 120}, REDIT_MODE_ADD);
        return m;
      };
      const BitmapModel before = setUp();
      // Comes after the set-up so that the count read below is the warp's own and not that of
      // building the picture.
      heapFailAt(0);
      ASSERT_EQ(warp(type, kMoves), 0);
      const long steps = heapAllocationCount();
      ASSERT_GT(steps, 0);
      for (long n = 1; n <= steps; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
        setUp();
        heapFailAt(n);
        const int32_t status = warp(type, kMoves);
        const bool seen = heapFailureSeen();
        // Disarmed before the checks and the next set-up, so that they do not run into an injected
        // failure.
        heapFailAt(0);
        // Shows that the n-th allocation was really reached and refused.
        EXPECT_TRUE(seen);
        EXPECT_EQ(status, REDIT_ST_NO_MEMORY);
        EXPECT_TRUE(rasterModel().pixels == before.pixels);
        EXPECT_EQ(engine.outOfMemory, 0);
      }
    }
}

}  // namespace
