// Translation, sub-tile shifts and cropping. Each move is described once, as a
// walk over a grid of tiles, and run twice: first over a grid of tile classes
// (white, black, stored) to count the tiles it will need, then over the
// directory with those tiles already taken, so the real move cannot fail.
#include "korvane/translate.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "korvane/rasterror.h"
#include "korvane/tileops.h"

namespace {

enum TileClass : uint8_t { kWhite, kBlack, kStored };
enum class Direction { Left, Right, Up, Down };

bool horizontal(Direction d) { return d == Direction::Left || d == Direction::Right; }

struct Move {
  Direction direction;
  uint32_t n;
  bool shiftOnly;  // a sub-tile shift of 1 to 31 pixels, never a clear
};

template <class T>
struct Grid {
  T* cells;
  uint32_t rows, columns;
  T* row(uint32_t i) const { return cells + size_t(i) * columns; }
};

// Moves whole tiles k places (k below the grid's extent in that direction);
// cells leaving the grid go to drop, white enters.
template <class T, class Drop>
void moveTiles(Grid<T> g, Direction d, uint32_t k, Drop drop) {
  const size_t w = g.columns;
  switch (d) {
    case Direction::Left:
      for (uint32_t i = 0; i < g.rows; ++i) {
        T* r = g.row(i);
        std::for_each(r, r + k, drop);
        std::memmove(r, r + k, (w - k) * sizeof(T));
        std::fill(r + w - k, r + w, T{});
      }
      break;
    case Direction::Right:
      for (uint32_t i = 0; i < g.rows; ++i) {
        T* r = g.row(i);
        std::for_each(r + w - k, r + w, drop);
        std::memmove(r + k, r, (w - k) * sizeof(T));
        std::fill(r, r + k, T{});
      }
      break;
    case Direction::Up: {
      const size_t moved = size_t(k) * w, all = size_t(g.rows) * w;
      std::for_each(g.cells, g.cells + moved, drop);
      std::memmove(g.cells, g.cells + moved, (all - moved) * sizeof(T));
      std::fill(g.cells + all - moved, g.cells + all, T{});
      break;
    }
    case Direction::Down: {
      const size_t moved = size_t(k) * w, all = size_t(g.rows) * w;
      std::for_each(g.cells + all - moved, g.cells + all, drop);
      std::memmove(g.cells + moved, g.cells, (all - moved) * sizeof(T));
      std::fill(g.cells, g.cells + moved, T{});
      break;
    }
  }
}

// The sub-tile shifts over a tile grid G offering: cls(i, j); shift(i, j) (the
// tile moved inside itself); shiftInto(i, j, ni, nj) (and its leaving pixels
// carried into the stored neighbour); span(i, j, c, w, r, k) (set in a stored
// tile); install(i, j, c, w, r, k) (a marker replaced by a new white tile with
// that span set). A marker becomes a stored tile only when it must receive a
// neighbour's pixels or give up part of its own; so the neighbour that receives
// pixels is always a stored tile.
template <class G>
void shiftLeft(G& g, uint32_t n) {
  const uint32_t m = g.columns();
  for (uint32_t i = 0; i < g.rows(); ++i)
    for (uint32_t j = 0; j < m; ++j) {
      const bool last = j + 1 == m;
      switch (g.cls(i, j)) {
        case kStored:
          if (j > 0 && g.cls(i, j - 1) == kStored) g.shiftInto(i, j, i, j - 1, n);
          else g.shift(i, j, n);
          break;
        case kBlack:
          if (j > 0 && g.cls(i, j - 1) != kBlack) g.span(i, j - 1, 32 - n, n, 0, 32);
          if (last || g.cls(i, j + 1) != kBlack) g.install(i, j, 0, 32 - n, 0, 32);
          break;
        case kWhite:
          if (!last && g.cls(i, j + 1) != kWhite) g.install(i, j, 0, 0, 0, 0);
          break;
      }
    }
}

template <class G>
void shiftRight(G& g, uint32_t n) {
  const uint32_t m = g.columns();
  for (uint32_t i = 0; i < g.rows(); ++i)
    for (uint32_t j = m; j-- > 0;) {
      const bool first = j == 0;
      switch (g.cls(i, j)) {
        case kStored:
          if (j + 1 < m && g.cls(i, j + 1) == kStored) g.shiftInto(i, j, i, j + 1, n);
          else g.shift(i, j, n);
          break;
        case kBlack:
          if (j + 1 < m && g.cls(i, j + 1) != kBlack) g.span(i, j + 1, 0, n, 0, 32);
          if (first || g.cls(i, j - 1) != kBlack) g.install(i, j, n, 32 - n, 0, 32);
          break;
        case kWhite:
          if (!first && g.cls(i, j - 1) != kWhite) g.install(i, j, 0, 0, 0, 0);
          break;
      }
    }
}

template <class G>
void shiftUp(G& g, uint32_t n) {
  const uint32_t tileRows = g.rows();
  for (uint32_t i = 0; i < tileRows; ++i) {
    const bool bottom = i + 1 == tileRows;
    for (uint32_t j = 0; j < g.columns(); ++j) switch (g.cls(i, j)) {
        case kStored:
          if (i > 0 && g.cls(i - 1, j) == kStored) g.shiftInto(i, j, i - 1, j, n);
          else g.shift(i, j, n);
          break;
        case kBlack:
          if (i > 0 && g.cls(i - 1, j) != kBlack) g.span(i - 1, j, 0, 32, 32 - n, n);
          if (bottom || g.cls(i + 1, j) != kBlack) g.install(i, j, 0, 32, 0, 32 - n);
          break;
        case kWhite:
          if (!bottom && g.cls(i + 1, j) != kWhite) g.install(i, j, 0, 0, 0, 0);
          break;
      }
  }
}

template <class G>
void shiftDown(G& g, uint32_t n) {
  const uint32_t tileRows = g.rows();
  for (uint32_t i = tileRows; i-- > 0;) {
    const bool top = i == 0;
    for (uint32_t j = 0; j < g.columns(); ++j) switch (g.cls(i, j)) {
        case kStored:
          if (i + 1 < tileRows && g.cls(i + 1, j) == kStored) g.shiftInto(i, j, i + 1, j, n);
          else g.shift(i, j, n);
          break;
        case kBlack:
          if (i + 1 < tileRows && g.cls(i + 1, j) != kBlack) g.span(i + 1, j, 0, 32, 0, n);
          if (top || g.cls(i - 1, j) != kBlack) g.install(i, j, 0, 32, n, 32 - n);
          break;
        case kWhite:
          if (!top && g.cls(i - 1, j) != kWhite) g.install(i, j, 0, 0, 0, 0);
          break;
      }
  }
}

template <class G>
void shiftBy(G& g, Direction d, uint32_t n) {
  g.direction = d;
  switch (d) {
    case Direction::Left: shiftLeft(g, n); break;
    case Direction::Right: shiftRight(g, n); break;
    case Direction::Up: shiftUp(g, n); break;
    case Direction::Down: shiftDown(g, n); break;
  }
}

// Toward the origin the whole tiles move first, away from it the sub-tile
// remainder is shifted first: the pixels that leave the grid are the same
// either way, and the tiles a shift needs are counted on the grid it sees.
template <class G>
void runMoves(G& g, const Move* moves, int count, uint32_t width, uint32_t height) {
  for (int i = 0; i < count; ++i) {
    const Move& mv = moves[i];
    if (mv.shiftOnly) {
      shiftBy(g, mv.direction, mv.n);
      continue;
    }
    if (mv.n >= (horizontal(mv.direction) ? width : height)) {
      g.clear();
      continue;
    }
    const uint32_t k = mv.n / 32, rest = mv.n % 32;
    const bool towardOrigin = mv.direction == Direction::Left || mv.direction == Direction::Up;
    if (towardOrigin && k) g.moveTiles(mv.direction, k);
    if (rest) shiftBy(g, mv.direction, rest);
    if (!towardOrigin && k) g.moveTiles(mv.direction, k);
  }
}

TileClass classOf(uint64_t word) {
  return tileWordIsWhite(word) ? kWhite : tileWordIsBlack(word) ? kBlack : kStored;
}

// Counts the tiles a sequence of moves will take, on a grid of tile classes.
struct Census {
  Grid<uint8_t> grid;
  Direction direction = Direction::Left;
  uint64_t tiles = 0;

  uint32_t rows() const { return grid.rows; }
  uint32_t columns() const { return grid.columns; }
  uint8_t cls(uint32_t i, uint32_t j) const { return grid.row(i)[j]; }
  void shift(uint32_t, uint32_t, uint32_t) {}
  void shiftInto(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  void span(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {}
  void install(uint32_t i, uint32_t j, int32_t, int32_t, int32_t, int32_t) {
    grid.row(i)[j] = kStored;
    ++tiles;
  }
  void clear() { std::fill_n(grid.cells, size_t(grid.rows) * grid.columns, uint8_t(kWhite)); }
  void moveTiles(Direction d, uint32_t k) { ::moveTiles(grid, d, k, [](uint8_t) {}); }
};

// Tiles taken before a move, chained through their first words.
struct TileReserve {
  TPicture* picture;
  TPictureTile* head = nullptr;

  bool take(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      TPictureTile* tile = AllocTPictureTile(picture, 0);
      if (!tile) return false;
      push(tile);
    }
    return true;
  }
  void push(TPictureTile* tile) {
    std::memcpy(tile->row, &head, sizeof head);
    head = tile;
  }
  TPictureTile* pop() {
    assert(head && "tile census and move disagree");
    TPictureTile* tile = head;
    std::memcpy(&head, tile->row, sizeof head);
    return tile;
  }
  ~TileReserve() {
    while (head) FreeTile(picture, pop());
  }
};

// Performs moves on the picture's directory with the tiles reserved for them.
struct Mover {
  TPicture* picture;
  TileReserve& reserve;
  Direction direction = Direction::Left;

  Grid<uint64_t> grid() const { return {tpictureDirectory(picture), picture->tileRows, picture->tilesPerRow}; }
  uint32_t rows() const { return picture->tileRows; }
  uint32_t columns() const { return picture->tilesPerRow; }
  uint64_t& word(uint32_t i, uint32_t j) const { return *tpictureWord(picture, i, j); }
  TPictureTile* tile(uint32_t i, uint32_t j) const { return tileWordTile(word(i, j)); }
  uint8_t cls(uint32_t i, uint32_t j) const { return classOf(word(i, j)); }

  void shift(uint32_t i, uint32_t j, uint32_t n) const {
    switch (direction) {
      case Direction::Left: ShiftTileLeft(tile(i, j), int32_t(n)); break;
      case Direction::Right: ShiftTileRight(tile(i, j), int32_t(n)); break;
      case Direction::Up: ShiftTileUp(tile(i, j), int32_t(n)); break;
      case Direction::Down: ShiftTileDown(tile(i, j), int32_t(n)); break;
    }
  }
  void shiftInto(uint32_t i, uint32_t j, uint32_t ni, uint32_t nj, uint32_t n) const {
    switch (direction) {
      case Direction::Left: ShiftTileLeftInto(tile(i, j), tile(ni, nj), int32_t(n)); break;
      case Direction::Right: ShiftTileRightInto(tile(i, j), tile(ni, nj), int32_t(n)); break;
      case Direction::Up: ShiftTileUpInto(tile(i, j), tile(ni, nj), int32_t(n)); break;
      case Direction::Down: ShiftTileDownInto(tile(i, j), tile(ni, nj), int32_t(n)); break;
    }
  }
  void span(uint32_t i, uint32_t j, int32_t c, int32_t w, int32_t r, int32_t k) const {
    SetTileSpan(tile(i, j), c, w, r, k);
  }
  void install(uint32_t i, uint32_t j, int32_t c, int32_t w, int32_t r, int32_t k) const {
    TPictureTile* t = reserve.pop();
    FillTileWords(t, 0);
    if (w > 0 && k > 0) SetTileSpan(t, c, w, r, k);
    word(i, j) = tileWordFor(t);
  }
  void clear() const { ClearTPicture(picture); }
  void moveTiles(Direction d, uint32_t k) const {
    TPicture* p = picture;
    ::moveTiles(grid(), d, k, [p](uint64_t w) {
      if (tileWordIsStored(w)) FreeTile(p, tileWordTile(w));
    });
  }
};

bool refuseJournaling(const TPicture* p, const char* name) {
  if (!pictureIsJournaling(p)) return false;
  rastFail(RAST_ERR_JOURNALING, name);
  return true;
}

// Counts and takes the tiles the moves need, then makes them; all or nothing.
int32_t perform(TPicture* p, const Move* moves, int count, const char* name) {
  TileReserve reserve{p};
  bool shifts = false;
  for (int i = 0; i < count; ++i)
    shifts |= moves[i].shiftOnly ||
              (moves[i].n % 32 != 0 && moves[i].n < (horizontal(moves[i].direction) ? p->columns : p->rows));
  if (shifts) {
    const size_t cells = p->tileCount;
    auto* classes = static_cast<uint8_t*>(HeapAlloc(tpictureHeap(p), 0, cells));
    if (!classes) {
      rastFail(RAST_ERR_NOMEM, name);
      return 0;
    }
    const uint64_t* directory = tpictureDirectory(p);
    for (size_t i = 0; i < cells; ++i) classes[i] = classOf(directory[i]);
    Census census{{classes, p->tileRows, p->tilesPerRow}};
    runMoves(census, moves, count, p->columns, p->rows);
    HeapFree(tpictureHeap(p), 0, classes);
    if (!reserve.take(census.tiles)) return 0;
  }
  Mover mover{p, reserve};
  runMoves(mover, moves, count, p->columns, p->rows);
  assert(!reserve.head);
  return 1;
}

int32_t translate(TPicture* p, Direction d, int32_t n, const char* name) {
  if (refuseJournaling(p, name)) return 0;
  if (n < 0) {
    rastFail(RAST_ERR_BAD_VALUE, name);
    return 0;
  }
  const Move move{d, uint32_t(n), false};
  return perform(p, &move, 1, name);
}

int32_t shiftPicture(TPicture* p, Direction d, int32_t n, const char* name) {
  if (refuseJournaling(p, name)) return 0;
  if (n < 1 || n > 31) {
    rastFail(RAST_ERR_BAD_VALUE, name);
    return 0;
  }
  const Move move{d, uint32_t(n), true};
  return perform(p, &move, 1, name);
}

// The source tiles one destination tile is made of: rows a (above) and b,
// columns l (left) and r; off the grid, or unused when the shift is whole
// tiles, they are white.
struct Quarter {
  uint64_t al, ar, bl, br;
};

// The two source directory rows one destination tile row reads (null off the
// grid or unused) and the column offset; each destination tile reads the
// source column it lands on and, with a remainder, the one to its left.
struct SourceRows {
  const uint64_t *above, *below;
  int64_t shift;  // source column = destination column - shift
  uint32_t columns;
  bool carries;   // a remainder across: the left column is read too

  static const uint64_t* rowOf(const TPicture* p, int64_t i) {
    return i < 0 || i >= p->tileRows ? nullptr : p->rowPointers[i];
  }
  SourceRows(const TPicture* s, uint32_t i, int32_t qy, int32_t ry, int32_t qx, int32_t rx)
      : above(ry ? rowOf(s, int64_t(i) - qy - 1) : nullptr),
        below(rowOf(s, int64_t(i) - qy)),
        shift(qx),
        columns(s->tilesPerRow),
        carries(rx != 0) {}
  bool empty() const { return above == nullptr && below == nullptr; }
  static uint64_t at(const uint64_t* row, int64_t c, uint32_t columns) {
    return row == nullptr || c < 0 || c >= columns ? TILE_WHITE : tileWordBase(row[c]);
  }
  Quarter quarter(uint32_t j) const {
    const int64_t c = int64_t(j) - shift;
    return {carries ? at(above, c - 1, columns) : TILE_WHITE, at(above, c, columns),
            carries ? at(below, c - 1, columns) : TILE_WHITE, at(below, c, columns)};
  }
  // The source words destination column j reads at its own column.
  uint64_t aboveAt(int64_t j) const { return at(above, j - shift, columns); }
  uint64_t belowAt(int64_t j) const { return at(below, j - shift, columns); }
};

const uint32_t* rowsOf(uint64_t word) {
  static const TPictureTile white{}, black = [] {
    TPictureTile t;
    FillTileWords(&t, ~0u);
    return t;
  }();
  if (tileWordIsWhite(word)) return white.row;
  if (tileWordIsBlack(word)) return black.row;
  return tileWordTile(word)->row;
}

// Two row words as they lie in memory, loaded as one: each half becomes one
// row in pixel order, the first row in the high half (and back again).
uint64_t pairToPixelOrder(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  else return v;
}
uint64_t loadRowPair(const uint32_t* rows) {
  uint64_t v;
  std::memcpy(&v, rows, sizeof v);
  return pairToPixelOrder(v);
}

// Rows from to - 1 of a destination tile from one pair of source tiles (left
// l, right r), each source row offset on: each row word joins the left
// tile's last rx pixels to the right tile's first 32 - rx, two rows to a
// 64-bit word. Returns the OR of the rows made.
uint32_t joinRows(uint64_t l, uint64_t r, int32_t rx, int32_t from, int32_t to, int32_t offset,
                  uint32_t* out) {
  if ((tileWordIsWhite(l) || rx == 0) && tileWordIsWhite(r)) {
    std::fill(out + from, out + to, 0u);
    return 0;
  }
  const uint32_t *lr = rowsOf(l), *rr = rowsOf(r);
  uint32_t any = 0;
  if (rx == 0) {
    for (int32_t y = from; y < to; ++y) any |= out[y] = rr[y + offset];
    return any;
  }
  // In each half, the right tile's pixels shifted on keep its low 32 - rx
  // bits, the left tile's its high rx bits.
  const uint64_t fromRight = uint64_t(~0u >> rx) * 0x100000001ull;
  uint64_t anyPair = 0;
  int32_t y = from;
  for (; y + 1 < to; y += 2) {
    const uint64_t joined = ((loadRowPair(rr + y + offset) >> rx) & fromRight) |
                            ((loadRowPair(lr + y + offset) << (32 - rx)) & ~fromRight);
    anyPair |= joined;
    const uint64_t stored = pairToPixelOrder(joined);
    std::memcpy(out + y, &stored, sizeof stored);
  }
  if (y < to)
    any = out[y] = pixelOrderToRowWord((rowWordToPixelOrder(rr[y + offset]) >> rx) |
                                       (rowWordToPixelOrder(lr[y + offset]) << (32 - rx)));
  return any | uint32_t(anyPair) | uint32_t(anyPair >> 32);
}

// One destination tile's rows from its quarter: rows before ry come from the
// tiles above, the rest from those below. Whether any pixel is black.
bool composeTile(const Quarter& q, int32_t ry, int32_t rx, uint32_t* out) {
  return (joinRows(q.al, q.ar, rx, 0, ry, 32 - ry, out) |
          joinRows(q.bl, q.br, rx, ry, 32, -ry, out)) != 0;
}

bool quarterIsWhite(const Quarter& q) {
  return (q.al | q.ar | q.bl | q.br) == TILE_WHITE;
}

// A destination word that becomes white.
void whiten(TPicture* destination, uint64_t* word) {
  if (!tileWordIsWhite(*word)) journal_set_word(destination, word, TILE_WHITE);
}

// Every word of the destination made from the source's directory as it
// stands when this begins. The walk goes against the move (from the bottom
// when it goes down, from the right when it goes right), so that every source
// word is read before its own position is written: the source may be the
// destination, under a journal that keeps the tiles it replaces. The tiles
// must be reserved.
void composeAll(TPicture* destination, const TPicture* source, int32_t dx, int32_t dy) {
  const int32_t qx = dx >> 5, rx = dx & 31, qy = dy >> 5, ry = dy & 31;
  const uint32_t tileRows = destination->tileRows, columns = destination->tilesPerRow;
  const bool fromBottom = dy > 0, fromRight = dx > 0;
  const int64_t ahead = fromRight ? -int64_t(kTilesAhead) : int64_t(kTilesAhead);
  TPictureTile made;
  for (uint32_t n = 0; n < tileRows; ++n) {
    const uint32_t i = fromBottom ? tileRows - 1 - n : n;
    uint64_t* row = destination->rowPointers[i];
    const SourceRows from(source, i, qy, ry, qx, rx);
    if (from.empty()) {
      for (uint32_t j = 0; j < columns; ++j) whiten(destination, &row[j]);
      continue;
    }
    for (uint32_t m = 0; m < columns; ++m) {
      const uint32_t j = fromRight ? columns - 1 - m : m;
      const Quarter q = from.quarter(j);
      if (quarterIsWhite(q)) {
        whiten(destination, &row[j]);
        continue;
      }
      // Each step brings in the source tiles of one column. The fetches stay
      // in this loop: the compiler dropped them as calls without effect when
      // a helper of their own held them.
      prefetchTileWord(from.aboveAt(int64_t(j) + ahead));
      prefetchTileWord(from.belowAt(int64_t(j) + ahead));
      if (!composeTile(q, ry, rx, made.row)) {
        whiten(destination, &row[j]);
        continue;
      }
      TPictureTile* tile = NewTile(destination);
      CopyTileWords(&made, tile);
      journal_set_word(destination, &row[j], tileWordFor(tile));
    }
  }
}

// The tiles composeAll will take: one wherever a source tile reaches.
uint64_t tilesToCompose(const TPicture* destination, const TPicture* source, int32_t dx,
                        int32_t dy) {
  const int32_t qx = dx >> 5, rx = dx & 31, qy = dy >> 5, ry = dy & 31;
  uint64_t needed = 0;
  for (uint32_t i = 0; i < destination->tileRows; ++i) {
    const SourceRows from(source, i, qy, ry, qx, rx);
    if (from.empty()) continue;
    for (uint32_t j = 0; j < destination->tilesPerRow; ++j)
      if (!quarterIsWhite(from.quarter(j))) ++needed;
  }
  return needed;
}

bool movesOffGrid(const TPicture* p, int32_t dx, int32_t dy) {
  return std::abs(int64_t(dx)) >= p->columns || std::abs(int64_t(dy)) >= p->rows;
}

}  // namespace

int32_t TranslateTPictureInto(TPicture* destination, const TPicture* source, int32_t dx,
                              int32_t dy) {
  constexpr const char* kName = "TranslateTPictureInto";
  if (refuseJournaling(destination, kName)) return 0;
  if (destination == source || destination->rows != source->rows ||
      destination->columns != source->columns) {
    rastFail(RAST_ERR_BAD_VALUE, kName);
    return 0;
  }
  // A move of the width or height or more leaves nothing, as it does in place.
  if (movesOffGrid(source, dx, dy)) {
    ClearTPicture(destination);
    return 1;
  }
  if (!ReserveTiles(destination, tilesToCompose(destination, source, dx, dy), kName)) return 0;
  composeAll(destination, source, dx, dy);
  return 1;
}

int32_t TranslateJournaledTPicture(TPicture* picture, int32_t dx, int32_t dy) {
  constexpr const char* kName = "TranslateJournaledTPicture";
  if (!pictureIsJournaling(picture) || picture->journalCount != 0) {
    rastFail(RAST_ERR_BAD_VALUE, kName);
    return 0;
  }
  if (movesOffGrid(picture, dx, dy)) {
    ClearTPicture(picture);
    return 1;
  }
  // Composed in place: each word is read before it is written, and the
  // journal, which records each word the first time it changes, keeps the
  // tiles the words named.
  if (!ReserveTiles(picture, tilesToCompose(picture, picture, dx, dy), kName)) return 0;
  composeAll(picture, picture, dx, dy);
  return 1;
}

int32_t TranslateTPicture(TPicture* picture, int32_t dx, int32_t dy) {
  if (refuseJournaling(picture, "TranslateTPicture")) return 0;
  const int64_t ax = std::abs(int64_t(dx)), ay = std::abs(int64_t(dy));
  const Move across{dx > 0 ? Direction::Right : Direction::Left, uint32_t(ax), false};
  const Move along{dy > 0 ? Direction::Down : Direction::Up, uint32_t(ay), false};
  Move moves[2];
  int count = 0;
  if (ay < ax) {
    moves[count++] = across;
    if (ay) moves[count++] = along;
  } else {
    if (ay) moves[count++] = along;
    if (ax) moves[count++] = across;
  }
  return perform(picture, moves, count, "TranslateTPicture");
}

int32_t TranslateLeftTPicture(TPicture* picture, int32_t n) {
  return translate(picture, Direction::Left, n, "TranslateLeftTPicture");
}

int32_t TranslateUpTPicture(TPicture* picture, int32_t n) {
  return translate(picture, Direction::Up, n, "TranslateUpTPicture");
}

int32_t TranslateRightTPicture(TPicture* picture, int32_t n) {
  return translate(picture, Direction::Right, n, "TranslateRightTPicture");
}

int32_t TranslateDownTPicture(TPicture* picture, int32_t n) {
  return translate(picture, Direction::Down, n, "TranslateDownTPicture");
}

int32_t ShiftLeftTPicture(TPicture* picture, int32_t n) {
  return shiftPicture(picture, Direction::Left, n, "ShiftLeftTPicture");
}

int32_t ShiftRightTPicture(TPicture* picture, int32_t n) {
  return shiftPicture(picture, Direction::Right, n, "ShiftRightTPicture");
}

int32_t ShiftUpTPicture(TPicture* picture, int32_t n) {
  return shiftPicture(picture, Direction::Up, n, "ShiftUpTPicture");
}

int32_t ShiftDownTPicture(TPicture* picture, int32_t n) {
  return shiftPicture(picture, Direction::Down, n, "ShiftDownTPicture");
}

TPicture* CropTPicture(TPicture* picture, int32_t* columnOffset, int32_t* rowOffset) {
  *columnOffset = 0;
  *rowOffset = 0;
  if (pictureIsProtected(picture)) return picture;
  uint32_t firstRow = UINT32_MAX, lastRow = 0, firstColumn = UINT32_MAX, lastColumn = 0;
  for (uint32_t i = 0; i < picture->tileRows; ++i) {
    const uint64_t* r = picture->rowPointers[i];
    for (uint32_t j = 0; j < picture->tilesPerRow; ++j) {
      if (r[j] <= TILE_JOURNALED) continue;
      firstRow = std::min(firstRow, i);
      lastRow = i;
      firstColumn = std::min(firstColumn, j);
      lastColumn = std::max(lastColumn, j);
    }
  }
  if (firstRow == UINT32_MAX) return ResizeTPicture(picture, 32, 32);

  const uint64_t dx = uint64_t(firstColumn) * 32, dy = uint64_t(firstRow) * 32;
  const uint64_t rows = uint64_t(lastRow - firstRow + 1) * 32;
  const uint64_t columns = uint64_t(lastColumn - firstColumn + 1) * 32;
  if (dx > INT32_MAX || dy > INT32_MAX || rows > UINT32_MAX || columns > UINT32_MAX) {
    rastFail(RAST_ERR_SIZE, "CropTPicture");
    return picture;
  }
  // Whole-tile moves over white tiles only: nothing is lost, nothing is taken,
  // and the move can be undone exactly if the resize fails.
  const Grid<uint64_t> directory{tpictureDirectory(picture), picture->tileRows, picture->tilesPerRow};
  auto keep = [](uint64_t) {};
  if (firstColumn) moveTiles(directory, Direction::Left, firstColumn, keep);
  if (firstRow) moveTiles(directory, Direction::Up, firstRow, keep);
  TPicture* cropped = ResizeTPicture(picture, uint32_t(rows), uint32_t(columns));
  if (cropped == picture) {
    if (firstColumn) moveTiles(directory, Direction::Right, firstColumn, keep);
    if (firstRow) moveTiles(directory, Direction::Down, firstRow, keep);
    return picture;
  }
  *columnOffset = int32_t(dx);
  *rowOffset = int32_t(dy);
  return cropped;
}
