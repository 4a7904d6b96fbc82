// The maker's G3 format against outside decoders and encoders: our coded data
// decodes with libtiff (fax2tiff, then tifftopnm) and with netpbm's g3topbm,
// which has a decoder of its own; pbmtog3 output behind our header reads back
// exactly, in both bit orders and with or without byte-aligned rows.
#include <algorithm>

#include "korvane/rio/tests/peers/tiffpeer_support.h"
#include "korvane/rio/tests/rasterfile_support.h"

using namespace peers;
using rasterfile::readPage;
using rasterfile::writePage;
using testsupport::ScratchHeap;

namespace {

constexpr size_t kHeader = 128;

struct Size {
  uint32_t rows, columns;
};
const Size kSizes[] = {{40, 1728}, {1, 9}, {75, 333}, {30, 2600}, {12, 5200}};

BitmapModel pageFor(const Size& s, uint32_t seed) {
  BitmapModel m = drawingPage(s.rows, s.columns, seed);
  for (uint32_t x = 0; x < s.columns; ++x) m.set(x, 0, 1);  // a row that is all black
  return m;
}

}  // namespace

TEST(G3Peer, OurDataDecodesWithFax2tiffAndG3topbm) {
  ScratchHeap heap;
  ScratchDir dir;
  for (const Size& s : kSizes) {
    BitmapModel m = pageFor(s, s.rows + s.columns);
    Bytes file = writePage(m, RIO_FMT_G3).file;
    ASSERT_GT(file.size(), kHeader);
    writeFile(dir / "page.g3", Bytes(file.begin() + kHeader, file.end()));
    std::string err;
    ASSERT_EQ(run("fax2tiff -3 -1 -A -L -X " + std::to_string(s.columns) + " -o '" +
                      dir / "fax.tif" + "' '" + dir / "page.g3" + "'",
                  &err),
              0)
        << err;
    ASSERT_EQ(run("tifftopnm '" + dir / "fax.tif" + "' > '" + dir / "fax.pbm" + "'"), 0);
    // fax2tiff takes every EOL of RTC, and the padding after it, for a white
    // row of its own (pbmtog3's data gets the same).
    BitmapModel fax = loadPbm(dir / "fax.pbm");
    ASSERT_GE(fax.rows, m.rows);
    ASSERT_EQ(fax.columns, m.columns);
    BitmapModel head(m.rows, m.columns);
    head.pixels.assign(fax.pixels.begin(), fax.pixels.begin() + ptrdiff_t(m.pixels.size()));
    EXPECT_TRUE(head == m) << s.rows << "x" << s.columns << " " << err;
    EXPECT_EQ(std::count(fax.pixels.begin() + ptrdiff_t(m.pixels.size()), fax.pixels.end(), 1), 0);
    ASSERT_EQ(run("g3topbm -reversebits -stop_error '" + dir / "page.g3" + "' > '" +
                      dir / "g3.pbm" + "'",
                  &err),
              0)
        << err;
    EXPECT_TRUE(loadPbm(dir / "g3.pbm") == m) << s.rows << "x" << s.columns << " " << err;
  }
}

TEST(G3Peer, Pbmtog3DataReadsBackExactly) {
  ScratchHeap heap;
  ScratchDir dir;
  struct Variant {
    const char* options;
    uint8_t aligned, reversed;
  } variants[] = {{"", 0, 0}, {"-reversebits", 0, 1}, {"-align8", 1, 0},
                  {"-align8 -reversebits", 1, 1}};
  for (const Size& s : kSizes) {
    BitmapModel m = pageFor(s, 7 * s.rows + s.columns);
    ASSERT_TRUE(testsupport::writePbm(dir / "page.pbm", m));
    Bytes header = writePage(BitmapModel(s.rows, s.columns), RIO_FMT_G3).file;
    header.resize(kHeader);
    for (const Variant& v : variants) {
      ASSERT_EQ(run(std::string("pbmtog3 -nofixedwidth ") + v.options + " '" + dir / "page.pbm" +
                    "' > '" + dir / "page.g3" + "'"),
                0);
      Bytes file = header;
      file[53] = v.aligned;
      file[54] = v.reversed;
      Bytes data = readFile(dir / "page.g3");
      file.insert(file.end(), data.begin(), data.end());
      rasterfile::ReadResult r = readPage(file);
      EXPECT_EQ(r.error, RIO_EOP) << v.options;
      EXPECT_EQ(r.rowsRead, s.rows);
      EXPECT_TRUE(r.page == m) << s.rows << "x" << s.columns << " " << v.options;
    }
  }
}

TEST(G3Peer, RowEndedEarlyAfterAWhiteRunIsCompletedWhiteAsLibtiffDoes) {
  ScratchHeap heap;
  ScratchDir dir;
  // Row 1: white 5, then EOL long before the width of 20. Row 2: white 5,
  // black 3, EOL. Then RTC. Bits most significant first, rows not aligned.
  const std::string eol = "000000000001";
  std::string bits = eol + "1100" + eol + "1100" "10" + eol;
  for (int i = 0; i < 5; ++i) bits += eol;
  bits.resize((bits.size() + 7) / 8 * 8, '0');
  Bytes data;
  for (size_t i = 0; i < bits.size(); i += 8)
    data.push_back(uint8_t(std::stoi(bits.substr(i, 8), nullptr, 2)));
  writeFile(dir / "early.g3", data);
  ASSERT_EQ(run("fax2tiff -M -1 -X 20 -o '" + dir / "early.tif" + "' '" + dir / "early.g3" + "'"),
            0);
  ASSERT_EQ(run("tifftopnm '" + dir / "early.tif" + "' > '" + dir / "early.pbm" + "'"), 0);
  const BitmapModel theirs = loadPbm(dir / "early.pbm");
  ASSERT_GE(theirs.rows, 2u);

  Bytes file = writePage(BitmapModel(2, 20), RIO_FMT_G3).file;
  file.resize(kHeader);
  file[53] = 0;  // rows not byte-aligned
  file[54] = 0;  // most significant bit first
  file.insert(file.end(), data.begin(), data.end());
  rasterfile::ReadResult ours = readPage(file);
  ASSERT_EQ(ours.openStatus, 0);
  ASSERT_EQ(ours.rowsRead, 2u);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 20; ++x)
      EXPECT_EQ(ours.page.get(x, y), theirs.get(x, y)) << x << ", " << y;
}
