// HP RTL (8) and NovaJET (19) streams: the exact set-up, row and page-end
// bytes, the plot size, compression method 1 rows, and a small decoder that
// rebuilds the pixels of random pages from our streams.
#include "korvane/rio/fmt_rtl.h"
#include "korvane/rio/tests/plotter_support.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

namespace {

Page page(int32_t columns, int32_t rows, std::vector<Row> runs, double dpi = 300) {
  Page p;
  p.columns = columns;
  p.rows = rows;
  p.columnDpi = p.rowDpi = dpi;
  p.runs = std::move(runs);
  return p;
}

// The count is of the encoded bytes, not of the row's pixels, so an all-white row is \033*b0W with
// nothing after it.
Bytes rowCommand(const Bytes& data) {
  return textBytes("\033*b" + std::to_string(data.size()) + "W") + data;
}

// What a plotter would make of our stream: the raster width and resolution
// commands, and each row's bytes after undoing compression method 1.
struct Decoded {
  bool ok = false;
  int32_t width = -1;
  int32_t resolution = -1;
  std::vector<Bytes> rows;
  Bytes trailer;  // everything after the last row
};

// Leaves at on the first byte that is not a digit, where the caller looks for the command letter;
// false means no digit stood there.
bool numberAt(const Bytes& b, size_t& at, int32_t& value) {
  size_t start = at;
  int64_t v = 0;
  while (at < b.size() && b[at] >= '0' && b[at] <= '9' && v < INT32_MAX)
    v = v * 10 + (b[at++] - '0');
  value = int32_t(v);
  return at > start;
}

// The number of the first command "\033<prefix><number><final>".
int32_t commandValue(const Bytes& b, const std::string& prefix, char final) {
  std::string head = "\033" + prefix;
  for (size_t i = 0; i + head.size() < b.size(); ++i) {
    if (!std::equal(head.begin(), head.end(), b.begin() + std::ptrdiff_t(i))) continue;
    size_t at = i + head.size();
    int32_t v = 0;
    // A matching head alone is not enough: \033*r opens the width command, \033*r1A and \033*rC
    // alike, so the search goes on until digits and the final letter match too, and answers -1
    // when none do.
    if (numberAt(b, at, v) && at < b.size() && b[at] == char(final)) return v;
  }
  return -1;
}

// Follows the stream as a plotter would: the set-up values first, then the rows after the
// compression command, until something other than a row command begins. A malformed row returns
// early with ok still false.
Decoded decode(const Bytes& b) {
  Decoded d;
  d.width = commandValue(b, "*r", 'S');
  d.resolution = commandValue(b, "*t", 'R');
  const std::string start = "\033*b1M";
  auto it = std::search(b.begin(), b.end(), start.begin(), start.end());
  if (it == b.end() || d.width < 0) return d;
  size_t at = size_t(it - b.begin()) + start.size();
  const std::string rasterStart = "\033*r1A";
  // Sent in RTL streams and absent from NovaJET ones, so it is skipped only when present.
  if (bytesAt(b, at, textBytes(rasterStart))) at += rasterStart.size();
  const size_t rowBytes = (size_t(d.width) + 7) / 8;
  while (bytesAt(b, at, textBytes("\033*b"))) {
    at += 3;
    int32_t n = 0;
    if (!numberAt(b, at, n) || at >= b.size() || b[at] != 'W') return d;
    ++at;
    // Method 1 data are pairs of count and byte, so an odd length is malformed.
    if (n % 2 != 0 || at + size_t(n) > b.size()) return d;
    Bytes row;
    // The count is one less than the repeats: 0x01, 0xFF stands for two black bytes.
    for (size_t i = at; i < at + size_t(n); i += 2)
      row.insert(row.end(), size_t(b[i]) + 1, b[i + 1]);
    if (row.size() > rowBytes) return d;  // a plotter would run past the row
    // The writer leaves out white bytes at the end of a row; they are put back here.
    row.resize(rowBytes, 0);
    d.rows.push_back(row);
    at += size_t(n);
  }
  d.trailer.assign(b.begin() + std::ptrdiff_t(at), b.end());
  d.ok = true;
  return d;
}

BitmapModel pixelsOf(const Decoded& d) {
  BitmapModel m(uint32_t(d.rows.size()), uint32_t(d.width));
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, (d.rows[y][x / 8] >> (7 - x % 8)) & 1);
  return m;
}

// The row's encoded bytes in a one-row NovaJET stream.
Bytes encodedRow(int32_t columns, const Row& runs) {
  Bytes file = writePage(RIO_FMT_NVJ, page(columns, 1, {runs}));
  Decoded d = decode(file);
  std::string head = "\033E\033*r" + std::to_string(columns) + "S\033*t300R\033*b1M\033*b";
  if (!bytesAt(file, 0, textBytes(head))) return {};
  size_t at = head.size();
  int32_t n = 0;
  numberAt(file, at, n);
  return Bytes(file.begin() + std::ptrdiff_t(at) + 1, file.begin() + std::ptrdiff_t(at) + 1 + n);
}

const std::string kRtlTrailer = "\033*rC\033%0BPG;\033E";

class RtlTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

}  // namespace

TEST_F(RtlTest, ANovajetPageIsTheBareRasterCommands) {
  Page p = page(20, 3, {{0, 20}, {}, {3, 5}});
  Bytes file = writePage(RIO_FMT_NVJ, p);
  // 20 columns take 3 bytes, FF FF F0, coded as two of 0xFF and one of 0xF0. Pixels 3 and 4 of the
  // last row are 0x18.
  Bytes expected = textBytes("\033E\033*r20S\033*t300R\033*b1M") +
                   rowCommand({0x01, 0xFF, 0x00, 0xF0}) + rowCommand({}) +
                   rowCommand({0x00, 0x18}) + textBytes("\033E");
  EXPECT_EQ(file, expected);
}

TEST_F(RtlTest, AnRtlPageIsWrappedInAPageSetUpSizedToThePicture) {
  struct Case {
    int32_t columns, rows;
    double dpi;
    // Length then width in units of 1016 to the inch, measured to the last dot and cut to a whole
    // number: 2999 * 1016 / 200 is 15234.92 and 1999 * 1016 / 200 is 10154.92. The length is at
    // least the width plus 1, which gives 15235 for the wide page and 1 for the single dot.
    const char* plotSize;
  } cases[] = {
      {2000, 3000, 200, "PS15234,10154;"},  // taller than wide: both sizes
      {3000, 2000, 200, "PS15235,15234;"},  // wider: the length follows the width
      {2000, 3000, 0, "PS15234,10154;"},    // no resolution: the default, not a division by 0
      {1, 1, 300, "PS1,0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plotSize);
    Bytes file = writePage(RIO_FMT_RTL, page(c.columns, c.rows, {{0, 1}}, c.dpi));
    std::string resolution = std::to_string(c.dpi > 0 ? int(c.dpi) : 200);
    Bytes expected = textBytes("\033E\033%0BBP5,1;" + std::string(c.plotSize) +
                               "PUPA0,0;\033%1A\033&a1N\033*r" + std::to_string(c.columns) +
                               "S\033*t" + resolution + "R\033v0a0b0c1I\033*b1M\033*r1A") +
                     rowCommand({0x00, 0x80}) + textBytes(kRtlTrailer);
    EXPECT_EQ(std::string(file.begin(), file.end()), std::string(expected.begin(), expected.end()));
  }
  // Different resolutions across and down.
  Page p = page(2000, 3000, {{}}, 200);
  // Only the length uses the resolution down: 2999 * 1016 / 100 is 30469.84, and the width stays
  // 10154.
  p.rowDpi = 100;
  Bytes file = writePage(RIO_FMT_RTL, p);
  EXPECT_NE(std::string(file.begin(), file.end()).find("PS30469,10154;"), std::string::npos);
}

TEST_F(RtlTest, ResolutionIsRoundedToAWholeNumber) {
  for (rioFormatId format : {RIO_FMT_RTL, RIO_FMT_NVJ}) {
    // Cutting instead of rounding would give 199.
    Decoded d = decode(writePage(format, page(8, 1, {{}}, 199.6)));
    EXPECT_EQ(d.resolution, 200) << format;
    d = decode(writePage(format, page(8, 1, {{}}, 0)));
    EXPECT_EQ(d.resolution, 200) << format;
  }
}

TEST_F(RtlTest, RowsInCompressionMethodOne) {
  struct Case {
    const char* name;
    int32_t columns;
    // Start and end columns, not always in order: in the cut case (5, 3) is dropped, (2, 40)
    // becomes (2, 16), giving 0x3F and 0xFF, and (30, 35) lies past the row.
    Row runs;
    // A pair repeats its byte at most 255 times here: 300 black bytes are 0xFE for 255 and 0x2C
    // for 45, and the 375 white bytes before column 3000 are 255 and 120. A row with nothing black
    // has no data at all.
    Bytes encoded;
  } cases[] = {
      {"empty", 100, {}, {}},
      {"one white then two black bytes", 100, {8, 24}, {0x00, 0x00, 0x01, 0xFF}},
      {"300 black bytes", 2400, {0, 2400}, {0xFE, 0xFF, 0x2C, 0xFF}},
      {"inside one byte", 16, {3, 5}, {0x00, 0x18}},
      {"partial bytes around black ones", 100, {3, 30}, {0x00, 0x1F, 0x01, 0xFF, 0x00, 0xFC}},
      {"white bytes skipped", 4000, {3000, 3001}, {0xFE, 0x00, 0x77, 0x00, 0x00, 0x80}},
      {"touching runs", 32, {4, 8, 8, 12}, {0x00, 0x0F, 0x00, 0xF0}},
      {"last column of an odd width", 13, {12, 13}, {0x00, 0x00, 0x00, 0x08}},
      {"runs cut to the row", 16, {5, 3, 2, 40, 30, 35}, {0x00, 0x3F, 0x00, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodedRow(c.columns, c.runs), c.encoded);
  }
}

TEST_F(RtlTest, TheDecoderRebuildsRandomPages) {
  for (rioFormatId format : {RIO_FMT_RTL, RIO_FMT_NVJ}) {
    // Widths below, at and just above one byte, then 2401, whose 301 bytes exceed the 255 of a
    // single pair.
    for (auto [rows, columns] :
         {std::pair(1u, 1u), std::pair(9u, 7u), std::pair(40u, 8u), std::pair(33u, 9u),
          std::pair(50u, 2401u), std::pair(3u, 20000u)}) {
      SCOPED_TRACE(std::to_string(format) + ": " + std::to_string(rows) + "x" +
                   std::to_string(columns));
      for (double density : {0.5, 0.05, 0.97}) {
        BitmapModel m = randomModel(rows, columns, rows + columns, density);
        Decoded d = decode(writePage(format, pageOf(m)));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, int32_t(columns));
        EXPECT_EQ(d.resolution, 300);
        EXPECT_TRUE(pixelsOf(d) == m);
        EXPECT_EQ(std::string(d.trailer.begin(), d.trailer.end()),
                  format == RIO_FMT_RTL ? kRtlTrailer : "\033E");
      }
    }
  }
  // Every byte different from its neighbours: the longest rows there are.
  BitmapModel stripes(2, 8 * 301 + 3);
  for (uint32_t x = 0; x < stripes.columns; ++x) {
    // Bytes alternate between 0xF0 and 0x0F, so each needs its own pair: 301 pairs, 602 bytes, as
    // the last 3 columns are white.
    stripes.set(x, 0, (x / 8) % 2 == 0 ? x % 8 < 4 : x % 8 >= 4);
    // Every full byte is 0x55, which repeats well but has a run for every second pixel.
    stripes.set(x, 1, x % 2);
  }
  Decoded d = decode(writePage(RIO_FMT_NVJ, pageOf(stripes)));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(pixelsOf(d) == stripes);
}

TEST_F(RtlTest, EveryRowGivenIsSent) {
  // The declared row count is not consulted, and nothing is padded.
  Decoded d = decode(writePage(RIO_FMT_RTL, page(16, 5, {{0, 1}, {}})));
  EXPECT_EQ(d.rows.size(), 2u);
  d = decode(writePage(RIO_FMT_NVJ, page(16, 1, {{0, 1}, {1, 2}, {2, 3}})));
  EXPECT_EQ(d.rows.size(), 3u);
}

TEST_F(RtlTest, TheStreamsCannotBeRead) {
  Bytes file = writePage(RIO_FMT_NVJ, page(16, 1, {{}}));
  for (rioFormatId format : {RIO_FMT_RTL, RIO_FMT_NVJ})
    EXPECT_EQ(readPage(file, format).openStatus, RIO_NOT_IMPLEMENTED) << format;
}

TEST_F(RtlTest, NoRowDataFollowsACommandThatFellShort) {
  // The output refuses one flush, met inside the second row's command; the
  // row's data must not go out after the broken command.
  struct RefuseOnce {
    int calls = 0;
    Bytes taken;
    static size_t write(const void* data, size_t size, size_t count, void* arg) {
      auto* self = static_cast<RefuseOnce*>(arg);
      // Only the first call is refused, so anything sent later is recorded and would betray stray
      // row data.
      if (self->calls++ == 0) return 0;
      auto* p = static_cast<const uint8_t*>(data);
      self->taken.insert(self->taken.end(), p, p + size * count);
      return count;
    }
  };
  for (rioFormatId format : {RIO_FMT_RTL, RIO_FMT_NVJ}) {
    RefuseOnce sink;
    FILE* f = tmpfile();
    rioStream* out = rioOpenStream(f, "w");
    ASSERT_EQ(rioStreamSetWriter(out, RefuseOnce::write, &sink), 1);
    rioStatus st = 0;
    RCB* rcb = rioOpenRasterWrite(out, 16, 2, format, &st, nullptr);
    ASSERT_NE(rcb, nullptr);
    putRow(rcb, {0, 8});
    ASSERT_EQ(rioWriteRasterSline(rcb), RIO_OK);
    // Leaves 3 bytes free in the 16384-byte buffer. The 6 bytes of \033*b2W cannot fit, so the
    // flush falls in the middle of the command.
    Bytes pad(size_t(16384 - rioStreamTell(out) - 3), 'x');
    rioStreamWrite(pad.data(), int32_t(pad.size()), out);
    putRow(rcb, {0, 8});
    EXPECT_EQ(rioWriteRasterSline(rcb), RIO_IO_ERROR);
    EXPECT_EQ(rioGetRasterError(rcb), RIO_IO_ERROR);
    rioCloseRaster(rcb);
    rioCloseStream(out);
    // The refused buffer is lost; the close still sends the trailer, and nothing else may precede
    // it.
    EXPECT_EQ(std::string(sink.taken.begin(), sink.taken.end()),
              format == RIO_FMT_RTL ? kRtlTrailer : "\033E");
    fclose(f);
  }
}
