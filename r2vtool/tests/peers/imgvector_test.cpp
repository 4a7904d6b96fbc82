// The imgvector program on the sample drawing: its JSON and SVG are read back
// by python's own json and XML parsers, and its exit statuses and messages
// follow the conventions of the netpbm and libtiff tools. Drawings made by
// numpy from stated geometry (G4 TIFF through ImageMagick) check the
// coordinates and the conversion settings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "imgvector"; }
fs::path sample() { return fs::path(KORVANE_SOURCE_DIR) / "data/samples/drawing.tif"; }
fs::path scratch() {
  fs::path dir = fs::path(KORVANE_TEST_TMP) / "imgvector";
  fs::create_directories(dir);
  return dir;
}

struct Outcome {
  int status;
  std::string output;  // standard output and error together
};

Outcome run(const std::string& arguments) {
  const std::string command = program().string() + " " + arguments + " 2>&1";
  Outcome r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A G4 TIFF drawn by numpy: pixel (column i, row j) covers the square from
// (i, j) to (i + 1, j + 1), so its centre is (i + 0.5, j + 0.5). Rings at
// centres that are pixel centres (the vectorizer's circles come out at whole
// pixels), a 3-pixel horizontal bar over rows 250 to 252 (centre 251.5), a
// 5-pixel vertical one over columns 300 to 304 (centre 302.5), an arrow, a
// line 0.3 degrees off the horizontal and a row of dashes.
fs::path numpyDrawing() {
  const fs::path pbm = scratch() / "truth.pbm", tif = scratch() / "truth.tif";
  const std::string draw =
      "/usr/bin/python3 -c \"import numpy as np, sys\n"
      "h, w = 420, 700\n"
      "y, x = np.mgrid[0:h, 0:w] + 0.5\n"
      "img = np.zeros((h, w), bool)\n"
      "for cx, cy, r in [(100.5, 100.5, 40), (250.5, 90.5, 30)]:\n"
      "    img |= np.abs(np.hypot(x - cx, y - cy) - r) <= 1.5\n"
      "img |= (np.abs(np.hypot(x - 500.5, y - 120.5) - 60) <= 1.5) & (y < 110)\n"
      "img[250:253, 40:240] = True\n"
      "img[150:350, 300:305] = True\n"
      "def seg(x1, y1, x2, y2):\n"
      "    dx, dy = x2 - x1, y2 - y1\n"
      "    t = np.clip(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0, 1)\n"
      "    return np.hypot(x - x1 - t * dx, y - y1 - t * dy) <= 1.5\n"
      "img |= seg(380, 200, 552, 200)\n"
      "img |= (x - 552 >= 0) & (np.abs(y - 200) <= (582 - x) / 3)\n"
      "img |= seg(380, 280, 680, 281.6)\n"
      "for k in range(10):\n"
      "    img |= seg(50 + 40 * k, 380, 75 + 40 * k, 380)\n"
      "open(sys.argv[1], 'wb').write(b'P4\\n%d %d\\n' % (w, h) + np.packbits(img, axis=1).tobytes())\" " +
      pbm.string();
  EXPECT_EQ(std::system(draw.c_str()), 0);
  EXPECT_EQ(std::system(("/usr/bin/convert " + pbm.string() + " -compress Group4 " + tif.string()).c_str()), 0);
  return tif;
}

// Runs python on the JSON with the entities as e; the script's asserts decide.
bool jsonHolds(const fs::path& json, const std::string& asserts) {
  const std::string check = "/usr/bin/python3 -c \"import json, sys, math\n"
                            "e = json.load(open(sys.argv[1]))['entities']\n" +
                            asserts + "\" " + json.string();
  return std::system(check.c_str()) == 0;
}

TEST(Imgvector, CoordinatesHaveTheirOriginAtTheTopLeftPixelsCorner) {
  const fs::path tif = numpyDrawing(), json = scratch() / "truth.json";
  ASSERT_EQ(run(tif.string() + " " + json.string()).status, 0);
  EXPECT_TRUE(jsonHolds(json,
      "near = lambda a, b: abs(a - b) <= 0.1\n"
      "c = [(d['cx'], d['cy'], d['r']) for d in e if d['kind'] == 'circle']\n"
      "assert sorted(c) == [(100.5, 100.5, 40), (250.5, 90.5, 30)], c\n"
      "a = [d for d in e if d['kind'] == 'arc']\n"
      "assert len(a) == 1 and (a[0]['cx'], a[0]['cy'], a[0]['r']) == (500.5, 120.5, 60), a\n"
      "l = [d for d in e if d['kind'] == 'line']\n"
      "assert any(near(d['y1'], 251.5) and near(d['y2'], 251.5) and d['width'] > 1 for d in l), l\n"
      "assert any(near(d['x1'], 302.5) and near(d['x2'], 302.5) for d in l), l\n"
      "assert all(abs(min(d['x1'], d['x2']) - 40) <= 2 and abs(max(d['x1'], d['x2']) - 240) <= 2\n"
      "           for d in l if near(d['y1'], 251.5)), l\n"))
      << contents(json);
}

// The settings of the conversion command with their defaults: snapping to
// the axes on, joining on, arrowheads, dashes and gap jumping off.
TEST(Imgvector, ConversionSettingsAndTheirDefaults) {
  const fs::path tif = numpyDrawing(), json = scratch() / "settings.json";
  const std::string slanted = "[d for d in e if d['kind'] == 'line' and 270 < d['y1'] < 290]\n";
  const std::string dashes = "[d for d in e if d['kind'] == 'line' and 375 < d['y1'] < 385]\n";
  const std::string triangles = "[d for d in e if d['kind'] == 'triangle']\n";
  struct Case {
    std::string options, asserts;
  } cases[] = {
      {"", "s = " + slanted + "assert len(s) == 1 and s[0]['y1'] == s[0]['y2'], s\n"
           "assert len(" + dashes + ") == 10\n"
           "assert not " + triangles},
      {"--snap none", "s = " + slanted + "assert len(s) == 1 and s[0]['y2'] - s[0]['y1'] > 1, s\n"},
      {"--symbols", "t = " + triangles + "assert len(t) == 1, t\n"
           "assert all(abs(p[0] - 567) <= 16 and abs(p[1] - 200.5) <= 11 for p in t[0]['points']), t\n"},
      {"--linear", "d = " + dashes + "assert len(d) == 1 and not d[0]['dashed'], d\n"},
      {"--linear --linestyles", "d = " + dashes + "assert len(d) == 1 and d[0]['dashed'], d\n"},
      {"--linear --gap 5", "assert len(" + dashes + ") == 10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove(json);
    ASSERT_EQ(run(c.options + " " + tif.string() + " " + json.string()).status, 0);
    EXPECT_TRUE(jsonHolds(json, c.asserts)) << contents(json);
  }
  const Outcome help = run("--help");
  for (const char* option : {"--snap", "--no-join", "--symbols", "--linestyles", "--linear", "--gap",
                             "--smoothing", "default 18", "default 8"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  for (const char* bad : {"--gap -1", "--gap x", "--smoothing 0", "--smoothing 10", "--snap grid",
                          "--gap"}) {
    SCOPED_TRACE(bad);
    const Outcome r = run(std::string(bad) + " " + tif.string() + " " + json.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(std::string(bad).substr(0, std::string(bad).find(' '))), std::string::npos);
  }
}

// An output that is the input, by any name, is refused before anything is
// written; new outputs get the mode the umask gives.
TEST(Imgvector, OutputsNeverReplaceTheInputAndFollowTheUmask) {
  const fs::path in = scratch() / "own.tif", link = scratch() / "own-link.tif";
  fs::copy_file(sample(), in, fs::copy_options::overwrite_existing);
  fs::remove(link);
  fs::create_symlink(in, link);
  const std::string before = contents(in);
  const std::string json = (scratch() / "own.json").string();
  for (const std::string& arguments :
       {in.string() + " " + in.string(), in.string() + " " + json + " --svg " + in.string(),
        in.string() + " " + link.string(), link.string() + " " + json + " --svg " + in.string(),
        in.string() + " " + json + " --svg " + json}) {
    SCOPED_TRACE(arguments);
    const Outcome r = run(arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("imgvector: "), std::string::npos);
    EXPECT_EQ(contents(in), before);
  }
  for (const auto& [mask, mode] : {std::pair{"022", 0644}, std::pair{"077", 0600}}) {
    const fs::path out = scratch() / ("mode" + std::string(mask) + ".json");
    const fs::path svg = scratch() / ("mode" + std::string(mask) + ".svg");
    fs::remove(out);
    fs::remove(svg);
    const std::string command = "umask " + std::string(mask) + " && " + program().string() + " " +
                                in.string() + " " + out.string() + " --svg " + svg.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const fs::path& file : {out, svg}) {
      struct stat st;
      ASSERT_EQ(stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, unsigned(mode)) << file << " under umask " << mask;
    }
  }
}

TEST(Imgvector, SampleDrawingGivesJsonAndSvgThatParse) {
  const fs::path json = scratch() / "drawing.json", svg = scratch() / "drawing.svg";
  fs::remove(json);
  fs::remove(svg);
  const Outcome r = run(sample().string() + " " + json.string() + " --svg " + svg.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string check =
      "/usr/bin/python3 -c \"import json, sys, xml.etree.ElementTree as et\n"
      "d = json.load(open(sys.argv[1]))\n"
      "assert d['status'] == 0\n"
      "kinds = {'line', 'arc', 'circle', 'triangle', 'polyline'}\n"
      "assert len(d['entities']) > 20\n"
      "assert all(e['kind'] in kinds for e in d['entities'])\n"
      "assert all(0 <= e['x1'] <= 1700 and 0 <= e['y2'] <= 1100 for e in d['entities'] if e['kind'] == 'line')\n"
      "root = et.parse(sys.argv[2]).getroot()\n"
      "assert root.tag.endswith('svg')\n"
      "assert len(list(root.iter())) > len(d['entities'])\n\" " +
      json.string() + " " + svg.string();
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(Imgvector, StatusesAndMessages) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: imgvector"), std::string::npos);

  const Outcome missing = run((scratch() / "absent.tif").string() + " " + (scratch() / "x.json").string());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("absent.tif"), std::string::npos);

  const Outcome notRaster = run(std::string(KORVANE_SOURCE_DIR) + "/README.md " + (scratch() / "x.json").string());
  EXPECT_EQ(notRaster.status, 2);

  // Why a TIFF cannot be read is said as imgconvert says it.
  const fs::path lzw = scratch() / "lzw.tif", gray = scratch() / "gray.tif";
  ASSERT_EQ(std::system(("/usr/bin/convert " + sample().string() + " -compress LZW " + lzw.string()).c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/convert " + sample().string() + " -depth 8 -type grayscale -compress none " +
                         gray.string()).c_str()), 0);
  const Outcome lzwRead = run(lzw.string() + " " + (scratch() / "x.json").string());
  EXPECT_EQ(lzwRead.status, 2);
  EXPECT_NE(lzwRead.output.find("lzw.tif: cannot be read: read or write function not implemented: "
                                "TIFF compression LZW is not read"), std::string::npos) << lzwRead.output;
  const Outcome grayRead = run(gray.string() + " " + (scratch() / "x.json").string());
  EXPECT_EQ(grayRead.status, 2);
  EXPECT_NE(grayRead.output.find("8 bits per sample"), std::string::npos) << grayRead.output;

  const Outcome badDpi = run("--dpi 0 " + sample().string() + " " + (scratch() / "x.json").string());
  EXPECT_EQ(badDpi.status, 2);
  EXPECT_NE(badDpi.output.find("--dpi"), std::string::npos);

  // A page cut short is refused, not vectorized as far as it goes.
  const fs::path pcx = scratch() / "drawing.pcx", cut = scratch() / "cut.pcx";
  const fs::path imgconvert = program().parent_path().parent_path() / "translator" / "imgconvert";
  fs::remove(pcx);
  ASSERT_EQ(std::system((imgconvert.string() + " " + sample().string() + " " + pcx.string() +
                         " >/dev/null 2>&1").c_str()),
            0);
  fs::copy_file(pcx, cut, fs::copy_options::overwrite_existing);
  fs::resize_file(cut, fs::file_size(pcx) / 2);
  const Outcome damaged = run(cut.string() + " " + (scratch() / "cut.json").string());
  EXPECT_EQ(damaged.status, 2);
  EXPECT_NE(damaged.output.find("damaged"), std::string::npos);
  EXPECT_FALSE(fs::exists(scratch() / "cut.json"));
  // The whole page in that format reads and converts.
  EXPECT_EQ(run(pcx.string() + " " + (scratch() / "pcx.json").string()).status, 0);

  const Outcome noOutput = run(sample().string());
  EXPECT_EQ(noOutput.status, 2);

  const Outcome unwritable = run(sample().string() + " " + (scratch() / "no/such/folder/x.json").string());
  EXPECT_EQ(unwritable.status, 3);
}

}  // namespace
