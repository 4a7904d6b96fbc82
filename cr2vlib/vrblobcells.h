// The line pieces ending at big blobs, read once per joining pass: in the
// order a topological read gives them, with their ends, and a grid of those
// ends so that a search behind a chain end visits only the pieces that can
// lie there, still in read order.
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

// Valid while no reference, end, junction or type of the blobs read changes
// (joining through nodes, which only marks and owns pieces).
class vrBlobPieces {
 public:
  explicit vrBlobPieces(uint16_t types) : types_(types) {}

  // False for junctions small enough to read directly. Otherwise visits, in
  // read order, every piece of the junction with an end that may lie within
  // `reach` pixels of the line from (ex, ey) through (ox, oy) and not ahead of
  // (ex, ey) towards (ox, oy); it may visit others too.
  template <class Visit>
  bool eachBehind(vrRecord* junction, int32_t ex, int32_t ey, int32_t ox, int32_t oy,
                  int32_t reach, Visit visit) {
    const Blob* blob = of(junction);
    if (blob == nullptr) return false;
    mark(*blob, ex, ey, ox, oy, reach);
    for (uint32_t w : touched_)
      for (uint64_t bits = marked_[w]; bits != 0; bits &= bits - 1)
        visit(blob->pieces[std::size_t(w) * 64 + std::size_t(std::countr_zero(bits))]);
    return true;
  }

 private:
  struct Blob {
    std::vector<vrBlobPiece> pieces;
    int32_t x0 = 0, y0 = 0, cell = 1, columns = 1;
    std::vector<uint32_t> cellStart;  // per cell, into items; one more at the end
    std::vector<uint32_t> items;      // piece numbers, cell by cell
  };

  const Blob* of(vrRecord* junction);
  void read(vrRecord* junction, Blob& blob) const;
  static void grid(Blob& blob);
  void mark(const Blob& blob, int32_t ex, int32_t ey, int32_t ox, int32_t oy, int32_t reach);
  void markCell(const Blob& blob, uint32_t cell);

  uint16_t types_;
  std::unordered_map<vrRecord*, Blob> blobs_;
  // One bit per piece of the blob searched last; only the words a search
  // set (touched_, rising after the search) are cleared by the next one.
  std::vector<uint64_t> marked_;
  std::vector<uint32_t> touched_;
};
