// The imgconvert command line: the choice between the driver's syntax and the
// batch front end, the batch options as dialog actions, the overwrite answers
// (on a terminal and by option), the progress lines and the exit statuses.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "translator/imgconvertcli.h"
#include "translator/tests/translator_support.h"

namespace {

using namespace translatortest;

class Cli : public ::testing::Test {
 protected:
  Cli() { writeFile(dir_ / "a.g4", riotest::writePage(5, page_)); }

  // Runs the command with the arguments after its name; its output text.
  int run(std::vector<std::string> args, FILE* in = nullptr) {
    args.insert(args.begin(), "imgconvert");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* out = tmpfile();
    FILE* input = in ? in : tmpfile();
    int status = ImgconvertMain(int(argv.size()), argv.data(), input, out);
    output_ = std::string(reinterpret_cast<const char*>(riotest::fileBytes(out).data()),
                          riotest::fileBytes(out).size());
    fclose(out);
    if (!in) fclose(input);
    return status;
  }
  bool contains(const std::string& text) const { return output_.find(text) != std::string::npos; }

  testsupport::ScratchHeap heap_;
  ConfigHome home_;
  TempDir dir_;
  const Page page_ = samplePage(80, 40, 300);
  std::string output_;
};

TEST_F(Cli, NoArgumentsShowTheUsage) {
  EXPECT_EQ(run({}), 2);
  EXPECT_TRUE(contains("usage: imgconvert IN OUT"));
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_TRUE(contains("--overwrite"));
  EXPECT_EQ(run({"--formats"}), 0);
  EXPECT_TRUE(contains("   15  rtl      rtl  HP RTL (printer)"));
}

TEST_F(Cli, WithoutLongOptionsItIsTheDriver) {
  Messages m;
  EXPECT_EQ(run({dir_ / "a.g4", dir_ / "B.RNL", "-dpi", "150"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "b.rnl"), 3).page.columnDpi, 150);
  EXPECT_EQ(run({dir_ / "a.g4", dir_ / "b.xyz"}), 1);
  EXPECT_EQ(m.texts(), std::vector<std::string>{"Invalid output format type"});
  // The driver's form never touches the settings.
  EXPECT_FALSE(exists(RegistryFilePath()));
}

TEST_F(Cli, BatchTranslatesIntoTheFolderAndRemembersTheSettings) {
  std::filesystem::create_directory(dir_ / "out");
  EXPECT_EQ(run({"--format", "rnl", "--out-dir", dir_ / "out", "--dpi", "100", dir_ / "a.g4"}), 0);
  EXPECT_TRUE(contains("[1/1] Translating " + dir_ / "a.g4" + " To " + dir_ / "out/a.rnl"));
  riotest::ReadResult r = riotest::readPage(readFile(dir_ / "out/a.rnl"), 3);
  EXPECT_EQ(r.page.columnDpi, 100);
  EXPECT_EQ(r.page.runs, page_.runs);

  // The next run uses the remembered format, folder and resolution.
  writeFile(dir_ / "c.g4", riotest::writePage(5, page_));
  EXPECT_EQ(run({"--overwrite=no", "--", dir_ / "c.g4"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "out/c.rnl"), 3).page.columnDpi, 100);
  RegistryProfile profile("VYR", "Imgconvert");
  EXPECT_EQ(profile.GetProfileString("Default", "OutputDir", ""), dir_ / "out/");
  EXPECT_EQ(profile.GetProfileInt("Default", "OutputFormat", -1), 1);
  EXPECT_EQ(profile.GetProfileInt("Default", "UseOrigDPI", -1), 0);

  // Back to the inputs' folder and their own resolution, resampled.
  EXPECT_EQ(run({"--use-input-dir", "--original-dpi", "--xdpi=150", "--format", "ccitt g3-vyr header", dir_ / "c.g4"}), 0);
  r = riotest::readPage(readFile(dir_ / "c.g3"), 4);
  EXPECT_EQ(r.page.columns, 40);
  EXPECT_EQ(r.page.columnDpi, 150);
  // The Y-resolution edit goes along as it stands (200 since the first start).
  EXPECT_EQ(r.page.rowDpi, 200);
  EXPECT_EQ(r.page.rows, 27);
}

TEST_F(Cli, ARelativeOutputFolderIsRememberedAbsolute) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  std::filesystem::create_directory("rel");
  EXPECT_EQ(run({"--format=rnl", "--out-dir", "rel", "a.g4"}), 0);
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(exists(dir_ / "rel/a.rnl"));
  EXPECT_EQ(RegistryProfile("VYR", "Imgconvert").GetProfileString("Default", "OutputDir", ""),
            dir_ / "rel/");
}

TEST_F(Cli, ExistingOutputsByOptionAndWithoutATerminal) {
  writeFile(dir_ / "a.rnl", {'o', 'l', 'd'});
  EXPECT_EQ(run({"--format=rnl", "--use-input-dir", dir_ / "a.g4"}), 0);
  EXPECT_TRUE(contains("Output file exists: " + dir_ / "a.rnl"));
  EXPECT_TRUE(contains("not overwritten (answer with --overwrite=yes or no)"));
  EXPECT_EQ(readFile(dir_ / "a.rnl"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(run({"--overwrite", "no", "--format=rnl", dir_ / "a.g4"}), 0);
  EXPECT_EQ(readFile(dir_ / "a.rnl"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(run({"--overwrite", "yes", "--format=rnl", dir_ / "a.g4"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "a.rnl"), 3).page.runs, page_.runs);
}

TEST_F(Cli, TheQuestionIsAskedOnATerminal) {
  writeFile(dir_ / "a.rnl", {'o', 'l', 'd'});
  writeFile(dir_ / "b.g4", riotest::writePage(5, page_));
  writeFile(dir_ / "b.rnl", {'o', 'l', 'd'});
  writeFile(dir_ / "c.g4", riotest::writePage(5, page_));
  writeFile(dir_ / "c.rnl", {'o', 'l', 'd'});
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string answers = "n\na\n";
  ASSERT_EQ(write(master, answers.data(), answers.size()), ssize_t(answers.size()));
  FILE* terminal = fdopen(slave, "r");
  EXPECT_EQ(run({"--format=rnl", dir_ / "a.g4", dir_ / "b.g4", dir_ / "c.g4"}, terminal), 0);
  fclose(terminal);
  close(master);
  EXPECT_TRUE(contains("Output File Exists, Ok to Overwrite? [y]es, [N]o, yes to [a]ll: "));
  EXPECT_EQ(readFile(dir_ / "a.rnl"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "b.rnl"), 3).page.runs, page_.runs);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "c.rnl"), 3).page.runs, page_.runs);
}

TEST_F(Cli, FailuresGiveStatusOneAndTheirMessages) {
  writeFile(dir_ / "junk.g4", Bytes(100, 0x55));
  EXPECT_EQ(run({"--format=rnl", "--overwrite=yes", dir_ / "junk.g4", dir_ / "a.g4"}), 1);
  EXPECT_TRUE(contains("Imgconvert Error: unknown raster format type\n"));
  EXPECT_TRUE(contains("Imgconvert Error: Incomplete translation\n"));
  EXPECT_TRUE(exists(dir_ / "a.rnl"));  // the run went on with the next file
  EXPECT_EQ(run({"--format=tiffg4", dir_ / "a.g4"}), 0);
  writeFile(dir_ / "P.TIF", riotest::writePage(5, page_));
  EXPECT_EQ(run({"--format=tiffg4", dir_ / "P.TIF"}), 1);
  EXPECT_TRUE(contains("Imgconvert: Output file cannot be the same as input file:" + dir_ / "P.TIF"));
}

TEST_F(Cli, UsageErrorsChangeNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "nine", dir_ / "a.g4"},
      {"--format"},
      {"--dpi", "49", dir_ / "a.g4"},
      {"--xdpi=10001", dir_ / "a.g4"},
      {"--ydpi", "3e2", dir_ / "a.g4"},
      {"--dpi", "300", "--original-dpi", dir_ / "a.g4"},
      {"--xdpi", "300", "--original-res", dir_ / "a.g4"},
      {"--out-dir", "/tmp", "--use-input-dir", dir_ / "a.g4"},
      {"--overwrite", "maybe", dir_ / "a.g4"},
      {"--print", "lpt4", dir_ / "a.g4"},
      {"--use-input-dir=yes", dir_ / "a.g4"},
      {"--bogus", dir_ / "a.g4"},
      {"--format=rnl", dir_ / "missing.g4"},
      {"--format=rnl", dir_.path()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(run(args), 2);
    EXPECT_TRUE(contains("imgconvert: ")) << output_;
  }
  EXPECT_FALSE(exists(dir_ / "a.cg4"));
  EXPECT_FALSE(exists(RegistryFilePath()));
}

TEST_F(Cli, BadFolderAndPrinterWithoutAPrinterFormat) {
  EXPECT_EQ(run({"--out-dir", dir_ / "missing", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("Imgconvert: Invalid path name"));
  EXPECT_EQ(run({"--format=rnl", "--print", "lpt1", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("--print needs a printer format"));
  EXPECT_FALSE(exists(dir_ / "a.rnl"));
}

}  // namespace
