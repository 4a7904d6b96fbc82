// The line pieces ending at big blobs, read once per joining pass: in the
// order a topological read gives them, with their ends, and grids of those
// ends, one per class of piece length, so that a search behind a chain end
// visits only the pieces that can lie where it looks, still in read order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrrecord.h"

struct vrBlobPiece {
  vrRecord* record;
  vrEndPoints ends;
};

// Where a search behind the chain end e (seen from the other end o) looks: a
// piece is wanted when its far end f (the one farther from e; its end point
// when both are as far) lies behind e, within `reach` of the line through e
// and o, and there either within `offset` of the line through m along
// (dx, dy) (of the point m when that direction is zero), or nearer o in
// Manhattan distance than `lengthFactor` times the piece's own Manhattan
// length.
struct vrBehind {
  vrPoint e, o;
  int32_t reach;
  vrPoint m;
  int16_t dx, dy;
  double offset;
  int32_t lengthFactor;
};

// Valid while no reference, end, junction or type of the blobs read changes
// (joining through nodes, which only marks and owns pieces).
class vrBlobPieces {
 public:
  explicit vrBlobPieces(uint16_t types) : types_(types) {}

  // False for junctions small enough to read directly. Otherwise visits, in
  // read order, every piece of the junction the search wants; it may visit
  // others too.
  template <class Visit>
  bool eachBehind(vrRecord* junction, const vrBehind& q, Visit visit) {
    const Blob* blob = of(junction);
    if (blob == nullptr) return false;
    mark(*blob, q);
    for (uint32_t w : touched_)
      for (uint64_t bits = marked_[w]; bits != 0; bits &= bits - 1)
        visit(blob->pieces[std::size_t(w) * 64 + std::size_t(std::countr_zero(bits))]);
    return true;
  }

 private:
  // A piece filed under the cell of one of its ends.
  struct Filed {
    uint32_t piece;
    uint32_t length;  // the piece's Manhattan length
    vrPoint at, other;
    bool atStart;  // at is the piece's start point
  };
  // The pieces of one length class, filed under the cells of both ends.
  struct Grid {
    int64_t longest = 0;
    int32_t x0 = 0, y0 = 0, cell = 1, columns = 1, rows = 1;
    std::vector<uint32_t> cellStart;  // per cell, into items; one more at the end
    std::vector<Filed> items;         // cell by cell
  };
  struct Blob {
    std::vector<vrBlobPiece> pieces;
    std::vector<Grid> grids;
  };
  struct Look;

  const Blob* of(vrRecord* junction);
  void read(vrRecord* junction, Blob& blob) const;
  static void classify(Blob& blob);
  static void grid(const std::vector<vrBlobPiece>& pieces, const std::vector<uint32_t>& members,
                   Grid& g);
  void mark(const Blob& blob, const vrBehind& q);
  void markGrid(const Grid& g, const Look& look);
  void markCell(const Grid& g, uint32_t cell, const Look& look);

  uint16_t types_;
  std::unordered_map<vrRecord*, Blob> blobs_;
  // One bit per piece of the blob searched last; only the words a search
  // set (touched_, rising after the search) are cleared by the next one.
  std::vector<uint64_t> marked_;
  std::vector<uint32_t> touched_;
};
