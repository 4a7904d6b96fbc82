// imgclean's shared file handling and progress bar.
#include "cleantool/app/cleanio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/rio/formatkeys.h"
#include "korvane/rio/outputfile.h"
#include "korvane/rio/programbar.h"
#include "korvane/rio/programpage.h"
#include "korvane/rio/tileio.h"

namespace {

// Carries a page from the command line to its output file for the imgclean commands: cleanParse
// fills in the file names and resolution, cleanOutputFormat settles the format, cleanReadPage
// loads the page and cleanWritePage exports it. Reading and writing report through one helper,
// which maps their progress to 0 to 20 and 90 to 100 on the bar and leaves the stretch between to
// the command. Toolkit failures are told through the global rastLastError, file failures through
// errno.
int32_t rowsProgress(int32_t total, int32_t done, int from, int to) {
  // Widened to 64 bits before multiplying, so large counts cannot overflow; when writing, 500 of
  // 2000 gives 90 + 10 * 500 / 2000 = 92. A total of 0 leaves the bar alone.
  if (total > 0) ProgramBarShow(from + int(int64_t(to - from) * done / total));
  return 1;
}
int32_t readProgress(int32_t total, int32_t done) { return rowsProgress(total, done, 0, 20); }
int32_t writeProgress(int32_t total, int32_t done) { return rowsProgress(total, done, 90, 100); }

}  // namespace

TPicture* cleanReadPage(const std::string& in, double dpi, int* failure) {
  TPicture* page = ReadProgramPage("imgclean", in.c_str(), dpi, readProgress);
  // Running short of memory is a failure of this run, not of the file.
  if (failure != nullptr)
    *failure = page == nullptr && rastLastError == RAST_ERR_NOMEM ? CLEAN_EXIT_FAILED : CLEAN_EXIT_USAGE;
  return page;
}

rioFormatId cleanOutputFormat(const std::string& in, const std::string& out) {
  const rioFormatId format = FormatCodeFromName(out.c_str());
  if (format == 0) {
    std::fprintf(stderr, "imgclean: %s: the extension names no raster format (try .tif, .cg4, .pcx)\n",
                 out.c_str());
    return 0;
  }
  return RefuseInputAsOutput("imgclean", in.c_str(), out.c_str()) ? 0 : format;
}

bool cleanWritePage(const TPicture* page, const std::string& out, rioFormatId format) {
  OutputFile file;
  if (OpenOutputFile(out.c_str(), &file) == 0) {
    std::fprintf(stderr, "imgclean: %s: %s\n", out.c_str(), std::strerror(errno));
    return false;
  }
  // Cleared so that the number in the message below comes from this export, not from an earlier
  // step.
  rastLastError = 0;
  if (ExportTPicture(file.file, page, format, nullptr, writeProgress, nullptr) == 0) {
    DiscardOutputFile(&file);
    std::fprintf(stderr, "imgclean: %s: cannot write the page in this format (error %d)\n",
                 out.c_str(), int(rastLastError));
    return false;
  }
  if (CommitOutputFile(&file) == 0) {
    std::fprintf(stderr, "imgclean: %s: %s\n", out.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

int cleanParse(int argc, char** argv, CleanFiles& files, int (*own)(int argc, char** argv, int i, void* state),
               void* state) {
  int fileCount = 0;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && a == "--dpi") {
      char* end = nullptr;
      files.dpi = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
      // With nothing after --dpi, end stays null and is tested first, before argv[i + 1] is
      // compared. The negated range also turns away NaN.
      if (end == nullptr || end == argv[i + 1] || *end != '\0' || !(files.dpi >= 1 && files.dpi <= 32767)) {
        std::fprintf(stderr, "imgclean: --dpi wants a resolution from 1 to 32767\n");
        return -1;
      }
      ++i;
    } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
      const int taken = own != nullptr ? own(argc, argv, i, state) : 0;
      if (taken < 0) return -1;
      if (taken == 0) {
        std::fprintf(stderr, "imgclean %s: unknown option '%s'\n", argv[0], a.c_str());
        return -1;
      }
      // The loop's own ++i makes the last step: an option with a value returns 2, and i moves by 1
      // here.
      i += taken - 1;
    } else {
      (fileCount == 0 ? files.in : files.out) = a;
      if (++fileCount > 2) break;
    }
  }
  if (fileCount != 2) {
    std::fprintf(stderr, "imgclean %s: wants the files IN OUT (imgclean --help)\n", argv[0]);
    return -1;
  }
  return 0;
}
