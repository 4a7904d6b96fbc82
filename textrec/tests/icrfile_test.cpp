// The .icr file: its bytes as written, reading back, damaged files, saving
// over an existing font and the ids of open fonts.
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include "textrec/tests/failing_guard.h"
#include "textrec/tests/icrhelpers.h"

using namespace icrtest;
namespace fs = std::filesystem;

namespace {

// Saves, damages and reopens small fonts in scratch folders, checking the bytes, the status and
// detail numbers and the list of open fonts. Many tests start from savedFont, which fills an empty
// file with three glyphs. Words in the file are signed 16-bit, high byte first: 0x40 0x00 reads as
// 0x4000. Open fonts stay in one shared list until IcrTest's TearDown clears it, so a test can
// expect its ids to start at 1.
int16_t word(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>((b[at] << 8) | b[at + 1]); }

// Opens path as a new font and returns its id.
int32_t openFont(const fs::path& path, int32_t* count = nullptr) {
  int32_t id = 0, n = 0, detail = 0;
  EXPECT_EQ(icrOpen(path.c_str(), &id, &n, &detail), 0);
  EXPECT_EQ(detail, 0);
  if (count) *count = n;
  return id;
}

// A font of three glyphs saved to path; returns its id.
int32_t savedFont(const fs::path& path) {
  // icrSave refuses a target that does not exist, and an empty file opens as a font without
  // glyphs, so this serves both calls.
  writeBytes(path, {});
  int32_t id = openFont(path);
  icrFont* f = findFont(id);
  pushGlyph(f, makeGlyph(1, "A"));
  pushGlyph(f, makeGlyph(2, "bcdefghi"));  // eight characters: no NUL
  pushGlyph(f, makeGlyph(3, "\xC3\xA9"));
  int32_t n = 0;
  EXPECT_EQ(icrSave(path.c_str(), id, &n), 0);
  EXPECT_EQ(n, 3);
  return id;
}

class IcrFile : public IcrTest {};

// A file is ten header words (20 bytes) and a 416-byte record per glyph: 8 of label, four words,
// 400 cells. Three glyphs give 1268 bytes; the size is asserted first because the checks below
// index the bytes directly.
TEST_F(IcrFile, WrittenBytesFollowTheFormat) {
  fs::path path = scratch("format") / "f.icr";
  int32_t id = savedFont(path);
  auto bytes = readBytes(path);
  ASSERT_EQ(bytes.size(), 20u + 3 * 416u);
  const int16_t header[6] = {0x4000, 2, 0, 1, 20, 20};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(word(bytes, 2 * i), header[i]) << i;
  // The last four header words have no fixed value to compare with, so just their range is
  // checked.
  for (int i = 6; i < 10; ++i) {
    EXPECT_GE(word(bytes, 2 * i), 0);
    EXPECT_LT(word(bytes, 2 * i), 40);
  }
  // Records follow the list: newest first.
  auto glyphs = glyphsOf(findFont(id));
  for (size_t k = 0; k < glyphs.size(); ++k) {
    const icrGlyph* g = glyphs[k];
    size_t at = 20 + k * 416;
    EXPECT_EQ(std::memcmp(&bytes[at], g->id, 8), 0);
    EXPECT_EQ(word(bytes, at + 8), g->orient);
    EXPECT_EQ(word(bytes, at + 10), g->size);
    EXPECT_EQ(word(bytes, at + 12), g->gorient);
    EXPECT_EQ(word(bytes, at + 14), g->gsize);
    // The first index of cells moves slowest: cells[1][0] lies 16 + 20 = 36 bytes into its record.
    for (int c = 0; c < 20; ++c)
      for (int r = 0; r < 20; ++r) ASSERT_EQ(bytes[at + 16 + c * 20 + r], g->cells[c][r]);
  }
}

TEST_F(IcrFile, ReadingReversesAndRewritingTwiceGivesTheSameRecords) {
  fs::path dir = scratch("rewrite");
  fs::path a = dir / "a.icr";
  int32_t first = savedFont(a);
  auto written = readBytes(a);
  auto original = glyphsOf(findFont(first));

  int32_t count = 0;
  int32_t id = openFont(a, &count);
  EXPECT_EQ(count, 3);
  auto read = glyphsOf(findFont(id));
  ASSERT_EQ(read.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    // Reading turns the list round: saved as glyphs 3, 2, 1, it comes back as 1, 2, 3, so read[0]
    // pairs with original[2].
    const icrGlyph* w = original[2 - k];
    const icrGlyph* r = read[k];
    EXPECT_EQ(std::memcmp(w->cells, r->cells, sizeof w->cells), 0);
    EXPECT_EQ(std::memcmp(w->id, r->id, 8), 0);
    EXPECT_EQ(w->orient, r->orient);
    EXPECT_EQ(w->size, r->size);
    EXPECT_EQ(w->gorient, r->gorient);
    EXPECT_EQ(w->gsize, r->gsize);
    // The sum of squares has no place in the 416 bytes, so equality here shows that reading
    // computes it anew.
    EXPECT_EQ(w->sumsqrs, r->sumsqrs);
  }
  // Saved reversed, read and saved again: the records are the first file's.
  fs::path b = dir / "b.icr";
  writeBytes(b, {});
  int32_t n = 0;
  ASSERT_EQ(icrSave(b.c_str(), id, &n), 0);
  int32_t again = openFont(b);
  fs::path c = dir / "c.icr";
  writeBytes(c, {});
  ASSERT_EQ(icrSave(c.c_str(), again, &n), 0);
  auto twice = readBytes(c);
  ASSERT_EQ(twice.size(), written.size());
  // File a holds glyphs 3, 2, 1, b holds 1, 2, 3 and c holds 3, 2, 1 again. Of the header the
  // first 12 bytes are compared, since the four words after them may differ between saves.
  EXPECT_TRUE(std::equal(written.begin() + 20, written.end(), twice.begin() + 20));
  EXPECT_TRUE(std::equal(written.begin(), written.begin() + 12, twice.begin()));
}

TEST_F(IcrFile, EmptyFileAndBareHeaderOpenAsFontsWithoutGlyphs) {
  fs::path dir = scratch("empty");
  writeBytes(dir / "empty.icr", {});
  writeBytes(dir / "header.icr", {0x40, 0, 0, 2, 0, 0, 0, 1, 0, 20, 0, 20, 0, 3, 0, 4, 0, 5, 0, 6});
  for (const char* name : {"empty.icr", "header.icr"}) {
    int32_t count = -1;
    int32_t id = openFont(dir / name, &count);
    EXPECT_EQ(count, 0) << name;
    EXPECT_EQ(findFont(id)->glyphs, nullptr) << name;
  }
}

// The cut is applied before the byte change; the cases below use one of the two. The name also
// becomes a test name, so it keeps to letters and digits.
struct Damage {
  const char* what;
  size_t cut;        // bytes kept (SIZE_MAX: all)
  size_t at;         // byte changed (SIZE_MAX: none)
  uint8_t value;
  int32_t detail;
  int32_t glyphsRead;
};

class DamagedFile : public IcrTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, GivesItsStatusAndLeavesTheFontListAlone) {
  const Damage& d = GetParam();
  fs::path dir = scratch(std::string("damage-") + d.what);
  fs::path good = dir / "good.icr";
  int32_t keep = savedFont(good);
  auto bytes = readBytes(good);
  if (d.cut != SIZE_MAX) bytes.resize(d.cut);
  if (d.at != SIZE_MAX) bytes[d.at] = d.value;
  fs::path bad = dir / "bad.icr";
  writeBytes(bad, bytes);
  // No case expects a 7, so a result that icrOpen left unwritten would show.
  int32_t id = 7, count = 7, detail = 7;
  EXPECT_EQ(icrOpen(bad.c_str(), &id, &count, &detail), 19);
  EXPECT_EQ(detail, d.detail);
  EXPECT_EQ(count, d.glyphsRead);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(icrFontList()->fileID, keep);
  EXPECT_EQ(icrFontList()->next, nullptr);
}

// Detail 64 goes with a fault in the header, 32 with a record cut short. header19 and record415
// lack just one byte; second keeps 20 + 416 + 100 = 536 bytes, so one glyph is counted although no
// font is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(Damage{"header1", 1, SIZE_MAX, 0, 64, 0}, Damage{"header19", 19, SIZE_MAX, 0, 64, 0},
                      Damage{"magic", SIZE_MAX, 0, 0x41, 64, 0}, Damage{"version", SIZE_MAX, 3, 3, 64, 0},
                      Damage{"third", SIZE_MAX, 5, 1, 64, 0}, Damage{"columns", SIZE_MAX, 9, 21, 64, 0},
                      Damage{"rows", SIZE_MAX, 11, 0, 64, 0}, Damage{"record1", 21, SIZE_MAX, 0, 32, 0},
                      Damage{"record415", 20 + 415, SIZE_MAX, 0, 32, 0},
                      Damage{"second", 20 + 416 + 100, SIZE_MAX, 0, 32, 1}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(IcrFile, KindAndRandomWordsAreNotChecked) {
  fs::path dir = scratch("kind");
  fs::path path = dir / "k.icr";
  savedFont(path);
  auto bytes = readBytes(path);
  // These bytes lie in words 3, 6 and 9. The second makes its word negative and the third gives a
  // low byte of 153, both outside the 0 to 39 that saving writes.
  bytes[6] = 0x7f;
  bytes[12] = 0xff;
  bytes[19] = 0x99;
  writeBytes(path, bytes);
  int32_t count = 0;
  openFont(path, &count);
  EXPECT_EQ(count, 3);
}

TEST_F(IcrFile, MissingFileNameOrFolderIsStatus19Detail16) {
  fs::path dir = scratch("missing");
  int32_t id, count, detail;
  for (const char* name : {"", "missing.icr", "."}) {
    fs::path path = name[0] ? dir / name : fs::path();
    EXPECT_EQ(icrOpen(name[0] ? path.c_str() : "", &id, &count, &detail), 19) << name;
    EXPECT_EQ(detail, 16) << name;
  }
  EXPECT_EQ(icrOpen(nullptr, &id, &count, &detail), 19);
  EXPECT_EQ(detail, 16);
  EXPECT_EQ(icrFontList(), nullptr);
}

TEST_F(IcrFile, SaveNeedsAnExistingTarget) {
  fs::path dir = scratch("target");
  int32_t id = savedFont(dir / "f.icr");
  int32_t n = 5;
  EXPECT_EQ(icrSave((dir / "none.icr").c_str(), id, &n), 19);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(fs::exists(dir / "none.icr"));
}

TEST_F(IcrFile, FontWithoutGlyphsIsNotWritten) {
  fs::path dir = scratch("noglyphs");
  fs::path path = dir / "f.icr";
  int32_t id = savedFont(path);
  auto before = readBytes(path);
  icrFont* f = findFont(id);
  // Unlinking before freeing leaves the list null at the end, so TearDown meets no freed glyph in
  // this font.
  while (icrGlyph* g = f->glyphs) {
    f->glyphs = g->next;
    icrFreeGlyph(g);
  }
  int32_t n = 9;
  EXPECT_EQ(icrSave(path.c_str(), id, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(readBytes(path), before);
}

TEST_F(IcrFile, FailedWriteKeepsTheOldFontAndLeavesNothingBeside) {
  fs::path dir = scratch("failwrite");
  fs::path path = dir / "f.icr";
  int32_t id = savedFont(path);
  auto before = readBytes(path);
  pushGlyph(findFont(id), makeGlyph(9, "Z"));
  // A file-size limit below the new font makes its writing fail midway.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error instead.
  // Four glyphs need 20 + 4 * 416 = 1684 bytes, over the limit of 1000.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = {1000, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  int32_t n = 0;
  int32_t status = icrSave(path.c_str(), id, &n);
  // The limit holds for the whole process, so it is lifted before the checks write any output of
  // their own.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(readBytes(path), before);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(IcrFile, SaveReplacesTheTargetAndKeepsItsPermissions) {
  fs::path dir = scratch("replace");
  fs::path path = dir / "f.icr";
  writeBytes(path, {1, 2, 3});
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // This font is not in the open font list, so TearDown does not reach it and the test frees it by
  // hand.
  auto f = new icrFont{nullptr, 0, 42, nullptr};
  pushGlyph(f, makeGlyph(4, "Q"));
  int32_t n = 0;
  EXPECT_EQ(writeIcrFile(path.c_str(), &n, f->glyphs), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(readBytes(path).size(), 20u + 416u);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  icrClose(&f->fileID);  // not in the list: nothing happens
  while (icrGlyph* g = f->glyphs) {
    f->glyphs = g->next;
    icrFreeGlyph(g);
  }
  delete f;
}

TEST_F(IcrFile, PathWithoutFolderWritesBesideInTheCurrentFolder) {
  fs::path dir = scratch("bare");
  auto cwd = fs::current_path();
  fs::current_path(dir);
  writeBytes("bare.icr", {});
  icrGlyph* g = makeGlyph(5, "x");
  int32_t n = 0;
  EXPECT_EQ(writeIcrFile("bare.icr", &n, g), 0);
  // Restored before dir is used again, as a relative dir would not resolve from inside itself.
  fs::current_path(cwd);
  icrFreeGlyph(g);
  EXPECT_EQ(readBytes(dir / "bare.icr").size(), 436u);
}

TEST_F(IcrFile, IdsReuseTheLowestFreeAndRestartWhenAllClose) {
  fs::path dir = scratch("ids");
  writeBytes(dir / "e.icr", {});
  int32_t one = openFont(dir / "e.icr");
  int32_t two = openFont(dir / "e.icr");
  EXPECT_EQ(one, 1);
  EXPECT_EQ(two, 2);
  int32_t close = 1;
  EXPECT_EQ(icrClose(&close), 1);
  EXPECT_EQ(close, -1);
  // With 2 still open, the closed 1 is the lowest free id; once 1 and 2 are taken the next is 3.
  EXPECT_EQ(openFont(dir / "e.icr"), 1);
  EXPECT_EQ(openFont(dir / "e.icr"), 3);
  int32_t none = 9;
  EXPECT_EQ(icrClose(&none), 0);
  EXPECT_EQ(none, 9);
  for (int32_t id : {1, 2, 3}) {
    int32_t c = id;
    EXPECT_EQ(icrClose(&c), 1);
  }
  EXPECT_EQ(openFont(dir / "e.icr"), 1);
}

// Switching one font on switches the other off, while switching a font off leaves the other as it
// is.
TEST_F(IcrFile, OneFontLearnsAtATime) {
  fs::path dir = scratch("train");
  writeBytes(dir / "e.icr", {});
  int32_t one = openFont(dir / "e.icr");
  int32_t two = openFont(dir / "e.icr");
  EXPECT_EQ(icrTrain(one, 1), 1);
  EXPECT_EQ(icrTrain(two, 1), 1);
  EXPECT_EQ(findFont(one)->trainOn, 0u);
  EXPECT_EQ(findFont(two)->trainOn, 1u);
  icrTrain(one, 1);
  icrTrain(two, 0);
  EXPECT_EQ(findFont(one)->trainOn, 1u);
  EXPECT_EQ(findFont(two)->trainOn, 0u);
}

TEST_F(IcrFile, OpenFailsCleanlyWhenEachAllocationFails) {
  fs::path dir = scratch("oom");
  fs::path path = dir / "f.icr";
  int32_t keep = savedFont(path);
  // Round n lets n allocations pass and fails the next; the loop ends when icrOpen finishes
  // without reaching the armed failure.
  for (long n = 0;; ++n) {
    int32_t id = 9, count = 9, detail = 9;
    failAllocation(n);
    int32_t status = icrOpen(path.c_str(), &id, &count, &detail);
    // Read before disarming, since the -1 set next would itself look like a reached failure;
    // disarmed before the checks, whose messages may allocate.
    bool reached = allocationFailed();
    failAllocation(-1);
    if (!reached) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(count, 3);
      break;
    }
    EXPECT_EQ(status, 27) << n;
    EXPECT_EQ(id, 0) << n;
    EXPECT_EQ(icrFontList()->fileID, keep) << n;
    EXPECT_EQ(icrFontList()->next, nullptr) << n;
  }
}

}  // namespace
