// PostScript stream (format 9): the prolog lines, one text line per row, the
// page end, rows past the page limit (refused, and the caller told), short
// writes, and refusal to read.
#include <filesystem>

#include "korvane/rasterror.h"
#include "korvane/rio/fmt_postscript.h"
#include "korvane/rio/tests/plotter_support.h"
#include "korvane/rio/tileio.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

namespace {

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Nothing ties the number of runs to the declared rows, so a test may supply fewer rows than the
// page announces. The default of 200 is where the "200 200" in the expected prologs comes from.
Page page(int32_t columns, int32_t rows, std::vector<Row> runs, double dpi = 200) {
  Page p;
  p.columns = columns;
  p.rows = rows;
  p.columnDpi = p.rowDpi = dpi;
  p.runs = std::move(runs);
  return p;
}

// The procedure l takes a length and a gap: "10 9 l" moves right by 9, then draws 10 units. Each n
// strokes the row, lowers y by one and returns to column 0. The resolutions and xe/ye land in "%%"
// comment lines, so they change no drawing command.
std::string prolog(int rows, int columns, int columnDpi, int rowDpi, int xe = 0, int ye = 0) {
  return "%!PS-Adobe-2.0\n%%Creator: VYR Korvane Box\n%%EndComments\n%% " + std::to_string(rows) +
         " " + std::to_string(columns) + " rows x cols\n%% " + std::to_string(columnDpi) + " " +
         std::to_string(rowDpi) + " x y\n%% " + std::to_string(xe) + " " + std::to_string(ye) +
         " xe ye\n0.24 0.24 scale\n/y " + std::to_string(rows) +
         " def\n/n { stroke newpath /y y 1 sub def 0 y moveto } def\n/l { 0 rmoveto 0 rlineto } "
         "def\n75.000000 75.000000 translate\nnewpath 0 y moveto\n";
}

// Writes rows through the frame with a sink that refuses one flush, after
// `filler` bytes put into the stream first; answers the first row's status
// and what reached the output.
struct ShortWrite {
  // Status of writing the single row. The prolog goes out with that row, so a failed header shows
  // up here too.
  rioStatus firstRow = 0;
  Bytes taken;
};

// The filler decides where the stream's buffer fills up, and so which piece of the PostScript text
// is being written when the refused flush happens.
ShortWrite writeRefusingOnce(int32_t filler) {
  struct RefuseOnce {
    int calls = 0;
    Bytes taken;
    static size_t write(const void* data, size_t size, size_t count, void* arg) {
      auto* self = static_cast<RefuseOnce*>(arg);
      // Answering 0 items for the first call loses that whole flush: the filler and the PostScript
      // bytes buffered behind it. Later calls take everything they are given.
      if (self->calls++ == 0) return 0;
      auto* p = static_cast<const uint8_t*>(data);
      self->taken.insert(self->taken.end(), p, p + size * count);
      return count;
    }
  } sink;
  ShortWrite w;
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStreamSetWriter(out, RefuseOnce::write, &sink);
  Bytes pad(size_t(filler), '.');
  rioStreamWrite(pad.data(), filler, out);
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterWrite(out, 20, 1, RIO_FMT_PS, &st, nullptr);
  putRow(rcb, {1, 2});
  w.firstRow = rioWriteRasterSline(rcb);
  // The raster closes first because that appends "stroke showpage" to the stream; closing the
  // stream then flushes the buffered tail into the sink. Copying sink.taken earlier would miss
  // that tail.
  rioCloseRaster(rcb);
  rioCloseStream(out);
  fclose(f);
  w.taken = sink.taken;
  return w;
}

class PostScriptTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

}  // namespace

TEST_F(PostScriptTest, PrologRowsAndPageEnd) {
  // Three rows are supplied for 2000 declared ones. This driver pads nothing, so the page end
  // follows the third row directly.
  Page p = page(3000, 2000, {{10, 20, 50, 51}, {}, {0, 5}});
  Bytes file = writePage(RIO_FMT_PS, p);
  // The pen positions are one less than the columns. Run 10-20 moves by 9 and draws 10, ending at
  // 19; run 50-51 then moves by 30 to 49 and draws 1. A run starting at column 0 therefore has gap
  // -1, and an empty row is a bare n.
  EXPECT_EQ(text(file),
            prolog(2000, 3000, 200, 200) + "10 9 l 1 30 l n\nn\n5 -1 l n\n" + "stroke showpage\n");
}

TEST_F(PostScriptTest, ResolutionsAndMakersHeaderValuesAreOnlyComments) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterWrite(out, 8, 1, RIO_FMT_PS, &st, nullptr);
  ASSERT_NE(rcb, nullptr);
  // The fraction is cut, not rounded: 400.9 is expected as 400. Setting these values after the
  // open still works because the prolog is not written until the first row.
  rioSetRasterColumnDPI(rcb, 400.9);
  rioSetRasterRowDPI(rcb, 72.2);
  rioSetRasterXe(rcb, 17);
  rioSetRasterYe(rcb, -3);
  putRow(rcb, {0, 8});
  EXPECT_EQ(rioWriteRasterSline(rcb), RIO_OK);
  EXPECT_EQ(rioCloseRaster(rcb), RIO_OK);
  rioCloseStream(out);
  EXPECT_EQ(text(fileBytes(f)), prolog(1, 8, 400, 72, 17, -3) + "8 -1 l n\nstroke showpage\n");
  fclose(f);
}

TEST_F(PostScriptTest, RowsPastThePageLimitAreRefusedAndTheCallerIsTold) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  // Declaring 4802 rows is accepted at the open; the limit of 4800 applies as rows are written.
  RCB* rcb = rioOpenRasterWrite(out, 8, 4802, RIO_FMT_PS, &st, nullptr);
  ASSERT_NE(rcb, nullptr);
  std::vector<rioStatus> statuses;
  for (int y = 0; y < 4802; ++y) {
    putRow(rcb, {0, 1});
    statuses.push_back(rioWriteRasterSline(rcb));
  }
  EXPECT_EQ(std::count(statuses.begin(), statuses.begin() + 4800, RIO_OK), 4800);
  // Index 4800 is the 4801st row, the first one refused. Refusal repeats for each further row, and
  // the status is recorded as both error and warning.
  EXPECT_EQ(statuses[4800], RIO_BAD_ROWS);
  EXPECT_EQ(statuses[4801], RIO_BAD_ROWS);
  EXPECT_EQ(rioGetRasterError(rcb), RIO_BAD_ROWS);
  EXPECT_EQ(rioGetRasterWarning(rcb), RIO_BAD_ROWS);
  rioCloseRaster(rcb);
  rioCloseStream(out);
  std::string ps = text(fileBytes(f));
  fclose(f);
  size_t rows = 0;
  // Each written row is exactly this text, since run 0-1 has length 1 and gap -1. Stepping one
  // byte past a match lets the search find the next one.
  for (size_t at = 0; (at = ps.find("1 -1 l n\n", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 4800u);
  EXPECT_TRUE(ps.ends_with("1 -1 l n\nstroke showpage\n"));
}

TEST_F(PostScriptTest, ATooTallPictureFailsItsExport) {
  // A failed export notes it in debug.out in the current folder: work in a
  // folder of our own.
  PeerDir dir;
  ASSERT_TRUE(dir.ok());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.file(""));
  TPicture* picture = AllocTPicture(4801, 40);
  ASSERT_NE(picture, nullptr);
  FILE* f = tmpfile();
  // Reset first, so that RAST_ERR_SIZE below can come from this export and not from an earlier
  // failure.
  rastLastError = RAST_OK;
  EXPECT_EQ(ExportTPicture(f, picture, RIO_FMT_PS, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  // Even the failed export leaves a finished page: the accepted rows followed by the page end.
  EXPECT_TRUE(text(fileBytes(f)).ends_with("n\nstroke showpage\n"));
  fclose(f);
  FreeTPicture(picture);

  // Exactly 4800 rows is still accepted, which pins the limit from the other side.
  picture = AllocTPicture(4800, 40);
  f = tmpfile();
  EXPECT_EQ(ExportTPicture(f, picture, RIO_FMT_PS, nullptr, nullptr, nullptr), 1);
  fclose(f);
  FreeTPicture(picture);
  // Must happen before dir goes out of scope, because its destructor deletes the folder the
  // process is working in.
  std::filesystem::current_path(previous);
}

TEST_F(PostScriptTest, ShortWrites) {
  // Size at which the stream flushes its buffer. A filler of full - n bytes leaves room for n
  // bytes of PostScript before the refused flush.
  const int32_t full = 16384;
  // Inside the first (fixed) line: the prolog goes on, the header fails.
  ShortWrite w = writeRefusingOnce(full - 5);
  EXPECT_EQ(w.firstRow, RIO_IO_ERROR);
  // The first line is 15 bytes long, 5 of them lost in the flush and the rest not written, so the
  // output resumes at the second line. Both resolutions are 0 because the helper sets none.
  EXPECT_EQ(text(w.taken), prolog(1, 20, 0, 0).substr(15) + "stroke showpage\n");
  // Inside the row count (a formatted line): the prolog ends there.
  w = writeRefusingOnce(full - 60);
  EXPECT_EQ(w.firstRow, RIO_IO_ERROR);
  // The three fixed lines take 15 + 27 + 14 = 56 bytes, so a boundary at 60 falls just behind the
  // row count in "%% 1 20 rows x cols".
  EXPECT_EQ(text(w.taken), "stroke showpage\n");
  // Inside a row's segment.
  w = writeRefusingOnce(full - int32_t(prolog(1, 20, 0, 0).size()) - 3);
  EXPECT_EQ(w.firstRow, RIO_IO_ERROR);
  // The complete prolog was still in the buffer and is lost with the refused flush, leaving the
  // page end alone.
  EXPECT_EQ(text(w.taken), "stroke showpage\n");
}

TEST_F(PostScriptTest, CannotBeRead) {
  // The input is a well-formed prolog, so the refusal comes from the format having no reader, not
  // from damaged data.
  EXPECT_EQ(readPage(textBytes(prolog(1, 8, 200, 200)), RIO_FMT_PS).openStatus,
            RIO_NOT_IMPLEMENTED);
}
