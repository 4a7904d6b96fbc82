// Reading a program's page and checking its output name against its input.
#include "korvane/rio/programpage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "korvane/rasterror.h"
#include "korvane/rio/outputfile.h"
#include "korvane/rio/readfailure.h"

// Reads a page in one pass and goes back to the file only when that pass fails. The import's
// result is judged by the page pointer and rastLastError together, and a failed or partial page
// makes RasterFileFailureText read the still open file again for its reason. Either way the file
// is closed here and the caller owns a returned page.
TPicture* ReadProgramPage(const char* program, const char* path, double dpi,
                          rastProgressFunc progress) {
  FILE* file = std::fopen(path, "rb");
  struct stat st;
  // On Linux fopen can open a folder for reading, so the folder is caught here; errno is set after
  // fclose, which could change it.
  if (file != nullptr && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file);
    file = nullptr;
    errno = EISDIR;
  }
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", program, path, std::strerror(errno));
    return nullptr;
  }
  rastLastError = 0;
  TPicture* page = ImportTPicture(file, RIO_FORMAT_DETECT, progress, nullptr, nullptr, nullptr);
  const bool partial = page != nullptr && rastLastError != 0;
  if (page == nullptr || partial) {
    const bool outOfMemory = rastLastError == RAST_ERR_NOMEM;
    const std::string reason = outOfMemory ? std::string() : RasterFileFailureText(file);
    if (outOfMemory)
      std::fprintf(stderr, "%s: %s: not enough memory to read the page\n", program, path);
    else if (partial)
      std::fprintf(stderr, "%s: %s: damaged, only part of the page could be read%s%s%s\n", program,
                   path, reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")");
    else if (reason.empty())
      std::fprintf(stderr, "%s: %s: not a raster file this program reads, or damaged\n", program, path);
    else
      std::fprintf(stderr, "%s: %s: cannot be read: %s\n", program, path, reason.c_str());
    FreeTPicture(page);
    std::fclose(file);
    return nullptr;
  }
  std::fclose(file);
  // The negated test also replaces a NaN resolution. With dpi 300 and a columnDPI of 0, both
  // fields become 300.
  if (dpi > 0 && !(page->columnDPI >= 1)) page->columnDPI = page->rowDPI = float(dpi);
  return page;
}

bool RefuseInputAsOutput(const char* program, const char* input, const char* output) {
  // An output that does not exist yet gives 0 and is accepted.
  if (SamePath(input, output) == 0) return false;
  std::fprintf(stderr, "%s: %s: the output is the input itself\n", program, output);
  return true;
}
