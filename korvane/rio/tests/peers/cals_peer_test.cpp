// CALS files against the peers: ImageMagick reads the CALS files we write to
// the pixels we wrote, and our reader reads the G4 data libtiff makes
// (tiffcp -c g4, the strip taken out of the TIFF) behind a CALS header built
// here, to the pixels of the source picture.
#include <sstream>

#include "korvane/rio/tests/plotter_support.h"
#include "tests/support/pbm.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

namespace {

struct Source {
  std::string name;
  std::string netpbm;  // command writing a PBM to stdout, or empty for a random page
  uint32_t rows = 0, columns = 0;
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

std::vector<Source> sources() {
  return {
      {"white", "pbmmake -white 64 23", 0, 0},
      {"black", "pbmmake -black 8 40", 0, 0},
      {"checkerboard", "pbmmake -gray 48 17", 0, 0},
      {"noise", "pgmnoise -randomseed 2 304 97 | pamditherbw -threshold | pamtopnm", 0, 0},
      {"text", "pbmtext 'CALS 0123456789' | pamtopnm", 0, 0},
      {"odd width", "pgmnoise -randomseed 5 301 31 | pamditherbw -threshold | pamtopnm", 0, 0},
      {"random", "", 211, 528},
      {"wide random", "", 20, 5000},
  };
}

std::string calsRecord(std::string text) {
  text.resize(128, ' ');
  return text;
}

// A CALS header in front of the data, written here rather than by our writer.
Bytes calsFile(uint32_t columns, uint32_t rows, const Bytes& g4) {
  char size[64];
  std::snprintf(size, sizeof size, "rpelcnt: %06u,%06u", columns, rows);
  std::string text;
  for (const char* r : {"srcdocid: peer test", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE",
                        "srcgph: NONE", "doccls: NONE", "rtype: 1", "rorient: 000,270"})
    text += calsRecord(r);
  text += calsRecord(size) + calsRecord("rdensty: 0200") + calsRecord("notes: NONE");
  text += std::string(5 * 128, ' ');
  return textBytes(text) + g4;
}

// The single strip of a TIFF file, located through tiffinfo.
Bytes stripOf(const PeerDir& dir, const std::string& tiff) {
  std::string info = dir.file("info.txt");
  if (!run("tiffinfo -s '" + tiff + "' > '" + info + "'")) return {};
  Bytes text = slurp(info);
  std::istringstream in(std::string(text.begin(), text.end()));
  std::string line;
  while (std::getline(in, line)) {
    size_t open = line.find("0: [");
    if (open == std::string::npos) continue;
    unsigned long offset = 0, count = 0;
    if (std::sscanf(line.c_str() + open, "0: [%lu,%lu]", &offset, &count) != 2) return {};
    Bytes file = slurp(tiff);
    if (offset + count > file.size()) return {};
    return Bytes(file.begin() + long(offset), file.begin() + long(offset + count));
  }
  return {};
}

class CalsPeer : public ::testing::TestWithParam<Source> {
 protected:
  ScratchHeap heap;
  PeerDir dir;

  BitmapModel source() {
    const Source& s = GetParam();
    if (s.netpbm.empty()) return randomModel(s.rows, s.columns, s.rows * 7 + s.columns, 0.3);
    std::string pbm = dir.file("source.pbm");
    EXPECT_TRUE(run(s.netpbm + " > '" + pbm + "'")) << s.netpbm;
    auto m = testsupport::readPbm(pbm);
    return m ? *m : BitmapModel(0, 0);
  }
};

}  // namespace

TEST_P(CalsPeer, ImageMagickReadsWhatWeWrite) {
  ASSERT_TRUE(dir.ok());
  BitmapModel m = source();
  ASSERT_GT(m.rows, 0u);
  std::string cal = dir.file("ours.cal"), back = dir.file("back.pgm");
  spit(cal, writePage(RIO_FMT_CALS, pageOf(m, 200)));
  ASSERT_TRUE(run("convert '" + cal + "' pgm:'" + back + "'"));
  auto theirs = readPgm(back);
  ASSERT_TRUE(theirs.has_value());
  EXPECT_EQ(theirs->columns, m.columns);
  EXPECT_EQ(theirs->rows, m.rows);
  EXPECT_TRUE(*theirs == m);
}

TEST_P(CalsPeer, WeReadLibtiffsG4Data) {
  ASSERT_TRUE(dir.ok());
  BitmapModel m = source();
  ASSERT_GT(m.rows, 0u);
  std::string pbm = dir.file("page.pbm"), raw = dir.file("raw.tif"), g4 = dir.file("g4.tif");
  ASSERT_TRUE(testsupport::writePbm(pbm, m));
  ASSERT_TRUE(run("pamtotiff -none -miniswhite '" + pbm + "' > '" + raw + "' && tiffcp -c g4 -r " +
                  "1000000 '" + raw + "' '" + g4 + "'"));
  Bytes strip = stripOf(dir, g4);
  ASSERT_FALSE(strip.empty());
  ReadResult r = readPage(calsFile(m.columns, m.rows, strip), RIO_FORMAT_DETECT);
  EXPECT_EQ(r.format, RIO_FMT_CALS);
  EXPECT_EQ(r.page.columnDpi, 200);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(modelOf(r.page) == m);
}

INSTANTIATE_TEST_SUITE_P(Pages, CalsPeer, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source>& s) {
                           std::string n;
                           for (char c : s.param.name) n += isalnum(c) ? c : '_';
                           return n;
                         });
