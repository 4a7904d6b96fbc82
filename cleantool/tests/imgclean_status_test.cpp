// imgclean's exit status when memory runs out: the deskew and despeckle
// commands run in the process with every allocation of a run failed in turn
// (a sample of them). A run either writes what a run without failures writes
// and exits 0, or writes nothing and exits 1 as --help promises (3 when the
// writing ran short), never 0 and never as if the input were bad.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "cleantool/app/cleanio.h"
#include "cleantool/tests/skewpage.h"
#include "korvane/rio/formatkeys.h"
#include "platform/heap.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch() {
  fs::path dir = fs::path(KORVANE_TEST_TMP) / "imgclean_status";
  fs::create_directories(dir);
  return dir;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int runCommand(int (*command)(int, char**), const char* name, const fs::path& in, const fs::path& out) {
  std::string a0 = name, a1 = in.string(), a2 = out.string();
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  return command(3, argv);
}

struct Command {
  const char* name;
  int (*run)(int, char**);
};

TEST(ImgcleanStatus, MemoryFailuresExitOneAndWriteNothing) {
  constexpr uint32_t rows = 700, columns = 600;
  const auto m = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, 5, 60),
                                      -2 * std::numbers::pi / 180);
  const fs::path in = scratch() / "page.tif";
  {
    const CleanScratch heap;
    TPicture* page = testsupport::pictureFromModel(m);
    page->columnDPI = page->rowDPI = 200;
    ASSERT_TRUE(cleanWritePage(page, in.string(), FormatCodeFromName("page.tif")));
    FreeTPicture(page);
  }
  for (const Command& c : {Command{"deskew", DeskewCommand}, Command{"despeckle", DespeckleCommand}}) {
    SCOPED_TRACE(c.name);
    const fs::path out = scratch() / (std::string(c.name) + ".tif");
    fs::remove(out);
    heapFailAt(0);
    ASSERT_EQ(runCommand(c.run, c.name, in, out), CLEAN_EXIT_DONE);
    const long steps = heapAllocationCount();
    const std::string expected = bytesOf(out);
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(expected, bytesOf(in));
    int memoryFailures = 0;
    for (long n = 1; n <= steps; n += std::max(1L, steps / 50)) {
      SCOPED_TRACE(n);
      fs::remove(out);
      heapFailAt(n);
      const int status = runCommand(c.run, c.name, in, out);
      const bool seen = heapFailureSeen();
      heapFailAt(0);
      if (status == CLEAN_EXIT_DONE) {
        EXPECT_EQ(bytesOf(out), expected);
        continue;
      }
      EXPECT_TRUE(seen);
      EXPECT_FALSE(fs::exists(out));
      // Short of memory to read, clean or write: never "bad input".
      EXPECT_TRUE(status == CLEAN_EXIT_FAILED || status == CLEAN_EXIT_NOT_WRITTEN) << status;
      memoryFailures += status == CLEAN_EXIT_FAILED ? 1 : 0;
    }
    EXPECT_GT(memoryFailures, 10);
  }
}

}  // namespace
