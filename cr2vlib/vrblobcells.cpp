// Reading, gridding and searching the pieces of big blobs for line joining.
#include "cr2vlib/vrblobcells.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "cr2vlib/vrstruct.h"

namespace {

// Pieces per grid cell, about.
constexpr int64_t kPiecesPerCell = 8;

}  // namespace

const vrBlobPieces::Blob* vrBlobPieces::of(vrRecord* junction) {
  if (junction == nullptr || vrType(junction) != VR_BLOB ||
      V_Ref_count(junction) <= VR_BLOB_INLINE_REFS)
    return nullptr;
  auto [at, added] = blobs_.try_emplace(junction);
  if (added) {
    read(junction, at->second);
    grid(at->second);
  }
  return &at->second;
}

// As the topological read: a record at its first reference only, and only
// when it ends at the junction and is of the read's types.
void vrBlobPieces::read(vrRecord* junction, Blob& blob) const {
  std::unordered_set<vrRecord*> seen;
  const int n = V_Ref_count(junction);
  for (int i = 0; i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr || !vrTypeIn(r, VR_MASK_LINKS)) continue;
    const vrLinkRecord* l = vrAsLink(r);
    if (l->startJunction != junction && l->endJunction != junction) continue;
    if (!seen.insert(r).second || !vrTypeIn(r, types_)) continue;
    blob.pieces.push_back({r, vrEndPointsOf(r)});
  }
}

// Both ends of every piece are filed, so a search for either end finds it.
void vrBlobPieces::grid(Blob& blob) {
  if (blob.pieces.empty()) return;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const vrBlobPiece& p : blob.pieces)
    for (const vrPoint& q : {p.ends.s, p.ends.e}) {
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
  const int64_t width = int64_t(x1) - x0 + 1, height = int64_t(y1) - y0 + 1;
  const int64_t cells = std::max<int64_t>(1, int64_t(blob.pieces.size()) / kPiecesPerCell);
  const int64_t cell =
      std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(width) * double(height) / cells))));
  blob.x0 = x0, blob.y0 = y0, blob.cell = int32_t(cell);
  blob.columns = int32_t((width + cell - 1) / cell);
  const int64_t rows = (height + cell - 1) / cell;
  auto cellOf = [&](const vrPoint& q) {
    return uint32_t((int64_t(q.y) - y0) / cell * blob.columns + (int64_t(q.x) - x0) / cell);
  };
  blob.cellStart.assign(size_t(rows * blob.columns + 1), 0);
  for (const vrBlobPiece& p : blob.pieces) {
    ++blob.cellStart[cellOf(p.ends.s) + 1];
    if (cellOf(p.ends.e) != cellOf(p.ends.s)) ++blob.cellStart[cellOf(p.ends.e) + 1];
  }
  for (size_t c = 1; c < blob.cellStart.size(); ++c) blob.cellStart[c] += blob.cellStart[c - 1];
  blob.items.resize(blob.cellStart.back());
  std::vector<uint32_t> next(blob.cellStart.begin(), blob.cellStart.end() - 1);
  for (uint32_t i = 0; i < blob.pieces.size(); ++i) {
    const vrBlobPiece& p = blob.pieces[i];
    blob.items[next[cellOf(p.ends.s)]++] = i;
    if (cellOf(p.ends.e) != cellOf(p.ends.s)) blob.items[next[cellOf(p.ends.e)]++] = i;
  }
}

void vrBlobPieces::markCell(const Blob& blob, uint32_t cell) {
  for (uint32_t k = blob.cellStart[cell]; k < blob.cellStart[cell + 1]; ++k) {
    uint64_t& word = marked_[blob.items[k] / 64];
    if (word == 0) touched_.push_back(blob.items[k] / 64);
    word |= uint64_t(1) << (blob.items[k] % 64);
  }
}

// A cell is passed over only when every point of it is farther than the reach
// from the line or ahead of the chain end, with a margin for the rounding of
// the callers' own tests. Each row of cells is tried only over the columns
// where its cells can lie inside (widened by one on each side, the test
// itself deciding), so a search costs the grid's rows and the band's cells.
void vrBlobPieces::mark(const Blob& blob, int32_t ex, int32_t ey, int32_t ox, int32_t oy,
                        int32_t reach) {
  constexpr double kMargin = 16;
  for (uint32_t w : touched_) marked_[w] = 0;
  touched_.clear();
  marked_.resize(std::max(marked_.size(), (blob.pieces.size() + 63) / 64));
  if (blob.cellStart.empty()) return;
  const double dx = double(ox) - ex, dy = double(oy) - ey;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
  const double half = (blob.cell - 1) / 2.0;
  const double corner = half * std::sqrt(2.0);
  const double ahead = corner + kMargin, across = reach + corner + kMargin;
  auto inside = [&](double cx, double cy) {
    return length == 0 || (cx * ux + cy * uy < ahead && std::fabs(cx * uy - cy * ux) < across);
  };
  const uint32_t columns = uint32_t(blob.columns);
  const uint32_t rows = uint32_t((blob.cellStart.size() - 1) / columns);
  const double left = double(blob.x0) + half - ex;  // cx of column 0
  for (uint32_t row = 0; row < rows; ++row) {
    const double cy = double(blob.y0) + double(row) * blob.cell + half - ey;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    if (length > 0) {
      const double a = ahead - cy * uy;  // cx * ux < a
      if (ux > 0) hi = a / ux;
      else if (ux < 0) lo = a / ux;
      else if (a <= 0) continue;
      if (uy != 0) {
        const double b1 = (cy * ux - across) / uy, b2 = (cy * ux + across) / uy;
        lo = std::max(lo, std::min(b1, b2));
        hi = std::min(hi, std::max(b1, b2));
      } else if (std::fabs(cy * ux) >= across) {
        continue;
      }
      if (lo > hi) continue;
    }
    const double first = std::max(0.0, std::floor((lo - left) / blob.cell) - 1);
    const double last = std::min(double(columns) - 1, std::ceil((hi - left) / blob.cell) + 1);
    for (double col = first; col <= last; ++col) {
      const uint32_t c = row * columns + uint32_t(col);
      if (blob.cellStart[c] == blob.cellStart[c + 1]) continue;
      if (inside(left + col * blob.cell, cy)) markCell(blob, c);
    }
  }
  std::sort(touched_.begin(), touched_.end());
}
