// Boolean picture operations. Each position's outcome is read from a table by
// the classes of the two directory words, so marker tiles never touch tile
// storage; the journal helpers of the picture core decide when a tile must be
// recorded, copied or returned to the pool.
#include "korvane/boolean.h"

#include <algorithm>

#include "korvane/rasterror.h"
#include "korvane/tileops.h"

namespace {

enum Class : uint8_t { kWhite, kBlack, kStored };

Class classOf(uint64_t word) {
  if (tileWordIsWhite(word)) return kWhite;
  if (tileWordIsBlack(word)) return kBlack;
  return kStored;
}

enum class Op : uint8_t { Or, And, Xor, AndNot };

// What becomes of one destination position.
enum class Act : uint8_t {
  Keep,
  White,
  Black,
  CopySource,          // the destination takes a copy of the source tile
  CopySourceInverted,  // ... then inverted
  Combine,             // the op's kernel on a writable destination tile
  InvertDestination,
};

// kActs[op][destination class][source class].
constexpr Act kActs[4][3][3] = {
    // OR: source white, black, stored
    {{Act::Keep, Act::Black, Act::CopySource},
     {Act::Keep, Act::Keep, Act::Keep},
     {Act::Keep, Act::Black, Act::Combine}},
    // AND
    {{Act::Keep, Act::Keep, Act::Keep},
     {Act::White, Act::Keep, Act::CopySource},
     {Act::White, Act::Keep, Act::Combine}},
    // XOR
    {{Act::Keep, Act::Black, Act::CopySource},
     {Act::Keep, Act::White, Act::CopySourceInverted},
     {Act::Keep, Act::InvertDestination, Act::Combine}},
    // AND-NOT: a black destination becomes a new all-ones tile that the
    // kernel then clears, which is what Combine does with a black marker.
    {{Act::Keep, Act::Keep, Act::Keep},
     {Act::Keep, Act::White, Act::Combine},
     {Act::Keep, Act::White, Act::Combine}},
};

void combineTiles(Op op, TPictureTile* destination, const TPictureTile* source) {
  switch (op) {
    case Op::Or: OrTile(destination, source); break;
    case Op::And: AndTile(destination, source); break;
    case Op::Xor: XorTile(destination, source); break;
    case Op::AndNot: AndNotTile(destination, source); break;
  }
}

// Whether the act at a destination word takes a tile from the destination's
// pool: copies always, a kernel when the word is a marker or a stored tile the
// journal keeps (every stored tile, when the journal is to start afresh).
bool takesTile(const TPicture* destination, uint64_t word, Act act, bool freshJournal = false) {
  switch (act) {
    case Act::CopySource:
    case Act::CopySourceInverted:
      return true;
    case Act::Combine:
    case Act::InvertDestination:
      return !tileWordIsStored(word) || freshJournal ||
             (pictureIsJournaling(destination) && (word & TILE_JOURNALED) == 0);
    default:
      return false;
  }
}

// Only a position's own word changes as it is worked on, so the directory as
// it stands tells every tile the whole operation will take.
uint64_t tilesNeeded(const TPicture* destination, const TPicture* source, Op op,
                     bool freshJournal = false) {
  const uint32_t tileRows = std::min(destination->tileRows, source->tileRows);
  const uint32_t tileColumns = std::min(destination->tilesPerRow, source->tilesPerRow);
  const auto& acts = kActs[static_cast<int>(op)];
  uint64_t needed = 0;
  for (uint32_t i = 0; i < tileRows; ++i) {
    const uint64_t* dRow = destination->rowPointers[i];
    const uint64_t* sRow = source->rowPointers[i];
    for (uint32_t j = 0; j < tileColumns; ++j) {
      // A white source takes no tile under any op: its destination word
      // need not be read.
      if (tileWordIsWhite(sRow[j])) continue;
      if (takesTile(destination, dRow[j], acts[classOf(dRow[j])][classOf(sRow[j])], freshJournal))
        ++needed;
    }
  }
  return needed;
}

// Every tile was reserved beforehand, so no step here can fail.
void applyAt(TPicture* destination, uint64_t* word, Op op, Act act, uint64_t sourceWord) {
  switch (act) {
    case Act::Keep: return;
    case Act::White: journal_set_word(destination, word, TILE_WHITE); return;
    case Act::Black: journal_set_word(destination, word, TILE_BLACK); return;
    case Act::CopySource:
    case Act::CopySourceInverted: {
      TPictureTile* copy = CopyTile(destination, tileWordTile(sourceWord));
      if (act == Act::CopySourceInverted) InvertTile(copy);
      journal_set_word(destination, word, tileWordFor(copy));
      return;
    }
    case Act::Combine:
    case Act::InvertDestination: {
      // Read before the destination word changes: source and destination may
      // be the same picture.
      const TPictureTile* source = tileWordTile(sourceWord);
      TPictureTile* tile = journal_writable_tile(destination, word);
      if (act == Act::InvertDestination) InvertTile(tile);
      else combineTiles(op, tile, source);
      return;
    }
  }
}

int32_t combinePictures(TPicture* destination, TPicture* source, int32_t consume, Op op,
                        const char* name) {
  if (consume != 0 && pictureIsJournaling(source)) {
    rastFail(RAST_ERR_SOURCE_JOURNAL, name);
    return 0;
  }
  // Consuming a picture into itself would free the tiles it is combining.
  if (consume != 0 && source == destination) {
    rastFail(RAST_ERR_BAD_VALUE, name);
    return 0;
  }
  // Every tile is taken before any word changes: a combine that cannot have
  // them leaves both pictures as they were, and nothing of the destination
  // is left only in its journal.
  if (!ReserveTiles(destination, tilesNeeded(destination, source, op), name)) return 0;
  const uint32_t tileRows = std::min(destination->tileRows, source->tileRows);
  const uint32_t tileColumns = std::min(destination->tilesPerRow, source->tilesPerRow);
  const auto& acts = kActs[static_cast<int>(op)];
  // A white source leaves the destination as it is for all but AND, and
  // white is what most of a drawing is.
  const bool whiteKeeps = op != Op::And;
  for (uint32_t i = 0; i < tileRows; ++i) {
    uint64_t* dRow = destination->rowPointers[i];
    uint64_t* sRow = source->rowPointers[i];
    for (uint32_t j = 0; j < tileColumns; ++j) {
      const uint64_t s = sRow[j];
      if (whiteKeeps && consume == 0 && s == TILE_WHITE) continue;
      if (j + kTilesAhead < tileColumns) {
        prefetchTileWord(sRow[j + kTilesAhead]);
        prefetchTileWord(dRow[j + kTilesAhead]);
      }
      const Act act = acts[classOf(dRow[j])][classOf(s)];
      if (act != Act::Keep) applyAt(destination, &dRow[j], op, act, s);
      if (consume != 0) {
        if (tileWordIsStored(s)) FreeTile(source, tileWordTile(s));
        sRow[j] = TILE_WHITE;
      }
    }
  }
  return 1;
}

// In-place inversion of one word, keeping its journal mark.
void invertWordInPlace(uint64_t* word) {
  const uint64_t w = *word;
  const uint64_t mark = w & TILE_JOURNALED;
  if (tileWordIsWhite(w)) *word = TILE_BLACK | mark;
  else if (tileWordIsBlack(w)) *word = TILE_WHITE | mark;
  else InvertTile(tileWordTile(w));
}

int32_t notJournaling(TPicture* picture) {
  TPictureTile* spare = AllocTPictureTile(picture, ~0u);
  if (spare == nullptr) return 0;
  uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i) {
    uint64_t* word = &directory[i];
    const uint64_t w = *word;
    if ((w & TILE_JOURNALED) != 0) {
      invertWordInPlace(word);
      continue;
    }
    if (tileWordIsWhite(w)) {
      journal_set_word(picture, word, TILE_BLACK);
    } else if (tileWordIsBlack(w)) {
      journal_set_word(picture, word, TILE_WHITE);
    } else {
      TPictureTile* inverse = AllocTPictureTile(picture, ~0u);
      const bool failed = inverse == nullptr;
      if (failed) inverse = spare;
      AndNotTile(inverse, tileWordTile(w));
      journal_set_word(picture, word, tileWordFor(inverse));
      if (failed) {
        // Undo what was done: every handled word is now marked and inverts
        // back in place, leaving the old contents with a full journal.
        for (uint32_t k = 0; k <= i; ++k) invertWordInPlace(&directory[k]);
        return 0;
      }
    }
  }
  FreeTile(picture, spare);
  return 1;
}

void packTo(TPicture* picture, uint64_t marker, int32_t (*passes)(const TPictureTile*)) {
  uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i) {
    const uint64_t w = directory[i];
    if (!tileWordIsStored(w)) continue;
    if (i + kTilesAhead < picture->tileCount) prefetchTileWord(directory[i + kTilesAhead]);
    if (passes(tileWordTile(w)) == 0) continue;
    FreeTile(picture, tileWordTile(w));
    directory[i] = marker | (w & TILE_JOURNALED);
  }
}

}  // namespace

int32_t TPictureOrTPicture(TPicture* destination, TPicture* source, int32_t consume) {
  return combinePictures(destination, source, consume, Op::Or, "TPictureOrTPicture");
}

int32_t TPictureAndTPicture(TPicture* destination, TPicture* source, int32_t consume) {
  return combinePictures(destination, source, consume, Op::And, "TPictureAndTPicture");
}

int32_t TPictureXorTPicture(TPicture* destination, TPicture* source, int32_t consume) {
  return combinePictures(destination, source, consume, Op::Xor, "TPictureXorTPicture");
}

int32_t TPictureAndNotTPicture(TPicture* destination, TPicture* source, int32_t consume) {
  return combinePictures(destination, source, consume, Op::AndNot, "TPictureAndNotTPicture");
}

namespace {

// A part of a black tile may be a stored tile: an OR of parts needs what an
// OR of stored tiles wherever the source is not white would need. Parts that
// land on distinct positions share that count, as each position takes one.
uint64_t partTilesNeeded(const TPicture* destination, const TPicture* source) {
  const uint32_t tileRows = std::min(destination->tileRows, source->tileRows);
  const uint32_t tileColumns = std::min(destination->tilesPerRow, source->tilesPerRow);
  const auto& acts = kActs[static_cast<int>(Op::Or)];
  uint64_t needed = 0;
  for (uint32_t i = 0; i < tileRows; ++i) {
    const uint64_t* dRow = destination->rowPointers[i];
    const uint64_t* sRow = source->rowPointers[i];
    for (uint32_t j = 0; j < tileColumns; ++j)
      if (!tileWordIsWhite(sRow[j]) &&
          takesTile(destination, dRow[j], acts[classOf(dRow[j])][kStored]))
        ++needed;
  }
  return needed;
}

}  // namespace

int32_t TPictureReserveCombine(TPicture* destination, const TPicture* source, int32_t op) {
  const uint64_t needed = op == TPICTURE_OR_PART
                              ? partTilesNeeded(destination, source)
                              : tilesNeeded(destination, source, static_cast<Op>(op));
  return ReserveTiles(destination, needed, "TPictureReserveCombine");
}

int32_t TPictureReserveJournaledCombine(TPicture* destination, const TPicture* source,
                                        int32_t op) {
  const Op which = static_cast<Op>(op);
  return ReserveTiles(destination, tilesNeeded(destination, source, which, true),
                      "TPictureReserveJournaledCombine");
}

int32_t TPictureEqualsTPictureAndTPicture(TPicture* destination, const TPicture* a,
                                          const TPicture* b) {
  if (pictureIsJournaling(destination)) {
    rastFail(RAST_ERR_SOURCE_JOURNAL, "TPictureEqualsTPictureAndTPicture");
    return 0;
  }
  const uint32_t tileRows = std::min({destination->tileRows, a->tileRows, b->tileRows});
  const uint32_t tileColumns =
      std::min({destination->tilesPerRow, a->tilesPerRow, b->tilesPerRow});
  for (uint32_t i = 0; i < tileRows; ++i) {
    const uint64_t* aRow = a->rowPointers[i];
    const uint64_t* bRow = b->rowPointers[i];
    for (uint32_t j = 0; j < tileColumns; ++j) {
      const uint64_t wa = aRow[j];
      const uint64_t wb = bRow[j];
      const Class ca = classOf(wa), cb = classOf(wb);
      if (ca == kWhite || cb == kWhite) continue;
      if (j + kTilesAhead < tileColumns && !tileWordIsWhite(aRow[j + kTilesAhead]) &&
          !tileWordIsWhite(bRow[j + kTilesAhead])) {
        prefetchTileWord(aRow[j + kTilesAhead]);
        prefetchTileWord(bRow[j + kTilesAhead]);
      }
      uint64_t result = TILE_BLACK;
      if (ca == kStored || cb == kStored) {
        TPictureTile* tile = NewTile(destination);
        if (tile == nullptr) {
          rastFail(RAST_ERR_NOMEM, "TPictureEqualsTPictureAndTPicture");
          ClearTPicture(destination);
          return 0;
        }
        if (ca == kStored && cb == kStored) AndTilesInto(tileWordTile(wa), tileWordTile(wb), tile);
        else CopyTileWords(tileWordTile(ca == kStored ? wa : wb), tile);
        result = tileWordFor(tile);
      }
      journal_set_word(destination, &destination->rowPointers[i][j], result);
    }
  }
  return 1;
}

int32_t NotTPicture(TPicture* picture) {
  if (pictureIsJournaling(picture)) return notJournaling(picture);
  uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i) invertWordInPlace(&directory[i]);
  return 1;
}

int32_t TPictureAndTile(TPicture* picture, const TPictureTile* pattern) {
  uint64_t* directory = tpictureDirectory(picture);
  // A black marker takes a copy of the pattern, a stored tile a copy when the
  // journal keeps the old one: all of them are had before anything changes.
  uint64_t needed = 0;
  for (uint32_t i = 0; i < picture->tileCount; ++i)
    if (takesTile(picture, directory[i], tileWordIsBlack(directory[i]) ? Act::CopySource
                                         : tileWordIsStored(directory[i]) ? Act::Combine
                                                                          : Act::Keep))
      ++needed;
  if (!ReserveTiles(picture, needed, "TPictureAndTile")) return 0;
  for (uint32_t i = 0; i < picture->tileCount; ++i) {
    uint64_t* word = &directory[i];
    const uint64_t w = *word;
    if (tileWordIsWhite(w)) continue;
    if (tileWordIsBlack(w)) journal_set_word(picture, word, tileWordFor(CopyTile(picture, pattern)));
    else AndTile(journal_writable_tile(picture, word), pattern);
  }
  return 1;
}

void PackWhiteTPicture(TPicture* picture) { packTo(picture, TILE_WHITE, TileIsWhite); }

void PackBlackTPicture(TPicture* picture) { packTo(picture, TILE_BLACK, TileIsBlack); }

int32_t TPictureIsAllWhite(TPicture* picture) {
  PackWhiteTPicture(picture);
  const uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i)
    if (directory[i] > TILE_JOURNALED) return 0;
  return 1;
}

int32_t TPictureHoldsOnlyWhite(const TPicture* picture) {
  const uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i) {
    const uint64_t w = directory[i];
    if (tileWordIsWhite(w)) continue;
    if (tileWordIsBlack(w) || !TileIsWhite(tileWordTile(w))) return 0;
  }
  return 1;
}

int32_t TPictureIsAllBlack(TPicture* picture) {
  PackBlackTPicture(picture);
  const uint64_t* directory = tpictureDirectory(picture);
  for (uint32_t i = 0; i < picture->tileCount; ++i)
    if (directory[i] < TILE_BLACK) return 0;
  return 1;
}
