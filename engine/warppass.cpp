// Forward mapping of black pixels and hole filling by inverse mapping, tile
// by tile. Rows are handled as words in pixel order (pixel 0 in bit 31), so
// white stretches cost nothing and the neighbours the fill examines come from
// a few word operations. Bits of an edge tile beyond the image's last column
// or row are never read as pixels nor written.
#include "engine/warppass.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/warpmap.h"

namespace {

struct Frame {
  uint32_t width, height;
  double w, h;
};

Frame frameOf(const TPicture* p) {
  return {p->columns, p->rows, double(p->columns), double(p->rows)};
}

// Pixel-order mask of the tile columns that lie inside the image.
uint32_t columnsInside(uint32_t x0, uint32_t width) {
  const uint32_t n = std::min(32u, width - x0);
  return n == 32 ? ~0u : ~(~0u >> n);
}

uint32_t rowBits(uint64_t word, uint32_t row) {
  if (tileWordIsBlack(word)) return ~0u;
  if (!tileWordIsStored(word)) return 0;
  return rowWordToPixelOrder(tileWordTile(word)->row[row]);
}

bool sourceIsBlack(const TPicture* source, uint32_t x, uint32_t y) {
  const uint64_t word = *tpictureWord(source, y >> 5, x >> 5);
  return (rowBits(word, y & 31) >> (31 - (x & 31))) & 1;
}

void setStored(TPictureTile* tile, uint32_t x, uint32_t y) {
  tile->row[y & 31] |= pixelOrderToRowWord(0x80000000u >> (x & 31));
}

// Sets output pixel (x, y) black; false when its tile could not be made.
bool setBlack(TPicture* output, uint32_t x, uint32_t y) {
  uint64_t* word = tpictureWord(output, y >> 5, x >> 5);
  if (tileWordIsBlack(*word)) return true;
  TPictureTile* tile =
      tileWordIsStored(*word) ? tileWordTile(*word) : journal_writable_tile(output, word);
  if (!tile) return false;
  setStored(tile, x, y);
  return true;
}

WarpPoint centre(uint32_t x, uint32_t y, const Frame& f) {
  return {(x + 0.5) / f.w, (y + 0.5) / f.h};
}

// The triangle for one pixel of a tile that no single triangle holds:
// neighbouring pixels mostly share one, so the last found is tried first.
template <bool Destination>
const WarpTriangle* pixelTriangle(const WarpMesh& mesh, const WarpPoint& p,
                                  const WarpTriangle*& last) {
  if (last && (Destination ? WarpDestTriangleHolds(*last, p) : WarpSourceTriangleHolds(*last, p)))
    return last;
  const WarpTriangle* t =
      Destination ? FindDestWarpTriangle(p, mesh) : FindSourceWarpTriangle(p, mesh);
  if (t) last = t;
  return t;
}

// The output pixel that source pixel (x, y) lands in; false when no triangle
// holds it or its map is not finite (the pixel is dropped).
bool forwardPixel(const WarpMesh& mesh, const WarpTriangle* tileTriangle, const WarpTriangle*& last,
                  uint32_t x, uint32_t y, const Frame& f, uint32_t* outX, uint32_t* outY) {
  const WarpPoint p = centre(x, y, f);
  const WarpTriangle* t = tileTriangle ? tileTriangle : pixelTriangle<false>(mesh, p, last);
  WarpPoint q;
  if (!t || !WarpMapForward(p, *t, f.w, f.h, &q)) return false;
  *outX = uint32_t(q.x);
  *outY = uint32_t(q.y);
  return true;
}

bool forwardTile(const WarpMesh& mesh, const TPicture* source, TPicture* output, uint32_t tileRow,
                 uint32_t tileColumn, const Frame& f) {
  const uint32_t x0 = tileColumn * 32, y0 = tileRow * 32;
  const uint64_t word = *tpictureWord(source, tileRow, tileColumn);
  const WarpTriangle* t = FindSourceTileTriangle(x0, y0, f.width, f.height, mesh);
  const uint32_t inside = columnsInside(x0, f.width);
  const uint32_t rows = std::min(32u, f.height - y0);
  const WarpTriangle* last = nullptr;
  for (uint32_t k = 0; k < rows; ++k) {
    for (uint32_t bits = rowBits(word, k) & inside; bits != 0;) {
      const uint32_t u = uint32_t(std::countl_zero(bits));
      bits &= ~(0x80000000u >> u);
      uint32_t X, Y;
      if (forwardPixel(mesh, t, last, x0 + u, y0 + k, f, &X, &Y) && !setBlack(output, X, Y))
        return false;
    }
  }
  return true;
}

// Maps the white candidate pixels of one output row back and sets those whose
// source pixel is black.
void fillCandidates(const WarpMesh& mesh, const TPicture* source, TPictureTile* tile,
                    const WarpTriangle* tileTriangle, const WarpTriangle*& last, uint32_t x0,
                    uint32_t y, uint32_t bits, const Frame& f) {
  while (bits != 0) {
    const uint32_t u = uint32_t(std::countl_zero(bits));
    bits &= ~(0x80000000u >> u);
    const WarpPoint p = centre(x0 + u, y, f);
    const WarpTriangle* t = tileTriangle ? tileTriangle : pixelTriangle<true>(mesh, p, last);
    WarpPoint s;
    if (!t || !WarpMapInverse(p, *t, f.w, f.h, &s)) continue;
    if (sourceIsBlack(source, uint32_t(s.x), uint32_t(s.y))) setStored(tile, x0 + u, y);
  }
}

// White neighbours to the right, above, above right, below and below right
// of each black pixel, inside the tile and the image, are mapped back; rows
// are taken top to bottom, so pixels set below are examined in their turn.
void fillTile(const WarpMesh& mesh, const TPicture* source, TPictureTile* tile, uint32_t x0,
              uint32_t y0, const Frame& f) {
  const WarpTriangle* t = FindDestTileTriangle(x0, y0, f.width, f.height, mesh);
  const uint32_t inside = columnsInside(x0, f.width);
  const uint32_t rows = std::min(32u, f.height - y0);
  auto bitsOf = [&](uint32_t k) { return rowWordToPixelOrder(tile->row[k]) & inside; };
  const WarpTriangle* last = nullptr;
  for (uint32_t k = 0; k < rows; ++k) {
    const uint32_t black = bitsOf(k);
    if (black == 0) continue;
    const uint32_t reach = black | (black >> 1);  // the pixel itself and its right neighbour
    fillCandidates(mesh, source, tile, t, last, x0, y0 + k, (black >> 1) & ~black & inside, f);
    if (k > 0)
      fillCandidates(mesh, source, tile, t, last, x0, y0 + k - 1, reach & ~bitsOf(k - 1) & inside,
                     f);
    if (k + 1 < rows)
      fillCandidates(mesh, source, tile, t, last, x0, y0 + k + 1, reach & ~bitsOf(k + 1) & inside,
                     f);
  }
}

}  // namespace

bool WarpForwardPass(const WarpMesh& mesh, const TPicture* source, TPicture* output) {
  const Frame f = frameOf(source);
  for (uint32_t i = 0; i < source->tileRows; ++i)
    for (uint32_t j = 0; j < source->tilesPerRow; ++j)
      if (!tileWordIsWhite(*tpictureWord(source, i, j)) &&
          !forwardTile(mesh, source, output, i, j, f))
        return false;
  return true;
}

void WarpFillPass(const WarpMesh& mesh, const TPicture* source, TPicture* output) {
  const Frame f = frameOf(source);
  for (uint32_t i = 0; i < output->tileRows; ++i)
    for (uint32_t j = 0; j < output->tilesPerRow; ++j) {
      const uint64_t word = *tpictureWord(output, i, j);
      if (tileWordIsStored(word)) fillTile(mesh, source, tileWordTile(word), j * 32, i * 32, f);
    }
}
