// The tile undo journal: each directory word is recorded once, with the word
// as it was, the first time a journaling writer changes it; one toggle swaps
// recorded and current state, a reset accepts the current one.
#include <cstddef>

#include "korvane/rasterror.h"
#include "korvane/tpicture.h"

namespace {

// Must run before the directory word changes, since it saves the word as it stands. There is no
// bounds check: callers test that TILE_JOURNALED is clear and set it afterwards, so a word takes
// at most one entry and tileCount entries suffice.
void record(TPicture* p, uint64_t* word) {
  p->journal[p->journalCount].wordAddress = word;
  p->journal[p->journalCount].savedWord = *word;
  ++p->journalCount;
}

uint32_t markerFill(uint64_t word) { return tileWordIsBlack(word) ? ~0u : 0u; }

}  // namespace

int UndoProtectTPicture(TPicture* picture) {
  // A picture whose journaling was disabled stays disabled here; UndoEnableTPicture turns it back
  // on.
  if (pictureIsProtected(picture)) return 1;
  auto* journal = static_cast<TPictureJournalEntry*>(HeapAlloc(
      tpictureHeap(picture), 0, size_t(picture->tileCount) * sizeof(TPictureJournalEntry)));
  if (journal == nullptr) {
    rastFail(RAST_ERR_NOMEM, "UndoProtectTPicture");
    return 0;
  }
  picture->journal = journal;
  picture->journalCount = 0;
  picture->journalingEnabled = 1;
  return 1;
}

int UndoEnableTPicture(TPicture* picture) {
  if (!pictureIsProtected(picture)) return 0;
  picture->journalingEnabled = 1;
  return 1;
}

int UndoDisableTPicture(TPicture* picture) {
  if (!pictureIsProtected(picture)) return 0;
  // The reset comes first so that no mark or entry outlives journaling. A later unjournaled write
  // would drop the mark, and the word could then be recorded a second time.
  UndoResetTPicture(picture);
  picture->journalingEnabled = 0;
  return 1;
}

void UndoAbandonTPicture(TPicture* picture) {
  if (!pictureIsProtected(picture)) return;
  UndoResetTPicture(picture);
  HeapFree(tpictureHeap(picture), 0, picture->journal);
  picture->journal = nullptr;
  picture->journalCount = 0;
  picture->journalingEnabled = 0;
}

void UndoResetTPicture(TPicture* picture) {
  if (!pictureIsProtected(picture)) return;
  for (int32_t i = 0; i < picture->journalCount; ++i) {
    TPictureJournalEntry& e = picture->journal[i];
    if (e.wordAddress == nullptr) continue;
    // The entry owns the saved tile. After a toggle that is the newer tile, so a reset keeps
    // whichever state the directory shows.
    if (tileWordIsStored(e.savedWord)) FreeTile(picture, tileWordTile(e.savedWord));
    *e.wordAddress &= ~TILE_JOURNALED;
  }
  picture->journalCount = 0;
}

void UndoToggleTPicture(TPicture* picture) {
  if (!pictureIsProtected(picture)) return;
  for (int32_t i = 0; i < picture->journalCount; ++i) {
    TPictureJournalEntry& e = picture->journal[i];
    if (e.wordAddress == nullptr) continue;
    uint64_t current = *e.wordAddress;
    *e.wordAddress = e.savedWord | TILE_JOURNALED;
    // The mark stays on the directory word and off the saved one. If white was recorded and the
    // word is now black, the word becomes marked white and the entry holds black; a second toggle
    // swaps them back.
    e.savedWord = tileWordBase(current);
  }
}

// Writes the XOR of recorded and current pixels into the target at the same directory index, so
// both pictures need the same tile layout. Target words are overwritten without freeing their
// tiles, and a failure leaves earlier positions written.
int UndoInquireTPicture(TPicture* picture, TPicture* target) {
  if (!pictureIsProtected(picture) || picture->journalCount == 0) return 1;
  const uint64_t* directory = tpictureDirectory(picture);
  uint64_t* targetDirectory = tpictureDirectory(target);
  for (int32_t i = 0; i < picture->journalCount; ++i) {
    const TPictureJournalEntry& e = picture->journal[i];
    if (e.wordAddress == nullptr) continue;
    uint64_t* out = targetDirectory + (e.wordAddress - directory);
    uint64_t saved = tileWordBase(e.savedWord);
    uint64_t current = tileWordBase(*e.wordAddress);
    if (!tileWordIsStored(saved) && !tileWordIsStored(current)) {
      // Two different markers are white and black, so all pixels of the tile differ.
      if (saved != current) *out = TILE_BLACK;
      continue;
    }
    // One stored side is copied; the other side, marker or tile, is XORed in.
    uint64_t copied = tileWordIsStored(current) ? current : saved;
    uint64_t other = copied == current ? saved : current;
    TPictureTile* tile = CopyTile(target, tileWordTile(copied));
    if (tile == nullptr) {
      *out = TILE_WHITE;
      return 0;
    }
    if (tileWordIsStored(other)) {
      const TPictureTile* s = tileWordTile(other);
      for (int k = 0; k < 32; ++k) tile->row[k] ^= s->row[k];
    } else if (tileWordIsBlack(other)) {
      for (int k = 0; k < 32; ++k) tile->row[k] = ~tile->row[k];
    }
    *out = tileWordFor(tile);
  }
  return 1;
}

void journal_set_word(TPicture* picture, uint64_t* word, uint64_t replacement) {
  uint64_t old = *word;
  bool journaling = pictureIsJournaling(picture);
  if (journaling && (old & TILE_JOURNALED) == 0) {
    record(picture, word);  // the old tile stays with the entry
  } else if (tileWordIsStored(old) && tileWordBase(old) != replacement) {
    // A marked word's original is already in the journal, so its present tile belongs to the
    // directory alone and can go, unless the replacement is that same tile.
    FreeTile(picture, tileWordTile(old));
  }
  *word = journaling ? replacement | TILE_JOURNALED : replacement;
}

TPictureTile* journal_writable_tile(TPicture* picture, uint64_t* word) {
  uint64_t old = *word;
  // Shared means the journal must keep the old contents, so the writer gets a copy, or a new tile
  // filled to match the marker.
  bool shared = pictureIsJournaling(picture) && (old & TILE_JOURNALED) == 0;
  if (tileWordIsStored(old) && !shared) return tileWordTile(old);
  TPictureTile* tile = tileWordIsStored(old) ? CopyTile(picture, tileWordTile(old))
                                             : AllocTPictureTile(picture, markerFill(old));
  // Returning before the record leaves word and journal untouched.
  if (tile == nullptr) return nullptr;
  if (shared) record(picture, word);
  *word = tileWordFor(tile) | (pictureIsJournaling(picture) ? TILE_JOURNALED : 0);
  return tile;
}
