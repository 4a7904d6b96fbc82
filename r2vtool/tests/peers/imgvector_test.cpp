// The imgvector program on the sample drawing: its JSON and SVG are read back
// by python's own json and XML parsers, and its exit statuses and messages
// follow the conventions of the netpbm and libtiff tools.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "imgvector"; }
fs::path sample() { return fs::path(__FILE__).parent_path() / "../../../data/samples/drawing.tif"; }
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

  const Outcome notRaster = run(std::string(__FILE__) + " " + (scratch() / "x.json").string());
  EXPECT_EQ(notRaster.status, 2);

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
