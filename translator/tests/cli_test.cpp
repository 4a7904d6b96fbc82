// The imgconvert command line: the choice between the driver's syntax and the
// batch front end, the batch options as dialog actions, the remembered
// settings, the overwrite answers (on a terminal and by option), the progress
// lines and the exit statuses.
#include <fcntl.h>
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

  static std::string text(FILE* f) {
    const Bytes bytes = riotest::fileBytes(f);
    return std::string(bytes.begin(), bytes.end());
  }

  // Runs the command with the arguments after its name: its error stream's
  // text in output_ (unless err is given), its standard output in stdout_.
  int run(std::vector<std::string> args, FILE* in = nullptr, FILE* err = nullptr) {
    args.insert(args.begin(), "imgconvert");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* out = tmpfile();
    FILE* errors = err ? err : tmpfile();
    FILE* input = in ? in : tmpfile();
    int status = ImgconvertMain(int(argv.size()), argv.data(), input, out, errors);
    output_ = err ? "" : text(errors);
    stdout_ = text(out);
    fclose(out);
    if (!err) fclose(errors);
    if (!in) fclose(input);
    return status;
  }
  bool contains(const std::string& text) const { return output_.find(text) != std::string::npos; }
  bool printed(const std::string& text) const { return stdout_.find(text) != std::string::npos; }

  testsupport::ScratchHeap heap_;
  ConfigHome home_;
  TempDir dir_;
  const Page page_ = samplePage(80, 40, 300);
  std::string output_;
  std::string stdout_;
};

TEST_F(Cli, NoArgumentsShowTheUsage) {
  EXPECT_EQ(run({}), 2);
  EXPECT_TRUE(contains("usage: imgconvert IN OUT"));
  EXPECT_TRUE(stdout_.empty());
}

TEST_F(Cli, HelpAndFormatsGoToStandardOutput) {
  for (const char* help : {"--help", "-h", "-help"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(run({help}), 0);
    EXPECT_TRUE(output_.empty());
    EXPECT_TRUE(printed("usage: imgconvert IN OUT"));
    EXPECT_TRUE(printed("--overwrite"));
    EXPECT_TRUE(printed("Exit status: 0 done, 1 a translation failed, 2 a usage error, 3 nothing\n"
                        "translated (every output existed and was kept)."));
    EXPECT_TRUE(printed("Only the first page of a multi-page file is translated"));
  }
  // Asked for beside the first form's arguments it is still only the help.
  EXPECT_EQ(run({dir_ / "a.g4", dir_ / "a.rnl", "-h"}), 0);
  EXPECT_TRUE(printed("usage: imgconvert IN OUT"));
  EXPECT_FALSE(exists(dir_ / "a.rnl"));
  EXPECT_EQ(run({"--formats"}), 0);
  EXPECT_TRUE(output_.empty());
  EXPECT_TRUE(printed("   15  rtl      rtl  HP RTL (printer)"));
  EXPECT_TRUE(printed("   25  tg4      cit  Intergraph CIT Format (printer)\n"));
}

TEST_F(Cli, WithoutLongOptionsItIsTheDriver) {
  Messages m;
  EXPECT_EQ(run({dir_ / "a.g4", dir_ / "B.RNL", "-dpi", "150"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "B.RNL"), 3).page.columnDpi, 150);
  EXPECT_EQ(run({dir_ / "a.g4", dir_ / "b.xyz"}), 1);
  EXPECT_EQ(m.texts(), std::vector<std::string>{"Invalid output format type for " + dir_ / "b.xyz"});
  // The driver's form never touches the settings.
  EXPECT_FALSE(exists(RegistryFilePath()));
}

TEST_F(Cli, BatchTranslatesIntoTheFolderAndRemembersTheSettings) {
  std::filesystem::create_directory(dir_ / "out");
  EXPECT_EQ(run({"--format", "rnl", "--out-dir", dir_ / "out", "--dpi", "100", dir_ / "a.g4"}), 0);
  EXPECT_TRUE(contains("[1/1] Translating " + dir_ / "a.g4" + " To " + dir_ / "out/a.rnl"));
  // Nothing was remembered before this run.
  EXPECT_FALSE(contains("remembered"));
  riotest::ReadResult r = riotest::readPage(readFile(dir_ / "out/a.rnl"), 3);
  EXPECT_EQ(r.page.columnDpi, 100);
  EXPECT_EQ(r.page.runs, page_.runs);

  // The next run uses the remembered format, folder and resolution, and says so.
  writeFile(dir_ / "c.g4", riotest::writePage(5, page_));
  EXPECT_EQ(run({"--overwrite=no", "--", dir_ / "c.g4"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "out/c.rnl"), 3).page.columnDpi, 100);
  EXPECT_TRUE(contains("imgconvert: remembered settings: format rnl (VYR Uncompressed RNL), "
                       "outputs into " + dir_ / "out/" + ", inputs taken as 100 dpi, no resampling "
                       "(see --show-settings)\n"));
  RegistryProfile profile("VYR", "Imgconvert");
  EXPECT_EQ(profile.GetProfileString("Default", "OutputDir", ""), dir_ / "out/");
  EXPECT_EQ(profile.GetProfileInt("Default", "OutputFormat", -1), 1);
  EXPECT_EQ(profile.GetProfileInt("Default", "UseOrigDPI", -1), 0);

  // Back to the inputs' folder and their own resolution, resampled.
  EXPECT_EQ(run({"--use-input-dir", "--original-dpi", "--xdpi=150", "--format", "ccitt g3-vyr header", dir_ / "c.g4"}), 0);
  // Only the remembered Y resolution goes along.
  EXPECT_TRUE(contains("imgconvert: remembered settings: Y resolution 200 dpi (see --show-settings)\n"));
  r = riotest::readPage(readFile(dir_ / "c.g3"), 4);
  EXPECT_EQ(r.page.columns, 40);
  EXPECT_EQ(r.page.columnDpi, 150);
  // The Y-resolution edit goes along as it stands (200 since the first start).
  EXPECT_EQ(r.page.rowDpi, 200);
  EXPECT_EQ(r.page.rows, 27);
  // Everything given: nothing remembered is used.
  EXPECT_EQ(run({"--use-input-dir", "--original-dpi", "--original-res", "--format=rnl",
                 "--overwrite=yes", dir_ / "c.g4"}), 0);
  EXPECT_FALSE(contains("remembered"));
}

TEST_F(Cli, SettingsAreStoredOnlyWhenAskedShownAndForgotten) {
  // Options without files would silently change every later run.
  EXPECT_EQ(run({"--dpi", "300"}), 2);
  EXPECT_TRUE(contains("imgconvert: no files given; to remember the settings given without "
                       "translating, add --save-settings\n"));
  EXPECT_FALSE(exists(RegistryFilePath()));

  EXPECT_EQ(run({"--show-settings"}), 0);
  EXPECT_TRUE(printed("No settings remembered; a batch run starts from these:\n"));
  EXPECT_TRUE(printed("  dpi         the input's own\n"));
  EXPECT_FALSE(exists(RegistryFilePath()));

  EXPECT_EQ(run({"--dpi", "300", "--format", "pcx", "--save-settings"}), 0);
  EXPECT_FALSE(exists(dir_ / "a.cg4"));
  EXPECT_FALSE(exists(dir_ / "a.pcx"));
  EXPECT_EQ(run({"--show-settings"}), 0);
  EXPECT_TRUE(printed("Remembered settings (" + RegistryFilePath() + "):\n"));
  EXPECT_TRUE(printed("  format      5 pcx (PC Paint Format)\n"));
  EXPECT_TRUE(printed("  output      beside each input\n"));
  EXPECT_TRUE(printed("  dpi         taken as 300\n"));
  EXPECT_TRUE(printed("  resampling  none\n"));

  // A damaged remembered format is shown as the row the dialog would take.
  RegistryProfile("VYR", "Imgconvert").WriteProfileInt("Default", "OutputFormat", 999);
  EXPECT_EQ(run({"--show-settings"}), 0);
  EXPECT_TRUE(printed("  format      0 calsg4 (CALS G4 (MIL-STD-1840A))\n"));

  EXPECT_EQ(run({"--reset-settings"}), 0);
  EXPECT_TRUE(contains("imgconvert: remembered settings forgotten\n"));
  EXPECT_EQ(run({"--show-settings"}), 0);
  EXPECT_TRUE(printed("No settings remembered"));
  // The next run starts from the defaults again and has nothing to say about them.
  EXPECT_EQ(run({"--use-input-dir", dir_ / "a.g4"}), 0);
  EXPECT_TRUE(exists(dir_ / "a.cg4"));
  EXPECT_FALSE(contains("remembered"));

  EXPECT_EQ(run({"--show-settings", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("--show-settings and --reset-settings take no other arguments"));
}

TEST_F(Cli, ARememberedOutputFolderMustStillExist) {
  std::filesystem::create_directory(dir_ / "gone");
  EXPECT_EQ(run({"--out-dir", dir_ / "gone", "--format=rnl", "--save-settings"}), 0);
  std::filesystem::remove(dir_ / "gone");
  EXPECT_EQ(run({"--", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("imgconvert: the remembered output folder " + dir_ / "gone/" +
                       " no longer exists; give --out-dir DIR or --use-input-dir\n"));
  EXPECT_FALSE(exists(dir_ / "gone"));
  EXPECT_FALSE(exists(dir_ / "a.rnl"));
  // Either answer lets the run go on.
  EXPECT_EQ(run({"--use-input-dir", dir_ / "a.g4"}), 0);
  EXPECT_TRUE(exists(dir_ / "a.rnl"));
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
  // Every output kept: nothing was translated, and the run says so.
  EXPECT_EQ(run({"--format=rnl", "--use-input-dir", dir_ / "a.g4"}), 3);
  EXPECT_TRUE(contains("Output file exists: " + dir_ / "a.rnl"));
  EXPECT_TRUE(contains("not overwritten (answer with --overwrite=yes or no)"));
  EXPECT_TRUE(contains("[1/1] " + dir_ / "a.g4" + " To " + dir_ / "a.rnl" + ": skipped (exists)\n"));
  EXPECT_FALSE(contains("Translating"));
  EXPECT_EQ(readFile(dir_ / "a.rnl"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(run({"--overwrite", "no", "--format=rnl", dir_ / "a.g4"}), 3);
  EXPECT_EQ(output_, "imgconvert: remembered settings: outputs beside their inputs, the inputs' own dpi, "
                     "no resampling (see --show-settings)\n[1/1] " + dir_ / "a.g4" + " To " +
                     dir_ / "a.rnl" + ": skipped (exists)\n");
  EXPECT_EQ(readFile(dir_ / "a.rnl"), (Bytes{'o', 'l', 'd'}));
  // One translated and one kept is a run that did its work.
  writeFile(dir_ / "b.g4", riotest::writePage(5, page_));
  EXPECT_EQ(run({"--overwrite", "no", "--format=rnl", dir_ / "a.g4", dir_ / "b.g4"}), 0);
  EXPECT_TRUE(contains("[2/2] Translating " + dir_ / "b.g4"));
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
  EXPECT_TRUE(contains("Imgconvert Error: Cannot read " + dir_ / "junk.g4" + ": unknown raster format type\n"));
  EXPECT_TRUE(contains("Imgconvert Error: Incomplete translation of " + dir_ / "junk.g4" + "\n"));
  EXPECT_TRUE(exists(dir_ / "a.rnl"));  // the run went on with the next file
  EXPECT_EQ(run({"--format=tiffg4", dir_ / "a.g4"}), 0);
  writeFile(dir_ / "p.tif", riotest::writePage(5, page_));
  EXPECT_EQ(run({"--format=tiffg4", dir_ / "p.tif"}), 1);
  EXPECT_TRUE(contains("Imgconvert: Output file cannot be the same as input file:" + dir_ / "p.tif"));
  // A name in capitals is another file: P.TIF becomes P.tif beside it.
  writeFile(dir_ / "P.TIF", riotest::writePage(5, page_));
  const Bytes before = readFile(dir_ / "P.TIF");
  EXPECT_EQ(run({"--format=tiffg4", dir_ / "P.TIF"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "P.tif"), 0).page.runs, page_.runs);
  EXPECT_EQ(readFile(dir_ / "P.TIF"), before);
}

TEST_F(Cli, OnATerminalEachErrorNamesItsFileAndTheBarComesBack) {
  writeFile(dir_ / "junk.g4", Bytes(100, 0x55));
  int master = -1, slave = -1;
  winsize wide{};
  wide.ws_row = 24;
  wide.ws_col = 400;  // room for the whole bar
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &wide), 0);
  FILE* terminal = fdopen(slave, "w");
  EXPECT_EQ(run({"--format=rnl", "--use-input-dir", "--", dir_ / "junk.g4", dir_ / "a.g4"}, nullptr,
                terminal),
            1);
  fclose(terminal);
  std::string screen;
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, size_t(n));
  close(master);
  const std::string error = "Imgconvert Error: Cannot read " + dir_ / "junk.g4";
  const size_t at = screen.find(error);
  ASSERT_NE(at, std::string::npos) << screen;
  // Below the error the bar is drawn again for the file it was at.
  const size_t next = screen.find('\n', at);
  ASSERT_NE(next, std::string::npos);
  const std::string after = screen.substr(next + 1);
  EXPECT_EQ(after.find("\r\033[K[------"), 0u) << after;
  EXPECT_NE(after.find("Translating " + dir_ / "junk.g4"), std::string::npos) << after;
}

TEST_F(Cli, UsageErrorsChangeNothing) {
  writeFile(dir_ / "old.pcx", {'o', 'l', 'd'});
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "nine", dir_ / "a.g4"},
      {"--format"},
      {"--dpi", "49", dir_ / "a.g4"},
      {"--xdpi=10001", dir_ / "a.g4"},
      {"--ydpi", "3e2", dir_ / "a.g4"},
      {"--dpi", "300", "--original-dpi", dir_ / "a.g4"},
      {"--xdpi", "300", "--original-res", dir_ / "a.g4"},
      {"--out-dir", "/tmp", "--use-input-dir", dir_ / "a.g4"},
      {"--out-dir", "", dir_ / "a.g4"},
      {"--out-dir=", dir_ / "a.g4"},
      {"--overwrite", "maybe", dir_ / "a.g4"},
      {"--print", "lpt4", dir_ / "a.g4"},
      {"--use-input-dir=yes", dir_ / "a.g4"},
      {"--bogus", dir_ / "a.g4"},
      {"--format=rnl", dir_ / "missing.g4"},
      {"--format=rnl", dir_.path()},
      {"--dpi", "300"},
      {"--format=pcx", "--show-settings"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(run(args), 2);
    EXPECT_TRUE(contains("imgconvert: ")) << output_;
  }
  EXPECT_FALSE(exists(dir_ / "a.cg4"));
  EXPECT_FALSE(exists(RegistryFilePath()));
  EXPECT_EQ(readFile(dir_ / "old.pcx"), (Bytes{'o', 'l', 'd'}));
}

TEST_F(Cli, TheFirstFormsArgumentsWithALongOptionAreRefused) {
  writeFile(dir_ / "old.pcx", {'o', 'l', 'd'});
  const std::vector<std::vector<std::string>> cases = {
      {dir_ / "a.g4", dir_ / "old.pcx", "--overwrite=yes"},  // OUT exists: not an input
      {dir_ / "a.g4", dir_ / "new.pcx", "--overwrite=yes"},  // OUT does not exist yet
      {"--format=pcx", "-dpi", "300", dir_ / "a.g4"},       // a first-form option
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    EXPECT_EQ(run(args), 2);
    EXPECT_TRUE(contains("the first form, imgconvert IN OUT [-rof KEY] [-dpi N] ..., takes no -- "
                         "options; the batch form is imgconvert [--OPTION ...] FILE..."))
        << output_;
  }
  EXPECT_EQ(readFile(dir_ / "old.pcx"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a.g4", "old.pcx"}));
  EXPECT_FALSE(exists(RegistryFilePath()));
  // After "--" both are inputs of the batch form.
  writeFile(dir_ / "b.rnl", riotest::writePage(3, page_));
  EXPECT_EQ(run({"--format=pcx", "--use-input-dir", "--", dir_ / "a.g4", dir_ / "b.rnl"}), 0);
  EXPECT_TRUE(exists(dir_ / "a.pcx"));
  EXPECT_TRUE(exists(dir_ / "b.pcx"));
}

TEST_F(Cli, TheBatchFormTakesTheFirstFormsKeysAndWritesEveryRow) {
  EXPECT_EQ(run({"--format", "cg4", "--use-input-dir", dir_ / "a.g4"}), 0);
  EXPECT_EQ(riotest::readPage(readFile(dir_ / "a.cg4"), RIO_FMT_CALS).page.runs, page_.runs);
  // The Intergraph row writes the Intergraph format under its extension.
  EXPECT_EQ(run({"--format", "cit", "--use-input-dir", dir_ / "a.g4"}), 0);
  riotest::ReadResult r = riotest::readPage(readFile(dir_ / "a.cit"), 0);
  EXPECT_EQ(r.format, RIO_FMT_INTERGRAPH);
  EXPECT_EQ(r.page.runs, page_.runs);
}

// The README's batch example with its folder not made yet: the refusal keeps
// the settings of the run before, and a fresh start stays fresh.
TEST_F(Cli, ARefusedRunRemembersNothing) {
  EXPECT_EQ(run({"--format=pcx", "--out-dir", dir_ / "missing/", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("Imgconvert: Invalid path name"));
  EXPECT_EQ(run({"--show-settings"}), 0);
  EXPECT_TRUE(printed("No settings remembered"));

  std::filesystem::create_directory(dir_ / "out");
  EXPECT_EQ(run({"--format=rnl", "--out-dir", dir_ / "out", "--dpi", "150", "--save-settings"}), 0);
  const std::vector<std::vector<std::string>> refused = {
      {"--format=pcx", "--out-dir", dir_ / "missing/", "--dpi", "300", dir_ / "a.g4"},
      {"--format=pcx", "--dpi", "300", "--print", "lpt1", dir_ / "a.g4"},
  };
  for (const auto& args : refused) {
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(run({"--show-settings"}), 0);
    EXPECT_TRUE(printed("  format      1 rnl")) << stdout_;
    EXPECT_TRUE(printed("  output      into " + dir_ / "out/\n")) << stdout_;
    EXPECT_TRUE(printed("  dpi         taken as 150\n")) << stdout_;
  }
  // Later runs go on with what was remembered.
  EXPECT_EQ(run({"--", dir_ / "a.g4"}), 0) << output_;
  EXPECT_TRUE(exists(dir_ / "out/a.rnl"));
}

TEST_F(Cli, BadFolderAndPrinterWithoutAPrinterFormat) {
  EXPECT_EQ(run({"--out-dir", dir_ / "missing", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("Imgconvert: Invalid path name"));
  EXPECT_EQ(run({"--format=rnl", "--print", "lpt1", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("--print needs a printer format"));
  EXPECT_FALSE(exists(dir_ / "a.rnl"));
}

// The first form's usage errors end with status 2, as --help says, and
// change nothing; a translation that fails ends with 1.
TEST_F(Cli, TheFirstFormsUsageErrorsGiveStatusTwo) {
  Messages m;
  const std::vector<std::vector<std::string>> cases = {
      {dir_ / "a.g4"},
      {dir_ / "a.g4", dir_ / "b.rnl", "-dpi", "10"},
      {dir_ / "a.g4", dir_ / "b.rnl", "-bogus", "1"},
      {dir_ / "a.g4", dir_ / "b.rnl", dir_ / "c.rnl"},
      {dir_ / "a.g4", dir_ / "b.rnl", "-rot"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(run(args), 2);
  }
  EXPECT_EQ(m.texts().size(), cases.size());
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"a.g4"});
  EXPECT_EQ(run({dir_ / "missing.g4", dir_ / "b.rnl"}), 1);
}

// --save-settings remembers without translating, as --help says: with files
// it is a usage error, and neither translates nor remembers.
TEST_F(Cli, SaveSettingsWithFilesIsRefused) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_TRUE(printed("--save-settings   remember the settings given without translating (no FILE)"));
  EXPECT_EQ(run({"--format=pcx", "--use-input-dir", "--save-settings", dir_ / "a.g4"}), 2);
  EXPECT_TRUE(contains("imgconvert: --save-settings remembers the settings given without "
                       "translating: give no files"));
  EXPECT_FALSE(exists(dir_ / "a.pcx"));
  EXPECT_FALSE(exists(RegistryFilePath()));
}

// An input left out because it is a file already listed (the same name, or a
// link to it) is named on the error stream; the file is translated once.
TEST_F(Cli, AnInputLeftOutAsTheSameFileIsNamed) {
  std::filesystem::create_hard_link(dir_ / "a.g4", dir_ / "hard.g4");
  std::filesystem::create_symlink(dir_ / "a.g4", dir_ / "soft.g4");
  EXPECT_EQ(run({"--format=rnl", "--use-input-dir", "--", dir_ / "a.g4", dir_ / "hard.g4",
                 dir_ / "soft.g4", dir_ / "a.g4"}),
            0);
  EXPECT_TRUE(contains("imgconvert: " + dir_ / "hard.g4" + " is the same file as " + dir_ / "a.g4" +
                       "; it is translated once\n"));
  EXPECT_TRUE(contains("imgconvert: " + dir_ / "soft.g4" + " is the same file as " + dir_ / "a.g4" +
                       "; it is translated once\n"));
  EXPECT_TRUE(contains("imgconvert: " + dir_ / "a.g4" + " is named twice; it is translated once\n"));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"a.g4", "a.rnl", "hard.g4", "soft.g4"}));
}

}  // namespace
