// Our G4 codec against libtiff's, through its tools. Pages come from netpbm
// (white, black, checkerboard, thresholded noise, text) and from line art, a
// dense page like a scanned sheet and a sparse drawing, drawn here; libtiff
// codes them (tiffcp -c g4, both fill orders) and our
// reader must give tifftopnm's pixels; our format-5 data, wrapped in a
// one-strip TIFF or given to fax2tiff as raw G4, must decode in libtiff to
// our pixels, and our codes must be the very bytes libtiff writes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "korvane/rio/tests/g4file_support.h"

using namespace g4test;
using testsupport::BitmapModel;
using testsupport::ScratchHeap;

namespace {

class PeerDir {
 public:
  PeerDir() {
    std::string base = KORVANE_TEST_TMP;
    std::system(("mkdir -p '" + base + "'").c_str());
    std::string templ = base + "/g4peerXXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~PeerDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// Runs a pipeline with bash, failing when any of its commands fails. Spawned
// rather than forked: a sanitized test process is expensive to fork.
bool run(const std::string& command) {
  std::string script = "set -o pipefail; exec 2>/dev/null; " + command;
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "bash", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Raw PBM (P4): 1 is black, rows padded to whole bytes.
BitmapModel readPbm(const std::string& path) {
  Bytes b = slurp(path);
  size_t at = 0;
  auto token = [&]() {
    std::string t;
    while (at < b.size()) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else if (isspace(b[at])) {
        ++at;
      } else {
        break;
      }
    }
    while (at < b.size() && !isspace(b[at])) t += char(b[at++]);
    return t;
  };
  if (token() != "P4") return BitmapModel(0, 0);
  uint32_t w = uint32_t(std::stoul(token()));
  uint32_t h = uint32_t(std::stoul(token()));
  ++at;
  BitmapModel m(h, w);
  size_t stride = (w + 7) / 8;
  if (b.size() < at + stride * h) return BitmapModel(0, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      m.set(x, y, (b[at + y * stride + x / 8] >> (7 - x % 8)) & 1);
  return m;
}

void writePbm(const std::string& path, const BitmapModel& m) {
  std::string head = "P4\n" + std::to_string(m.columns) + " " + std::to_string(m.rows) + "\n";
  Bytes b(head.begin(), head.end());
  size_t stride = (m.columns + 7) / 8;
  for (uint32_t y = 0; y < m.rows; ++y) {
    Bytes row(stride, 0);
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  spit(path, b);
}

// The fields of a one-strip bilevel TIFF that matter here.
struct TiffStrip {
  uint32_t width = 0, height = 0, compression = 0, fillOrder = 1, photometric = 0;
  Bytes data;
  bool ok = false;
};

TiffStrip readTiffStrip(const std::string& path) {
  TiffStrip t;
  Bytes b = slurp(path);
  if (b.size() < 8) return t;
  bool le = b[0] == 'I';
  auto u16 = [&](size_t o) -> uint32_t {
    return le ? uint32_t(b[o] | b[o + 1] << 8) : uint32_t(b[o] << 8 | b[o + 1]);
  };
  auto u32 = [&](size_t o) -> uint32_t {
    return le ? uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24)
              : uint32_t(uint32_t(b[o]) << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3]);
  };
  size_t ifd = u32(4);
  uint32_t n = u16(ifd);
  uint32_t offset = 0, count = 0, strips = 0;
  for (uint32_t i = 0; i < n; ++i) {
    size_t e = ifd + 2 + 12 * i;
    uint32_t tag = u16(e), type = u16(e + 2), cnt = u32(e + 4);
    uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    switch (tag) {
      case 256: t.width = value; break;
      case 257: t.height = value; break;
      case 259: t.compression = value; break;
      case 262: t.photometric = value; break;
      case 266: t.fillOrder = value; break;
      case 273: offset = value; strips = cnt; break;
      case 279: count = value; break;
      default: break;
    }
  }
  if (strips != 1 || size_t(offset) + count > b.size()) return t;
  t.data.assign(b.begin() + offset, b.begin() + offset + count);
  t.ok = true;
  return t;
}

// A little-endian one-strip G4 TIFF around the given coded data.
void writeTiffStrip(const std::string& path, uint32_t w, uint32_t h, const Bytes& data,
                    uint32_t fillOrder) {
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const uint32_t entries = 10;
  uint32_t dataOffset = 8 + 2 + 12 * entries + 4;
  Entry e[entries] = {{256, 4, w},           {257, 4, h},        {258, 3, 1},
                      {259, 3, 4},           {262, 3, 0},        {266, 3, fillOrder},
                      {273, 4, dataOffset},  {277, 3, 1},        {278, 4, h},
                      {279, 4, uint32_t(data.size())}};
  auto put16 = [&](uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(entries);
  for (const Entry& x : e) {
    put16(x.tag);
    put16(x.type);
    put32(1);
    if (x.type == 3) {
      put16(x.value);
      put16(0);
    } else {
      put32(x.value);
    }
  }
  put32(0);
  b.insert(b.end(), data.begin(), data.end());
  spit(path, b);
}

// A format-5 file whose data is the given G4 data.
Bytes g4File(uint32_t rows, uint32_t columns, const Bytes& data, bool reverse) {
  Bytes file = withData(writeG4(BitmapModel(rows, columns)), data);
  file[54] = reverse;
  return file;
}

BitmapModel lineArt(uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  auto dot = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < columns && y < rows) m.set(uint32_t(x), uint32_t(y), 1);
  };
  int64_t w = columns, h = rows;
  for (int64_t x = 0; x < w; ++x) dot(x, 0), dot(x, h - 1), dot(x, h / 2);       // frame
  for (int64_t y = 0; y < h; ++y) dot(0, y), dot(w - 1, y), dot(w / 3, y);
  for (int64_t i = 0; i < std::max(w, h); ++i) {                                 // diagonals
    dot(i * w / std::max(w, h), i * h / std::max(w, h));
    dot(w - 1 - i * w / std::max(w, h), i * h / std::max(w, h));
  }
  for (int64_t y = h / 5; y < h / 5 + 4; ++y)                                    // a bar
    for (int64_t x = w / 7; x < w - w / 9; ++x) dot(x, y);
  for (int64_t r = std::min(w, h) / 3, a = 0; a < 3600; ++a) {                    // a ring
    double t = a * 3.14159265358979 / 1800;
    for (int k = 0; k < 3; ++k)
      dot(w / 2 + int64_t((r - k) * std::cos(t)), h / 2 + int64_t((r - k) * std::sin(t)));
  }
  for (int64_t x = 2; x + 2 < w; x += 9) dot(x, h / 3), dot(x + 1, h / 3);       // dashes
  return m;
}

// A fixed stream of pseudo-random numbers below n, the same on every machine.
struct Lcg {
  uint64_t state;
  uint32_t below(uint32_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return uint32_t((state >> 33) % n);
  }
};

// Like a scanned sheet: panels of character strokes, hatching at 45 degrees
// (some crossed) and specks, a fifth or so of it black, hundreds of changes a
// row, so every mode and run code turns up.
BitmapModel densePage(uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  Lcg rng{7};
  auto dot = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < columns && y < rows) m.set(uint32_t(x), uint32_t(y), 1);
  };
  const int64_t w = columns, h = rows;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      if (left) {
        // Text: cells of 13 x 20, each with a few strokes 2 or 3 thick.
        const int64_t cx = x % 13, cy = y % 20, cell = (y / 20) * 1000 + x / 13;
        const uint32_t shape = uint32_t((cell * 2654435761u) >> 7);
        const bool stem = (shape & 1) && cx >= 2 && cx < 2 + 2 + int64_t(shape >> 1 & 1) && cy < 16;
        const bool bar = (shape & 4) && cy >= 7 && cy < 10 && cx < 11;
        const bool top = (shape & 8) && cy < 3 && cx < 10;
        if (stem || bar || top) dot(x, y);
      } else {
        // Hatching every 11 pixels, crossed in the lower half.
        if ((x + y) % 11 < 2 || (y > h / 2 && (x - y + 4 * h) % 14 < 2)) dot(x, y);
      }
    }
  for (int i = 0; i < int(columns) * int(rows) / 400; ++i) {
    const int64_t x = rng.below(columns), y = rng.below(rows), s = 1 + rng.below(2);
    for (int64_t dy = 0; dy < s; ++dy)
      for (int64_t dx = 0; dx < s; ++dx) dot(x + dx, y + dy);
  }
  return m;
}

// Like a drawing: a few per cent black in straight lines 1 to 8 thick, most
// horizontal or vertical, long white stretches between them.
BitmapModel sparseDrawing(uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  Lcg rng{11};
  for (int i = 0; i < 150; ++i) {
    const int64_t x0 = rng.below(columns), y0 = rng.below(rows), len = 20 + rng.below(800);
    const int64_t thick = 1 + rng.below(8), kind = rng.below(3);
    for (int64_t t = 0; t < len; ++t)
      for (int64_t k = 0; k < thick; ++k) {
        const int64_t x = kind == 0 ? x0 + t : kind == 1 ? x0 + k : x0 + t;
        const int64_t y = kind == 0 ? y0 + k : kind == 1 ? y0 + t : y0 + t / 2 + k;
        if (x < columns && y < rows) m.set(uint32_t(x), uint32_t(y), 1);
      }
  }
  return m;
}

struct Page {
  std::string name;
  std::string netpbm;  // command writing a PBM to stdout, or empty for one drawn here
  uint32_t rows = 0, columns = 0;
  BitmapModel (*draw)(uint32_t rows, uint32_t columns) = lineArt;
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

std::vector<Page> pages() {
  return {
      {"white", "pbmmake -white 37 23", 0, 0},
      {"black", "pbmmake -black 1 40", 0, 0},
      {"one column", "pgmnoise -randomseed 1 1 64 | pamditherbw -threshold | pamtopnm", 0, 0},
      {"checkerboard", "pbmmake -gray 33 17", 0, 0},
      {"noise", "pgmnoise -randomseed 2 301 97 | pamditherbw -threshold | pamtopnm", 0, 0},
      {"dithered", "pgmnoise -randomseed 3 255 64 | pamditherbw | pamtopnm", 0, 0},
      {"text", "pbmtext 'G4: the quick brown fox 0123456789' | pamtopnm", 0, 0},
      {"wide noise", "pgmnoise -randomseed 4 13244 6 | pamditherbw -threshold | pamtopnm", 0, 0},
      {"wide white", "pbmmake -white 20000 3", 0, 0},
      {"line art", "", 211, 523},
      {"wide line art", "", 60, 13244},
      {"dense page", "", 400, 2600, densePage},
      {"sparse drawing", "", 900, 1300, sparseDrawing},
  };
}

class G4Peer : public ::testing::TestWithParam<Page> {
 protected:
  ScratchHeap heap;
  PeerDir dir;

  BitmapModel source() {
    const Page& p = GetParam();
    std::string pbm = dir.file("page.pbm");
    if (p.netpbm.empty())
      writePbm(pbm, p.draw(p.rows, p.columns));
    else
      EXPECT_TRUE(run(p.netpbm + " > '" + pbm + "'")) << p.netpbm;
    return readPbm(pbm);
  }
};

}  // namespace

// The first rows of b are a (fax2tiff may add rows after the last one).
bool startsWith(const BitmapModel& b, const BitmapModel& a) {
  if (b.columns != a.columns || b.rows < a.rows) return false;
  return std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin());
}

TEST_P(G4Peer, AgreesWithLibtiff) {
  ASSERT_TRUE(dir.ok());
  BitmapModel m = source();
  ASSERT_GT(m.rows, 0u);
  std::string pbm = dir.file("page.pbm"), raw = dir.file("raw.tif"), back = dir.file("back.pbm");
  ASSERT_TRUE(run("pamtotiff -none -miniswhite '" + pbm + "' > '" + raw + "'"));
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "least significant bit first" : "most significant bit first");
    // libtiff writes, we read.
    std::string g4 = dir.file("g4.tif");
    ASSERT_TRUE(run("tiffcp -c g4 -r 1000000 -f " + std::string(reverse ? "lsb2msb" : "msb2lsb") +
                    " '" + raw + "' '" + g4 + "' && tifftopnm '" + g4 + "' > '" + back + "'"));
    BitmapModel theirs = readPbm(back);
    ASSERT_TRUE(theirs == m) << "tifftopnm disagrees with the source";
    TiffStrip t = readTiffStrip(g4);
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.compression, 4u);
    ASSERT_EQ(t.photometric, 0u);
    ASSERT_EQ(t.fillOrder, reverse ? 2u : 1u);
    ReadResult r = readG4(g4File(m.rows, m.columns, t.data, reverse));
    EXPECT_EQ(r.error, RIO_EOP);
    EXPECT_EQ(r.rowsRead, m.rows);
    EXPECT_TRUE(r.page == theirs);

    // We write: libtiff's very codes (it pads EOFB to a byte, we to a word).
    WriteOptions o;
    o.reverse = reverse;
    Bytes data = dataOf(writeG4(m, o));
    ASSERT_GE(data.size(), t.data.size());
    EXPECT_TRUE(std::equal(t.data.begin(), t.data.end(), data.begin()));
    EXPECT_TRUE(std::all_of(data.begin() + long(t.data.size()), data.end(),
                            [](uint8_t b) { return b == 0; }));

    // We write, libtiff reads: in a one-strip TIFF and as raw G4 for fax2tiff.
    std::string ours = dir.file("ours.tif"), rawG4 = dir.file("ours.g4"), fax = dir.file("fax.tif");
    writeTiffStrip(ours, m.columns, m.rows, data, reverse ? 2 : 1);
    ASSERT_TRUE(run("tifftopnm '" + ours + "' > '" + back + "'"));
    EXPECT_TRUE(readPbm(back) == m) << "one-strip TIFF";
    spit(rawG4, data);
    ASSERT_TRUE(run("fax2tiff -4 " + std::string(reverse ? "-L" : "-M") + " -X " +
                    std::to_string(m.columns) + " -o '" + fax + "' '" + rawG4 + "' && tifftopnm '" +
                    fax + "' > '" + back + "'"));
    EXPECT_TRUE(startsWith(readPbm(back), m)) << "fax2tiff";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, G4Peer, ::testing::ValuesIn(pages()),
                         [](const ::testing::TestParamInfo<Page>& page) {
                           std::string n;
                           for (char c : page.param.name) n += isalnum(c) ? c : '_';
                           return n;
                         });
