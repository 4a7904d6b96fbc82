// Reading, gridding and searching the pieces of big blobs for line joining.
#include "cr2vlib/vrblobcells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "cr2vlib/vrstruct.h"

namespace {

// Pieces per grid cell, about.
constexpr int64_t kPiecesPerCell = 2;
// Slack of the cell tests over the callers' band tests, which round
// projections and directions to whole pixels and Q15 steps.
constexpr double kBandMargin = 16;
// Slack of the cell tests over the exact offset and distance bounds.
constexpr double kMargin = 1;

int64_t manhattanLength(const vrEndPoints& e) {
  return std::llabs(int64_t(e.s.x) - e.e.x) + std::llabs(int64_t(e.s.y) - e.e.y);
}

// Pieces of Manhattan length 2^c to 2^(c+1) - 1 form class c; zero-length
// pieces go with class 0.
int lengthClass(int64_t length) {
  return length <= 1 ? 0 : int(std::bit_width(uint64_t(length))) - 1;
}

// The values of x for which a * x lies strictly between b - r and b + r.
std::pair<double, double> solveWithin(double a, double b, double r) {
  if (a == 0) return std::fabs(b) < r ? std::pair{-HUGE_VAL, HUGE_VAL} : std::pair{1.0, -1.0};
  const double p = (b - r) / a, q = (b + r) / a;
  return {std::min(p, q), std::max(p, q)};
}

// The chord of the disc of radius r round (cx, cy) at height y.
std::pair<double, double> chordAt(double cx, double cy, double r, double y) {
  const double h = r * r - (y - cy) * (y - cy);
  if (!(h > 0)) return {1.0, -1.0};
  const double half = std::sqrt(h);
  return {cx - half, cx + half};
}

}  // namespace

const vrBlobPieces::Blob* vrBlobPieces::of(vrRecord* junction) {
  if (junction == nullptr || vrType(junction) != VR_BLOB ||
      V_Ref_count(junction) <= VR_BLOB_INLINE_REFS)
    return nullptr;
  if (auto at = blobs_.find(junction); at != blobs_.end()) return &at->second;
  // Built whole before it is filed, so a lack of memory leaves no half blob.
  Blob blob;
  read(junction, blob);
  classify(blob);
  return &blobs_.emplace(junction, std::move(blob)).first->second;
}

// As the topological read: a record at its first reference only, and only
// when it ends at the junction and is of the read's types.
void vrBlobPieces::read(vrRecord* junction, Blob& blob) const {
  std::vector<std::pair<vrRecord*, int>> refs;  // record, first reference
  const int n = V_Ref_count(junction);
  for (int i = 0; i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr || !vrTypeIn(r, VR_MASK_LINKS) || !vrTypeIn(r, types_)) continue;
    const vrLinkRecord* l = vrAsLink(r);
    if (l->startJunction == junction || l->endJunction == junction) refs.emplace_back(r, i);
  }
  // Grouped by record, each group's first reference leading.
  std::sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? std::less<vrRecord*>()(a.first, b.first) : a.second < b.second;
  });
  refs.erase(std::unique(refs.begin(), refs.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             refs.end());
  std::sort(refs.begin(), refs.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  blob.pieces.reserve(refs.size());
  for (const auto& [r, i] : refs) blob.pieces.push_back({r, vrEndPointsOf(r)});
}

// A grid per length class: the disc round the far chain end a class is
// searched in grows with its longest piece, and long pieces, being few, fill
// few cells of their own grid.
void vrBlobPieces::classify(Blob& blob) {
  std::vector<std::vector<uint32_t>> members;
  for (uint32_t i = 0; i < blob.pieces.size(); ++i) {
    const size_t c = size_t(lengthClass(manhattanLength(blob.pieces[i].ends)));
    if (members.size() <= c) members.resize(c + 1);
    members[c].push_back(i);
  }
  for (const std::vector<uint32_t>& m : members)
    if (!m.empty()) grid(blob.pieces, m, blob.grids.emplace_back());
}

// Both ends of every piece are filed, each with the other, so that a search
// finds the piece by whichever end is the far one from its chain end.
void vrBlobPieces::grid(const std::vector<vrBlobPiece>& pieces,
                        const std::vector<uint32_t>& members, Grid& g) {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (uint32_t i : members) {
    g.longest = std::max(g.longest, manhattanLength(pieces[i].ends));
    for (const vrPoint& q : {pieces[i].ends.s, pieces[i].ends.e}) {
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
  }
  const int64_t width = int64_t(x1) - x0 + 1, height = int64_t(y1) - y0 + 1;
  const int64_t cells = std::max<int64_t>(1, int64_t(members.size()) / kPiecesPerCell);
  const int64_t cell =
      std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(width) * double(height) / cells))));
  g.x0 = x0, g.y0 = y0, g.cell = int32_t(cell);
  g.columns = int32_t((width + cell - 1) / cell);
  g.rows = int32_t((height + cell - 1) / cell);
  auto cellOf = [&](const vrPoint& q) {
    return uint32_t((int64_t(q.y) - y0) / cell * g.columns + (int64_t(q.x) - x0) / cell);
  };
  g.cellStart.assign(size_t(int64_t(g.rows) * g.columns + 1), 0);
  for (uint32_t i : members) {
    ++g.cellStart[cellOf(pieces[i].ends.s) + 1];
    ++g.cellStart[cellOf(pieces[i].ends.e) + 1];
  }
  for (size_t c = 1; c < g.cellStart.size(); ++c) g.cellStart[c] += g.cellStart[c - 1];
  g.items.resize(g.cellStart.back());
  std::vector<uint32_t> next(g.cellStart.begin(), g.cellStart.end() - 1);
  for (uint32_t i : members) {
    const vrEndPoints& e = pieces[i].ends;
    const uint32_t length = uint32_t(manhattanLength(e));
    g.items[next[cellOf(e.s)]++] = {i, length, e.s, e.e, true};
    g.items[next[cellOf(e.e)]++] = {i, length, e.e, e.s, false};
  }
}

// What a search looks for, from e: the band behind it (along u, towards o),
// the strip along the line through m (along v), and the reach round o.
struct vrBlobPieces::Look {
  explicit Look(const vrBehind& q)
      : e(q.e), o(q.o), factor(q.lengthFactor), ox(double(q.o.x) - q.e.x),
        oy(double(q.o.y) - q.e.y), mx(double(q.m.x) - q.e.x), my(double(q.m.y) - q.e.y),
        reach(q.reach), offset(q.offset) {
    length = std::sqrt(ox * ox + oy * oy);
    ux = length > 0 ? ox / length : 0, uy = length > 0 ? oy / length : 0;
    dl = std::sqrt(double(q.dx) * q.dx + double(q.dy) * q.dy);
    vx = dl > 0 ? q.dx / dl : 0, vy = dl > 0 ? q.dy / dl : 0;
  }
  // Whether a point (cx, cy) from e, or any point within `grow` of it, may lie
  // in the band; and in the strip.
  bool inBand(double cx, double cy, double grow) const {
    return length == 0 || (cx * ux + cy * uy < grow + kBandMargin &&
                           std::fabs(cx * uy - cy * ux) < reach + grow + kBandMargin);
  }
  bool inStrip(double cx, double cy, double grow) const {
    const double r = offset + grow + kMargin;
    if (dl == 0) return (cx - mx) * (cx - mx) + (cy - my) * (cy - my) < r * r;
    return std::fabs((cx - mx) * vy - (cy - my) * vx) < r;
  }
  // Whether a piece of the length may end at p nearer o than it wants.
  bool near(vrPoint p, int64_t pieceLength) const {
    return std::llabs(int64_t(p.x) - o.x) + std::llabs(int64_t(p.y) - o.y) < factor * pieceLength;
  }
  // Whether the filed end is the piece's far end from e.
  bool isFar(const Filed& f) const {
    const int64_t at = vrSqDist(f.at, e), other = vrSqDist(f.other, e);
    return f.atStart ? other < at : at >= other;
  }

  vrPoint e, o;
  int64_t factor;
  double ox, oy, mx, my, reach, offset;
  double length, ux, uy, dl, vx, vy;
};

// Each filed end is tried itself, and only as the far end, so a search
// visits hardly more than the pieces it wants.
void vrBlobPieces::markCell(const Grid& g, uint32_t cell, const Look& look) {
  for (uint32_t k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k) {
    const Filed& f = g.items[k];
    const double cx = double(f.at.x) - look.e.x, cy = double(f.at.y) - look.e.y;
    if (!look.inBand(cx, cy, 0) || !(look.inStrip(cx, cy, 0) || look.near(f.at, f.length)) ||
        !look.isFar(f))
      continue;
    uint64_t& word = marked_[f.piece / 64];
    if (word == 0) touched_.push_back(f.piece / 64);
    word |= uint64_t(1) << (f.piece % 64);
  }
}

void vrBlobPieces::mark(const Blob& blob, const vrBehind& q) {
  for (uint32_t w : touched_) marked_[w] = 0;
  touched_.clear();
  marked_.resize(std::max(marked_.size(), (blob.pieces.size() + 63) / 64));
  // Room for every word first: marking then cannot fail half done.
  touched_.reserve(marked_.size());
  const Look look(q);
  for (const Grid& g : blob.grids) markGrid(g, look);
  std::sort(touched_.begin(), touched_.end());
}

// A cell is passed over only when no point of it can hold a wanted end: each
// bound is widened by the cell's half diagonal. Each row of cells is tried
// only over the columns where the band behind the chain end meets the strip
// or the disc round o that holds every end near enough o for the class's
// longest piece (widened by one column on each side, the cell test itself
// deciding), and only over the rows the band can reach, so a search costs the
// band's rows and the cells it looks in.
void vrBlobPieces::markGrid(const Grid& g, const Look& look) {
  const double half = (g.cell - 1) / 2.0;
  const double corner = half * std::sqrt(2.0);
  const double ahead = corner + kBandMargin, across = look.reach + corner + kBandMargin;
  const double strip = look.offset + corner + kMargin;
  const double disc = double(look.factor) * double(g.longest) + corner + kMargin;
  const double ux = look.ux, uy = look.uy, vx = look.vx, vy = look.vy;
  const double mx = look.mx, my = look.my, ox = look.ox, oy = look.oy;
  auto inDisc = [&](double cx, double cy) {
    return (cx - ox) * (cx - ox) + (cy - oy) * (cy - oy) < disc * disc;
  };

  const double left = double(g.x0) + half - look.e.x;  // cx of column 0
  const double top = double(g.y0) + half - look.e.y;   // cy of row 0
  // The band's heights: behind e it runs on without end unless it lies flat.
  double yLo = -HUGE_VAL, yHi = HUGE_VAL;
  if (look.length > 0) {
    const double side = across * std::fabs(ux);
    if (uy > 0) yHi = ahead * uy + side;
    else if (uy < 0) yLo = ahead * uy - side;
    else yLo = -side, yHi = side;
  }
  const int64_t firstRow = int64_t(std::max(0.0, std::floor((yLo - top) / g.cell) - 1));
  const int64_t lastRow =
      int64_t(std::min(double(g.rows) - 1, std::ceil((yHi - top) / g.cell) + 1));
  const uint32_t columns = uint32_t(g.columns);
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    const double cy = top + double(row) * g.cell;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    if (look.length > 0) {
      const double a = ahead - cy * uy;  // cx * ux < a
      if (ux > 0) hi = a / ux;
      else if (ux < 0) lo = a / ux;
      else if (a <= 0) continue;
      const auto [b1, b2] = solveWithin(uy, cy * ux, across);  // |cx * uy - cy * ux| < across
      lo = std::max(lo, b1), hi = std::min(hi, b2);
      if (lo > hi) continue;
    }
    auto [s1, s2] = look.dl == 0 ? chordAt(mx, my, strip, cy)
                                 : solveWithin(vy, (cy - my) * vx + mx * vy, strip);
    auto [d1, d2] = chordAt(ox, oy, disc, cy);
    s1 = std::max(s1, lo), s2 = std::min(s2, hi);
    d1 = std::max(d1, lo), d2 = std::min(d2, hi);
    // Column spans of the two pieces of the row, merged where they meet.
    auto span = [&](double a, double b) {
      return std::pair{std::max(0.0, std::floor((a - left) / g.cell) - 1),
                       std::min(double(columns) - 1, std::ceil((b - left) / g.cell) + 1)};
    };
    std::pair<double, double> spans[2];
    int n = 0;
    if (s1 <= s2) spans[n++] = span(s1, s2);
    if (d1 <= d2) spans[n++] = span(d1, d2);
    if (n == 2) {
      if (spans[1].first < spans[0].first) std::swap(spans[0], spans[1]);
      if (spans[1].first <= spans[0].second + 1) {
        spans[0].second = std::max(spans[0].second, spans[1].second);
        n = 1;
      }
    }
    for (int i = 0; i < n; ++i)
      for (double col = spans[i].first; col <= spans[i].second; ++col) {
        const uint32_t c = uint32_t(row) * columns + uint32_t(col);
        if (g.cellStart[c] == g.cellStart[c + 1]) continue;
        const double cx = left + col * g.cell;
        if (look.inBand(cx, cy, corner) && (look.inStrip(cx, cy, corner) || inDisc(cx, cy)))
          markCell(g, c, look);
      }
  }
}
