// The imgvector program: a raster file through the CAD (default) or MAP front
// end, the delivered entities written as JSON and, on request, as SVG.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/rio/tileio.h"
#include "korvane/tpicture.h"
#include "r2vtool/app/vecout.h"
#include "r2vtool/r2vtool.h"

namespace {

constexpr const char* kUsage =
    "usage: imgvector [--map] [--dpi N] IN OUT.json [--svg OUT.svg]\n"
    "  Vectorizes a bi-level raster file of any format the file layer reads.\n"
    "  --map      contour mode: lines and polylines (default: drawing mode)\n"
    "  --dpi N    resolution of IN when its file names none (default 200)\n"
    "  --svg F    also draw the entities into the SVG file F\n"
    "exit status: 0 done (also when the page is blank), 1 conversion failed,\n"
    "             2 bad arguments or unreadable input, 3 output not written\n";

struct Options {
  bool map = false;
  double dpi = 0;
  std::string in, json, svg;
};

// Returns 0 with the options, 1 for --help, 2 after a message.
int parse(int argc, char** argv, Options& o) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return 1;
    if (a == "--map") {
      o.map = true;
    } else if ((a == "--dpi" || a == "--svg") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--svg") {
        o.svg = v;
        continue;
      }
      char* end = nullptr;
      o.dpi = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end != '\0' || !(o.dpi > 0 && o.dpi <= 32767)) {
        std::fprintf(stderr, "imgvector: --dpi wants a resolution from 1 to 32767, not '%s'\n",
                     v.c_str());
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "imgvector: unknown option '%s'\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  o.in = files[0];
  o.json = files[1];
  return 0;
}

// The scratch heap the toolkit reads rows into, made as an edit call makes it.
struct ScratchHeap {
  ScratchHeap() { rastHeap = AllocNamedHeap(0, "imgvector"); }
  ~ScratchHeap() {
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
  ScratchHeap(const ScratchHeap&) = delete;
  ScratchHeap& operator=(const ScratchHeap&) = delete;
};

using Clock = std::chrono::steady_clock;
Clock::time_point started;
bool barDrawn = false;

// A bar once the page has taken a second, redrawn in place on a terminal.
void progress(int percent) {
  if (!isatty(fileno(stderr)) || Clock::now() - started < std::chrono::seconds(1)) return;
  const int filled = percent * 40 / 100;
  std::fprintf(stderr, "\rimgvector [%.*s%*s] %3d%%", filled,
               "########################################", 40 - filled, "", percent);
  barDrawn = true;
}

bool writeText(const std::string& path, const std::string& text) {
  // A new file beside the old, renamed over it, so a failure keeps the old.
  const std::string temp = path + ".tmpXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  else close(fd);
  if (ok) ok = std::rename(name.data(), path.c_str()) == 0;
  if (!ok) std::remove(name.data());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int parsed = parse(argc, argv, o); parsed != 0) {
    if (parsed == 1) std::fputs(kUsage, stdout);
    return parsed == 1 ? 0 : 2;
  }
  const ScratchHeap scratch;
  FILE* file = std::fopen(o.in.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "imgvector: %s: %s\n", o.in.c_str(), std::strerror(errno));
    return 2;
  }
  rastLastError = 0;
  TPicture* picture = ImportTPicture(file, RIO_FORMAT_DETECT, nullptr, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (picture == nullptr) {
    std::fprintf(stderr, "imgvector: %s: not a raster file this program reads, or damaged\n",
                 o.in.c_str());
    return 2;
  }
  // A page that stopped decoding part way is not vectorized as if whole.
  if (rastLastError != 0) {
    std::fprintf(stderr, "imgvector: %s: damaged, only part of the page could be read\n",
                 o.in.c_str());
    FreeTPicture(picture);
    return 2;
  }
  if (o.dpi > 0 && !(picture->rowDPI > 0)) picture->rowDPI = picture->columnDPI = float(o.dpi);

  std::vector<VecEntity> entities;
  vecBegin(&entities);
  started = Clock::now();
  r2vSetProgressFunc(progress);
  if (VYR_initOGMMPool() == 0) {
    std::fprintf(stderr, "imgvector: %s: not enough memory\n", o.in.c_str());
    FreeTPicture(picture);
    return 1;
  }
  int status;
  if (o.map) {
    const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    status = r2vMapImage(picture, 64, widths, 2, 0, 0, 0, 0, 'P', vecContourCallBack);
  } else {
    status = r2vCadImage(picture, 0, 0, 0, 0, 0, 0, vecConvertCallBack, nullptr, 0, 0, 0, 0);
  }
  ogmmDestroy();
  if (barDrawn) std::fputc('\n', stderr);
  const double columns = picture->columns, rows = picture->rows;
  FreeTPicture(picture);

  if (status != 0 && status != 20)
    std::fprintf(stderr, "imgvector: %s: conversion failed (status %d%s)\n", o.in.c_str(),
                 status, status == 27 ? ", out of memory" : "");
  if (!writeText(o.json, vecJson(entities, status))) {
    std::fprintf(stderr, "imgvector: %s: cannot write\n", o.json.c_str());
    return 3;
  }
  if (!o.svg.empty() && !writeText(o.svg, vecSvg(entities, columns, rows))) {
    std::fprintf(stderr, "imgvector: %s: cannot write\n", o.svg.c_str());
    return 3;
  }
  return status == 0 || status == 20 ? 0 : 1;
}
