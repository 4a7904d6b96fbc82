// Page replacement on hand-made old files: the first, a middle and the last
// page, big-endian files with inline SHORT strip offsets, old files that
// cannot be copied right (unknown types, sub-IFDs, loops), pages beyond the
// file, and the old file given as the output.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "korvane/rio/tests/tiffbuild_support.h"
#include "korvane/rio/tests/tiffpages_support.h"

using namespace rasterfile;
using tiffbuild::parseTiff;
using tiffbuild::TiffBuilder;
using testsupport::ScratchHeap;

namespace {

// Puts bytes on disk under a unique name, because the replace page callback hands the writer a
// path and not a stream. The destructor deletes the file, so the object must outlive every write
// and every later look at its path.
struct TempFile {
  std::string path;
  explicit TempFile(const Bytes& bytes) {
    ::mkdir(KORVANE_TEST_TMP, 0755);
    std::string pattern = std::string(KORVANE_TEST_TMP) + "/replaceXXXXXX";
    // mkstemp overwrites the six X's in place and needs a C string, so the pattern goes into a
    // writable buffer with its own NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    path = name.data();
    if (fd >= 0) {
      if (!bytes.empty()) {
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      }
      ::close(fd);
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
};

// Packs the page as the uncompressed strip of an old file: leftmost pixel in the high bit, each
// row padded with 0 bits to a whole byte. With 9 columns a row takes 2 bytes, and column 8 is bit
// 0x80 of the second.
Bytes rowBytes(const BitmapModel& m) {
  size_t per = (m.columns + 7) / 8;
  Bytes out(m.rows * per, 0);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) out[y * per + x / 8] |= uint8_t(0x80 >> (x % 8));
  return out;
}

// Pages of one uncompressed strip each; big-endian ones with SHORT offsets
// and counts (inline, one value each).
Bytes oldFile(const std::vector<BitmapModel>& pages, bool big) {
  TiffBuilder t(big);
  for (const BitmapModel& m : pages) {
    // The strip goes in before the entries, since entry 273 needs its offset. A SHORT offset
    // reaches only 65535, so pages for big-endian files must stay small; the 30 by 50 page takes
    // 30 * 7 = 210 bytes.
    uint32_t at = t.data(rowBytes(m));
    t.entry(256, 3, {m.columns});
    t.entry(257, 3, {m.rows});
    t.entry(259, 3, {1});
    t.text(269, "old document");
    t.entry(273, big ? 3 : 4, {at});
    t.entry(279, big ? 3 : 4, {uint32_t(rowBytes(m).size())});
    t.entry(282, 5, {150, 1});
    t.page();
  }
  return t.bytes();
}

// The three sizes all differ, so a page that ends up in another's place cannot compare equal.
std::vector<BitmapModel> threePages() {
  return {randomPage(30, 50, 1), randomPage(20, 70, 2), randomPage(10, 9, 3)};
}

// Checks the count first, then reads each page by its number, which starts at 1. A wrong count
// leaves only this helper; the calling test goes on.
void expectPages(const Bytes& file, const std::vector<BitmapModel>& pages) {
  ASSERT_EQ(tiffpages::pageCount(file), int32_t(pages.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    ReadResult r = tiffpages::readPageNumber(file, int32_t(i + 1));
    EXPECT_EQ(r.error, RIO_EOP) << i;
    EXPECT_TRUE(r.page == pages[i]) << "page " << i + 1;
  }
}

}  // namespace

TEST(TiffReplace, EveryPageOfBothByteOrders) {
  ScratchHeap heap;
  const std::vector<BitmapModel> pages = threePages();
  BitmapModel replacement = randomPage(44, 333, 9);
  for (bool big : {false, true}) {
    // One old file serves six writes, three pages in two formats, so a write that changed it would
    // upset the later ones.
    TempFile old(oldFile(pages, big));
    for (int32_t page = 1; page <= 3; ++page)
      for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_TIFF_TILED}) {
        WriteResult w = tiffpages::writeReplacing(replacement, format, old.path, page);
        ASSERT_EQ(w.error, 0) << page;
        EXPECT_EQ(w.warning, 0);
        // The new file takes the byte order of the old one, because copied values keep theirs.
        EXPECT_EQ(w.file[0], big ? 'M' : 'I');
        std::vector<BitmapModel> expected = pages;
        expected[size_t(page - 1)] = replacement;
        expectPages(w.file, expected);
        std::vector<tiffbuild::ParsedIfd> ifds = parseTiff(w.file);
        ASSERT_EQ(ifds.size(), 3u);
        // The chain must end after the third IFD, also when the last page is the new one.
        EXPECT_EQ(ifds[2].next, 0u);
        // Copied pages keep their entries; their strip offsets become LONGs.
        const tiffbuild::ParsedIfd& copied = ifds[page == 1 ? 1 : 0];
        EXPECT_EQ(copied.at(273).type, 4);
        EXPECT_EQ(copied.at(279).type, big ? 3 : 4);
        // The 12 letters of "old document" and their NUL.
        EXPECT_EQ(copied.at(269).values.size(), 13u);
      }
  }
}

TEST(TiffReplace, OnePageFileBecomesTheNewPage) {
  ScratchHeap heap;
  TempFile old(oldFile({randomPage(5, 5, 4)}, false));
  BitmapModel replacement = randomPage(12, 34, 5);
  WriteResult w = tiffpages::writeReplacing(replacement, RIO_FMT_OPT, old.path, 1);
  ASSERT_EQ(w.error, 0);
  std::vector<tiffbuild::ParsedIfd> ifds = parseTiff(w.file);
  ASSERT_EQ(ifds.size(), 1u);
  // With no page to copy ahead of it, the new IFD directly follows the 8-byte header.
  EXPECT_EQ(ifds[0].offset, 8u);
  expectPages(w.file, {replacement});
}

TEST(TiffReplace, OldFilesThatCannotBeCopiedRight) {
  ScratchHeap heap;
  BitmapModel m = randomPage(4, 8, 6);
  // Builds two equal pages of 4 bytes each and lets `extra` add its entry to both. The page
  // replaced thus decides when the bad entry is met: replacing page 2 copies page 1 ahead of the
  // new page, replacing page 1 leaves page 2 for afterwards.
  auto build = [&](auto extra, bool loop = false) {
    TiffBuilder t;
    uint32_t first = 0;
    for (int p = 0; p < 2; ++p) {
      uint32_t at = t.data(rowBytes(m));
      t.entry(256, 3, {8});
      t.entry(257, 3, {4});
      t.entry(259, 3, {1});
      t.entry(273, 4, {at});
      t.entry(279, 4, {4});
      extra(t);
      uint32_t ifd = t.page();
      if (p == 0) first = ifd;
    }
    // Points the last IFD back at the first, so the chain has no end.
    if (loop) t.linkLastTo(first);
    return t.bytes();
  };
  auto nothing = [](TiffBuilder&) {};
  struct Case {
    Bytes file;
    int32_t page;
    rioStatus status;
  } cases[] = {
      {build([](TiffBuilder& t) { t.raw(65000, 13, 1, {0, 0, 0, 0}); }), 2, RIO_BAD_HEADER},
      {build([](TiffBuilder& t) { t.raw(65000, 0, 1, {0, 0, 0, 0}); }), 2, RIO_BAD_HEADER},
      {build([](TiffBuilder& t) { t.entry(330, 4, {8}); }), 2, RIO_BAD_HEADER},
      {build(nothing, true), 1, RIO_BAD_HEADER},
      {build(nothing), 3, RIO_BAD_PARAMETER},
      {Bytes{'I', 'I', 43, 0, 8, 0, 0, 0}, 1, RIO_BAD_HEADER},
      {build([](TiffBuilder& t) { t.raw(273 + 1000, 1, 100000, {0xF0, 0xFF, 0, 0}); }), 2,
       RIO_BAD_HEADER},  // values beyond the end of the old file
  };
  for (const Case& c : cases) {
    TempFile old(c.file);
    WriteResult w = tiffpages::writeReplacing(m, RIO_FMT_TIFF, old.path, c.page);
    // The refusal must show at the first row and still stand as the final error.
    EXPECT_EQ(w.firstRowStatus, c.status) << c.page;
    EXPECT_EQ(w.error, c.status);
  }
  // A page after the replaced one that cannot be copied: the page is left
  // incomplete, which the output stream shows as a lost write.
  {
    TempFile old(build([](TiffBuilder& t) { t.raw(65000, 14, 1, {0, 0, 0, 0}); }));
    WriteResult w = tiffpages::writeReplacing(m, RIO_FMT_TIFF, old.path, 1);
    // Nothing is copied ahead of page 1, so the first row succeeds and the trouble comes only with
    // page 2.
    EXPECT_EQ(w.firstRowStatus, 0);
    EXPECT_FALSE(w.streamOk);
  }
  // A missing or empty path.
  EXPECT_EQ(tiffpages::writeReplacing(m, RIO_FMT_TIFF, "", 1).firstRowStatus, RIO_BAD_STREAM);
  EXPECT_EQ(tiffpages::writeReplacing(m, RIO_FMT_TIFF, "/nonexistent/x.tif", 1).firstRowStatus,
            RIO_BAD_STREAM);
  // A negative page names none: a fresh file.
  TempFile old(build(nothing));
  WriteResult w = tiffpages::writeReplacing(m, RIO_FMT_TIFF, old.path, -2);
  EXPECT_EQ(w.error, 0);
  // Exactly one page: neither old page is carried over.
  expectPages(w.file, {m});
}

TEST(TiffReplace, TheOldFileIsNotTheOutput) {
  ScratchHeap heap;
  BitmapModel m = randomPage(4, 8, 7);
  TempFile old(oldFile({m, m}, false));
  FILE* original = std::fopen(old.path.c_str(), "rb");
  Bytes before = g4test::fileBytes(original);
  std::fclose(original);
  // "r+b" keeps the contents on opening; "wb" would empty the file before the writer had a chance
  // to refuse it.
  FILE* f = std::fopen(old.path.c_str(), "r+b");
  ASSERT_TRUE(f);
  rioStream* s = rioOpenStream(f, "w");
  // The callback's variables are set by hand because writeReplacing offers no way to name the
  // output, which here has to be the old file itself.
  tiffpages::replacedPath() = old.path;
  tiffpages::replacedPage() = 1;
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterWrite(s, 8, 4, RIO_FMT_TIFF, &status, tiffpages::replacePage);
  ASSERT_TRUE(rcb);
  std::vector<int32_t> runs = m.runs(0);
  std::copy(runs.begin(), runs.end(), rioGetRasterSline(rcb));
  // The open succeeds and the refusal comes with the first row, so one row is enough.
  EXPECT_EQ(rioWriteRasterSline(rcb), RIO_BAD_STREAM);
  // Raster, stream and FILE are closed before the comparison, so that anything still buffered
  // would have reached the disk and shown up as a difference.
  rioCloseRaster(rcb);
  rioCloseStream(s);
  std::fclose(f);
  FILE* again = std::fopen(old.path.c_str(), "rb");
  EXPECT_EQ(g4test::fileBytes(again), before);
  std::fclose(again);
}
