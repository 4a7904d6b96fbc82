// The tile undo journal: protection, toggling, reset, inquiry and the states
// between them, with edits made by a writer that obeys the journal.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "korvane/rowmasks.h"
#include "korvane/tests/picture_helpers.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

// The tiles on the pool's free stack, counted through its collectors: the
// top one holds freeInTop addresses, every one below it is full.
uint32_t freeListLength(const TPicture* p) {
  const rastPool& pool = p->tilePool;
  // A collector is itself a free item whose first 8 bytes link to the next one, so an item of 128
  // bytes has room for (128 - 8) / 8 = 15 addresses.
  const uint32_t room = uint32_t(pool.itemSize - 8) / 8;
  uint32_t n = 0;
  // The link is read out of the item before the loop moves on. Each collector counts once for
  // itself and then for the addresses it holds: three of them with room 15 and freeInTop 4 give 5
  // + 16 + 16 = 37.
  for (void* item = pool.freeList; item != nullptr; std::memcpy(&item, item, sizeof item))
    n += 1 + (item == pool.freeList ? uint32_t(pool.freeInTop) : room);
  return n;
}

// Writers that obey the journal, on picture and model alike.
struct Editor {
  // Picture and model have to show the same pixels before the first edit, because edits are
  // applied to both and one is not copied to the other.
  TPicture* p;
  BitmapModel& m;

  void pixel(uint32_t x, uint32_t y, bool black) {
    // The tile is asked for on each edit, since the call may record the old word and put another
    // tile in its place; a pointer kept from earlier could be the recorded tile. Pixel (70, 40)
    // lies in tile row 1, column 2, at row 8, position 6.
    TPictureTile* t = journal_writable_tile(p, tpictureWord(p, y / 32, x / 32));
    ASSERT_NE(t, nullptr);
    if (black) t->row[y & 31] |= kPixelMask[x & 31];
    else t->row[y & 31] &= ~kPixelMask[x & 31];
    m.set(x, y, black);
  }
  void tile(uint32_t tileRow, uint32_t tileColumn, bool black) {
    journal_set_word(p, tpictureWord(p, tileRow, tileColumn), black ? TILE_BLACK : TILE_WHITE);
    // The last tiles reach past the model: 200 columns take 7 tiles, or 224 columns, so the loops
    // stop at the model's edge.
    for (uint32_t y = tileRow * 32; y < tileRow * 32 + 32 && y < m.rows; ++y)
      for (uint32_t x = tileColumn * 32; x < tileColumn * 32 + 32 && x < m.columns; ++x)
        m.set(x, y, black);
  }
  // Kind 0 blackens the whole tile around the pixel and 1 whitens it, about one edit in ten each;
  // 2 to 9 set a single pixel, black when odd. The mix makes words change between markers and
  // stored tiles.
  void randomEdits(std::mt19937& rng, int count) {
    std::uniform_int_distribution<uint32_t> col(0, m.columns - 1), row(0, m.rows - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < count; ++i) {
      uint32_t x = col(rng), y = row(rng);
      int k = kind(rng);
      if (k == 0) tile(y / 32, x / 32, true);
      else if (k == 1) tile(y / 32, x / 32, false);
      else pixel(x, y, k & 1);
    }
  }
};

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    model.fillRandom(rng);
    picture.reset(pictureFromModel(model));
    ASSERT_NE(picture, nullptr);
  }
  BitmapModel now() const { return modelFromPicture(picture.get()); }

  std::mt19937 rng{11};
  BitmapModel model{150, 200};
  Picture picture;
};

// A toggle swaps the shown state with the recorded one and keeps the journal usable: the first
// brings back the old state, the second the edited one, the third the old one again.
TEST_F(Journal, ProtectEditUndoRedo) {
  BitmapModel before = model;
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  EXPECT_EQ(picture->journalingEnabled, 1);
  EXPECT_EQ(picture->journalCount, 0);
  Editor{picture.get(), model}.randomEdits(rng, 200);
  BitmapModel after = model;
  ASSERT_EQ(now(), after);
  // One entry per touched tile, every touched word marked.
  EXPECT_EQ(uint32_t(picture->journalCount), journaledWords(picture.get()));
  EXPECT_GT(picture->journalCount, 0);

  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), before);
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), after);
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), before);
}

// The reset empties the journal and makes the undone state the new base, so the second round of
// edits is recorded against it and the toggles swap between original and second. The first round
// can no longer be reached.
TEST_F(Journal, EditAfterUndoIsUndoneToTheUndoneState) {
  BitmapModel original = model;
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor{picture.get(), model}.randomEdits(rng, 50);
  UndoToggleTPicture(picture.get());  // undo
  UndoResetTPicture(picture.get());   // accept it before the next edit
  // The toggle changed the picture only; without this line the model would still carry the first
  // edits and second would be wrong.
  model = original;
  Editor{picture.get(), model}.randomEdits(rng, 50);
  BitmapModel second = model;
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), original);
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), second);
}

// Toggling leaves the journal marks set, so a later edit goes into whichever state is showing. The
// single tile ends up with pixel (1, 1) black in one state and pixel (2, 2) black in the other.
TEST_F(Journal, EditAfterToggleWithoutResetChangesTheCurrentStateOnly) {
  Picture p(AllocTPicture(32, 32));
  BitmapModel m(32, 32);
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  Editor e{p.get(), m};
  e.pixel(1, 1, true);  // recorded: white
  UndoToggleTPicture(p.get());
  e.pixel(2, 2, true);  // bit 0 set: altered in place, no new entry
  EXPECT_EQ(p->journalCount, 1);
  UndoToggleTPicture(p.get());
  // Runs are pairs of the first black column and the first column after the run, so {1, 2} is
  // column 1 alone.
  EXPECT_EQ(readRuns(p.get(), 1, 0, 31), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(readRuns(p.get(), 2, 0, 31).empty());
  UndoToggleTPicture(p.get());
  EXPECT_EQ(readRuns(p.get(), 2, 0, 31), (std::vector<int32_t>{2, 3}));
}

TEST_F(Journal, TileChangedTwiceHasOneEntryWithTheFirstWord) {
  uint64_t* word = tpictureWord(picture.get(), 1, 2);
  uint64_t first = *word;
  BitmapModel before = model;
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor e{picture.get(), model};
  e.tile(1, 2, true);
  // Pixel (70, 40) falls into tile row 40 / 32 = 1, column 70 / 32 = 2, the same tile as the edits
  // around it, so three changes meet in one word.
  e.pixel(70, 40, false);
  e.tile(1, 2, false);
  EXPECT_EQ(picture->journalCount, 1);
  EXPECT_EQ(picture->journal[0].wordAddress, word);
  EXPECT_EQ(picture->journal[0].savedWord, first);
  EXPECT_EQ(*word, TILE_WHITE | TILE_JOURNALED);
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), before);
}

// A clear under the journal keeps the old tiles for a possible toggle, and the reset gives them
// up. With a free stack that was empty before, its length must then equal the number of tiles
// stored at the start.
TEST_F(Journal, ResetAcceptsTheCurrentStateAndFreesOldTiles) {
  uint32_t stored = storedTiles(picture.get());
  ASSERT_GT(stored, 0u);
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  ClearTPicture(picture.get());
  UndoResetTPicture(picture.get());
  EXPECT_EQ(picture->journalCount, 0);
  EXPECT_EQ(journaledWords(picture.get()), 0u);
  EXPECT_EQ(freeListLength(picture.get()), stored);
  EXPECT_EQ(now(), BitmapModel(model.rows, model.columns));
  UndoToggleTPicture(picture.get());  // nothing recorded any more
  EXPECT_EQ(now(), BitmapModel(model.rows, model.columns));
}

TEST_F(Journal, ClearThenToggle) {
  BitmapModel before = model;
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  ClearTPicture(picture.get());
  EXPECT_EQ(now(), BitmapModel(model.rows, model.columns));
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), before);
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), BitmapModel(model.rows, model.columns));
  // Clearing an already cleared (journaled white) picture records nothing new.
  int32_t count = picture->journalCount;
  ClearTPicture(picture.get());
  EXPECT_EQ(picture->journalCount, count);
}

// A second protect succeeds but neither switches journaling back on nor replaces the journal
// array. It takes UndoEnableTPicture to start recording again.
TEST_F(Journal, ProtectingAProtectedPictureKeepsJournalingOff) {
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  TPictureJournalEntry* journal = picture->journal;
  ASSERT_EQ(UndoDisableTPicture(picture.get()), 1);
  EXPECT_EQ(UndoProtectTPicture(picture.get()), 1);
  EXPECT_EQ(picture->journalingEnabled, 0);
  EXPECT_EQ(picture->journal, journal);
  EXPECT_FALSE(pictureIsJournaling(picture.get()));
  // While off, writers work in place without entries.
  Editor{picture.get(), model}.randomEdits(rng, 30);
  EXPECT_EQ(picture->journalCount, 0);
  EXPECT_EQ(journaledWords(picture.get()), 0u);
  EXPECT_EQ(now(), model);
  ASSERT_EQ(UndoEnableTPicture(picture.get()), 1);
  EXPECT_TRUE(pictureIsJournaling(picture.get()));
}

TEST_F(Journal, DisableKeepsTheChangesAndEmptiesTheJournal) {
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor{picture.get(), model}.randomEdits(rng, 40);
  ASSERT_EQ(UndoDisableTPicture(picture.get()), 1);
  EXPECT_EQ(picture->journalCount, 0);
  EXPECT_EQ(journaledWords(picture.get()), 0u);
  EXPECT_EQ(now(), model);
  EXPECT_NE(picture->journal, nullptr);
}

// Without a journal, enable and disable report 0, while the inquiry still succeeds, because with
// nothing recorded there is no difference to paint. Toggle, reset and abandon leave the pixels
// alone.
TEST_F(Journal, UnprotectedPictureIgnoresJournalCalls) {
  BitmapModel before = model;
  EXPECT_EQ(UndoEnableTPicture(picture.get()), 0);
  EXPECT_EQ(UndoDisableTPicture(picture.get()), 0);
  EXPECT_EQ(picture->journalingEnabled, 0);
  UndoToggleTPicture(picture.get());
  UndoResetTPicture(picture.get());
  UndoAbandonTPicture(picture.get());
  Picture target(AllocTPicture(model.rows, model.columns));
  EXPECT_EQ(UndoInquireTPicture(picture.get(), target.get()), 1);
  EXPECT_EQ(storedTiles(target.get()), 0u);
  EXPECT_EQ(now(), before);
}

TEST_F(Journal, AbandonKeepsTheCurrentStateAndUnprotects) {
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor{picture.get(), model}.randomEdits(rng, 40);
  UndoAbandonTPicture(picture.get());
  EXPECT_EQ(picture->journal, nullptr);
  EXPECT_EQ(picture->journalCount, 0);
  EXPECT_EQ(picture->journalingEnabled, 0);
  EXPECT_EQ(journaledWords(picture.get()), 0u);
  EXPECT_EQ(now(), model);
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);  // can be protected again
  EXPECT_EQ(picture->journalingEnabled, 1);
}

TEST_F(Journal, InquirePaintsTheDifference) {
  // Tiles going every way: white, black and stored before, each to white,
  // black, stored or unchanged.
  BitmapModel before = model;
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor{picture.get(), model}.randomEdits(rng, 300);
  Picture target(AllocTPicture(model.rows, model.columns));
  ASSERT_EQ(UndoInquireTPicture(picture.get(), target.get()), 1);
  BitmapModel difference(model.rows, model.columns);
  for (size_t i = 0; i < model.pixels.size(); ++i)
    difference.pixels[i] = model.pixels[i] ^ before.pixels[i];
  EXPECT_EQ(modelFromPicture(target.get()), difference);
  EXPECT_EQ(journaledWords(target.get()), 0u);
}

// The directory runs row by row with 2 words a row, so tile row 1, column 0 is word 2 and row 0,
// column 1 is word 1. The inquiry must blacken word 2 and leave word 1 as it was.
TEST(JournalInquire, WhiteToBlackTileMakesOnlyThatTargetTileBlack) {
  Picture p(AllocTPicture(64, 64));
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  journal_set_word(p.get(), tpictureWord(p.get(), 1, 0), TILE_BLACK);
  Picture target(AllocTPicture(64, 64));
  *tpictureWord(target.get(), 0, 1) = TILE_BLACK;  // untouched by the inquiry
  ASSERT_EQ(UndoInquireTPicture(p.get(), target.get()), 1);
  const uint64_t* dir = tpictureDirectory(target.get());
  EXPECT_EQ(dir[0], TILE_WHITE);
  EXPECT_EQ(dir[1], TILE_BLACK);
  EXPECT_EQ(dir[2], TILE_BLACK);
  EXPECT_EQ(dir[3], TILE_WHITE);
}

TEST_F(Journal, ResizeCarriesProtectionNotHistory) {
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor{picture.get(), model}.randomEdits(rng, 40);
  picture->columnDPI = 300;
  // ResizeTPicture takes the picture over, hence the release. Its result is given an owner at
  // once, before a failed assertion can leave the function.
  TPicture* resized = ResizeTPicture(picture.release(), 100, 250);
  picture.reset(resized);
  EXPECT_TRUE(pictureIsJournaling(resized));
  EXPECT_EQ(resized->journalCount, 0);
  EXPECT_EQ(journaledWords(resized), 0u);
  EXPECT_EQ(resized->columnDPI, 300);
  // The width grows from 200 to 250, so columns from 200 on must read white, while the height
  // shrinks to 100.
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 250; ++x)
      ASSERT_EQ(PixelIsWhiteTPicture(resized, int32_t(x), int32_t(y)),
                x < model.columns ? !model.get(x, y) : 1)
          << x << "," << y;

  ASSERT_EQ(UndoDisableTPicture(resized), 1);
  picture.reset(ResizeTPicture(picture.release(), 40, 40));
  EXPECT_TRUE(pictureIsProtected(picture.get()));
  EXPECT_EQ(picture->journalingEnabled, 0);
}

// The copy takes the pixels now showing but no journal, so its words must lack the journal mark: a
// mark tells writers that the tile is already recorded.
TEST_F(Journal, CopyOfAJournaledPictureIsPlain) {
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor{picture.get(), model}.randomEdits(rng, 60);
  Picture copy(CopyTPicture(picture.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->journal, nullptr);
  EXPECT_EQ(copy->journalingEnabled, 0);
  EXPECT_EQ(journaledWords(copy.get()), 0u);
  EXPECT_EQ(modelFromPicture(copy.get()), model);
}

}  // namespace

// A row writer turning a journaled marker into a tile keeps the journal mark, so
// the tile is not recorded a second time and a toggle still restores it.
TEST_F(Journal, RowWriterOnJournaledMarkerKeepsTheMark) {
  BitmapModel before = model;
  ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
  Editor editor{picture.get(), model};
  editor.tile(0, 0, false);
  editor.tile(0, 1, true);
  ASSERT_EQ(picture->journalCount, 2);

  // Columns 3 to 39 cross the tile seam at 32, so one call writes into both marked tiles. The
  // first needs a stored tile because its columns 0 to 2 stay white.
  const int32_t runs[] = {3, 40, -1, -1};
  ASSERT_EQ(PutSlineTPicture(picture.get(), 5, runs, 1), 1);
  const uint32_t words[] = {0x0F0F0F0Fu};
  ASSERT_EQ(PutWordsTPicture(picture.get(), 6, 1, words, 1), 1);
  EXPECT_TRUE(tileWordIsStored(*tpictureWord(picture.get(), 0, 0)));
  EXPECT_TRUE(tileWordIsStored(*tpictureWord(picture.get(), 0, 1)));
  EXPECT_EQ(*tpictureWord(picture.get(), 0, 0) & TILE_JOURNALED, TILE_JOURNALED);
  EXPECT_EQ(*tpictureWord(picture.get(), 0, 1) & TILE_JOURNALED, TILE_JOURNALED);

  // Had a row writer dropped a mark, these edits would record its tile as the old state, and the
  // count would go past 2.
  editor.pixel(1, 1, true);
  editor.pixel(33, 1, false);
  EXPECT_EQ(picture->journalCount, 2);
  UndoToggleTPicture(picture.get());
  EXPECT_EQ(now(), before);
}
