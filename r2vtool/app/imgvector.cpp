// The imgvector program: a raster file through the CAD (default) or MAP front
// end, the delivered entities written as JSON and, on request, as SVG.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "korvane/rastheap.h"
#include "korvane/geometry.h"
#include "korvane/rio/outputfile.h"
#include "korvane/rio/programbar.h"
#include "korvane/rio/programpage.h"
#include "korvane/tpicture.h"
#include "r2vtool/app/vecout.h"
#include "r2vtool/r2vtool.h"

namespace {

// Printed to the error stream after a bad command line, while the full text below goes to standard
// output for --help.
constexpr const char* kSynopsis = "usage: imgvector [OPTIONS] IN OUT.json [--svg OUT.svg]\n";
constexpr const char* kUsage =
    "usage: imgvector [OPTIONS] IN OUT.json [--svg OUT.svg]\n"
    "  Vectorizes a bi-level raster file of any format the file layer reads.\n"
    "  --map          contour mode: lines and polylines (default: drawing mode)\n"
    "  --dpi N        resolution of IN when its file names none (default 200)\n"
    "  --svg F        also draw the entities into the SVG file F\n"
    "drawing mode takes the settings of the conversion command, with its defaults:\n"
    "  --snap M       angle snapping: ortho (default) turns lines less than 7\n"
    "                 degrees and 10 pixels off the horizontal or the vertical\n"
    "                 onto it; none leaves every line as found\n"
    "  --no-join      deliver the pieces as found, not joined into longer lines\n"
    "                 and arcs (default: joined)\n"
    "  --symbols      recognize filled arrowheads as triangles (default: off)\n"
    "  --linear       join lines that continue one another across gaps of up\n"
    "                 to --gap (default: off)\n"
    "  --linestyles   with --linear, lines joined from dashes come out as one\n"
    "                 line marked dashed (default: off)\n"
    "  --gap PX       the gap --linear jumps, in pixels (default 18)\n"
    "contour mode:\n"
    "  --smoothing N  smoothing level 1 (least) to 9 (most), default 8\n"
    "  --no-join      as in drawing mode\n"
    "Coordinates are pixels with the origin at the top-left pixel's corner.\n"
    "exit status: 0 done (also when the page is blank), 1 conversion failed,\n"
    "             2 bad arguments or unreadable input, 3 output not written\n";

// The conversion command's settings as a user of it starts with them.
struct Options {
  bool map = false;
  // Stays 0 when --dpi is not given; parse() refuses 0 as a value, so the two cases cannot be
  // confused.
  double dpi = 0;
  std::string in, json, svg;
  bool snap = true;
  bool join = true;
  bool symbols = false;
  bool linestyles = false;
  bool linear = false;
  // Read by convertDrawing only when linear is set.
  int gap = 18;
  int smoothingLevel = 8;
};

// A whole number from low to high, or false after a message naming the option.
bool wholeNumber(const std::string& option, const std::string& text, long low, long high,
                 long* value) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old value would make a good number
  // look bad.
  errno = 0;
  *value = std::strtol(text.c_str(), &end, 10);
  // Refuses text without digits, text with a tail such as 18px, numbers too large for a long, and
  // values outside the range. The value is stored even when it is refused, so callers must use it
  // only after true.
  if (end == text.c_str() || *end != '\0' || errno != 0 || *value < low || *value > high) {
    std::fprintf(stderr, "imgvector: %s wants a whole number from %ld to %ld, not '%s'\n",
                 option.c_str(), low, high, text.c_str());
    return false;
  }
  return true;
}

// Returns 0 with the options, 1 for --help, 2 after a message.
int parse(int argc, char** argv, Options& o) {
  std::vector<std::string> files;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone dash is a file name, and so is anything after a double dash. Options and file names
    // may otherwise be mixed in any order.
    const bool option = !optionsEnd && a.size() > 1 && a[0] == '-';
    if (!option) {
      files.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      return 1;
    } else if (a == "--map") {
      o.map = true;
    } else if (a == "--no-join") {
      o.join = false;
    } else if (a == "--symbols") {
      o.symbols = true;
    } else if (a == "--linestyles") {
      o.linestyles = true;
    } else if (a == "--linear") {
      o.linear = true;
    } else if (a == "--dpi" || a == "--svg" || a == "--snap" || a == "--gap" || a == "--smoothing") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "imgvector: %s wants a value\n%s", a.c_str(), kSynopsis);
        return 2;
      }
      // Takes the next argument whatever it looks like, so --svg --map would name a file called
      // --map.
      const std::string v = argv[++i];
      long number = 0;
      if (a == "--svg") {
        o.svg = v;
      } else if (a == "--snap") {
        if (v != "ortho" && v != "none") {
          std::fprintf(stderr, "imgvector: --snap wants ortho or none, not '%s'\n", v.c_str());
          return 2;
        }
        o.snap = v == "ortho";
      } else if (a == "--gap") {
        if (!wholeNumber(a, v, 0, 10000, &number)) return 2;
        o.gap = int(number);
      } else if (a == "--smoothing") {
        if (!wholeNumber(a, v, 1, 9, &number)) return 2;
        o.smoothingLevel = int(number);
      } else {
        char* end = nullptr;
        o.dpi = std::strtod(v.c_str(), &end);
        // The range test is written as a negation so that it also refuses nan, which strtod reads
        // as a number but which fails every comparison.
        if (end == v.c_str() || *end != '\0' || !(o.dpi > 0 && o.dpi <= 32767)) {
          std::fprintf(stderr, "imgvector: --dpi wants a resolution from 1 to 32767, not '%s'\n",
                       v.c_str());
          return 2;
        }
      }
    } else {
      std::fprintf(stderr, "imgvector: unknown option '%s'\n%s", a.c_str(), kSynopsis);
      return 2;
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "%s(imgvector --help says more)\n", kSynopsis);
    return 2;
  }
  o.in = files[0];
  o.json = files[1];
  return 0;
}

// Through a temporary file renamed over the target, so a failure keeps the old
// file and a new one gets the mode the umask gives.
bool writeText(const std::string& path, const std::string& text) {
  OutputFile out;
  if (OpenOutputFile(path.c_str(), &out) == 0) {
    std::fprintf(stderr, "imgvector: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (std::fwrite(text.data(), 1, text.size(), out.file) != text.size()) {
    // The temporary file is dropped before the message, which leaves the target as it was.
    DiscardOutputFile(&out);
    std::fprintf(stderr, "imgvector: %s: cannot write\n", path.c_str());
    return false;
  }
  if (CommitOutputFile(&out) == 0) {
    std::fprintf(stderr, "imgvector: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// The drawing conversion as the conversion command runs it: tolerance 10 on
// both snaps, segments composed unless asked not to, the horizontal and the
// vertical as preferred directions when snapping, and the gap passed on as
// that command scales it, only with --linear.
int convertDrawing(const TPicture* picture, const Options& o) {
  // Two pairs of origin and angle with spacing: 0 for the horizontal and pi / 2 for the vertical.
  // Both spacings are 0 and no origin is negative, so in the angle snapping these settings turn
  // lines without moving them onto a grid.
  G_POINT ortho[4] = {{0, 0}, {0, 0}, {0, 0}, {std::numbers::pi / 2, 0}};
  G_PGON rectify{};
  // A count of 0 gives the angle snapping no pairs to read, and it then returns without touching a
  // line.
  rectify.vertcnt = o.snap ? 4 : 0;
  rectify.vertlst = ortho;
  // The default 18 becomes 21 * 1.25 = 26.25, cut to 26. The largest gap parse() admits, 10000,
  // becomes 12503, which still fits 16 bits.
  const auto gap = int16_t(o.linear ? int((o.gap + 3.0) * 1.25) : 0);
  return r2vCadImage(picture, 10.0, 0, 10.0, 0, o.join ? 1 : 0, o.linear ? 1 : 0,
                     vecConvertCallBack, &rectify, o.symbols ? 1 : 0, 0, o.linestyles ? 1 : 0,
                     gap);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Help is a success and exits with 0; a bad command line has already printed its message and
  // exits with 2.
  if (const int parsed = parse(argc, argv, o); parsed != 0) {
    if (parsed == 1) std::fputs(kUsage, stdout);
    return parsed == 1 ? 0 : 2;
  }
  // Both outputs are checked against the input before anything is read or written. An SVG name
  // that was not given is empty and skipped.
  for (const std::string* out : {&o.json, &o.svg})
    if (!out->empty() && RefuseInputAsOutput("imgvector", o.in.c_str(), out->c_str())) return 2;
  // Equal names are caught at once; SamePath is there for different spellings of one path.
  if (!o.svg.empty() && (o.svg == o.json || SamePath(o.svg.c_str(), o.json.c_str()) != 0)) {
    std::fprintf(stderr, "imgvector: %s: the SVG would overwrite the JSON\n", o.svg.c_str());
    return 2;
  }
  // Declared before the picture is read and kept to the end of main, so it outlives the picture,
  // which is freed further down.
  const RastScratchHeap scratch("imgvector");
  TPicture* picture = ReadProgramPage("imgvector", o.in.c_str(), o.dpi, nullptr);
  if (picture == nullptr) return 2;

  std::vector<VecEntity> entities;
  // The callbacks get no pointer to the list from here, so it has to be handed over before either
  // conversion starts, and it must live until the files are written.
  vecBegin(&entities);
  ProgramBarStart("imgvector");
  r2vSetProgressFunc(ProgramBarShow);
  if (VYR_initOGMMPool() == 0) {
    std::fprintf(stderr, "imgvector: %s: not enough memory\n", o.in.c_str());
    FreeTPicture(picture);
    return 1;
  }
  int status;
  if (o.map) {
    const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    // The option counts upwards to the most smoothing while the converter takes the reverse: the
    // default 8 is passed as 2, level 9 as 1 and level 1 as 9.
    status = r2vMapImage(picture, 64, widths, 10 - o.smoothingLevel, o.join ? 1 : 0, 0, 0, 0, 'P',
                         vecContourCallBack);
  } else {
    status = convertDrawing(picture, o);
  }
  ogmmDestroy();
  ProgramBarEnd();
  // The SVG needs the page size after the picture is gone, so it is copied out first.
  const double columns = picture->columns, rows = picture->rows;
  FreeTPicture(picture);

  // Status 20 counts as done just like 0, here and in the exit status.
  if (status != 0 && status != 20)
    std::fprintf(stderr, "imgvector: %s: conversion failed (status %d%s)\n", o.in.c_str(),
                 status, status == 27 ? ", out of memory" : "");
  // The JSON is written even after a failed conversion, with the status and whatever entities were
  // delivered. If it cannot be written the program exits with 3, which then hides a conversion
  // failure, and the SVG is not attempted.
  if (!writeText(o.json, vecJson(entities, status))) return 3;
  if (!o.svg.empty() && !writeText(o.svg, vecSvg(entities, columns, rows))) return 3;
  // Reached only when the requested files are in place, so 1 here means that output exists but the
  // conversion behind it failed.
  return status == 0 || status == 20 ? 0 : 1;
}
