// The render: measure, fit, paint on white, write beside the target.
#include "host/render/render.h"

#include <cairo.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "host/render/paint.h"
#include "korvane/rio/outputfile.h"

namespace host {

namespace {

// Applies to each side on its own and is checked in both parseRenderSize and renderModelSpace, so
// options filled in directly meet the same bound as parsed ones.
constexpr int kMaxSide = 16384;
// 2^27, or 134217728 pixels. A 16384x8192 picture just fits, while 16384x16384 passes the side
// check and is refused here.
constexpr double kMaxPixels = double(1 << 27);

// The closure is the FILE of the output being written. A short write becomes a cairo error, which
// makes cairo stop and hand that status back to renderModelSpace.
cairo_status_t writeToFile(void *closure, const unsigned char *data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE *>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool parseRenderSize(const std::string &text, RenderOptions *options) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  long sides[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    // With five digits at most and nothing but digits, stol cannot overflow or throw. A second
    // separator lands in the second part, so "10x20x30" is refused here too.
    if (parts[i].size() > 5 || parts[i].find_first_not_of("0123456789") != std::string::npos) return false;
    sides[i] = std::stol(parts[i]);
    if (sides[i] < 1 || sides[i] > kMaxSide) return false;
  }
  // Set only after both sides pass, so malformed text leaves the options as they were.
  options->width = int(sides[0]);
  options->height = int(sides[1]);
  return true;
}

bool renderModelSpace(Database &db, const std::string &path, const RenderOptions &options, std::string *error) {
  auto fail = [&](const std::string &reason) {
    *error = path + ": " + reason;
    return false;
  };
  if (options.width < 1 || options.height < 1 || options.width > kMaxSide || options.height > kMaxSide ||
      double(options.width) * options.height > kMaxPixels || options.margin < 0)
    return fail("the picture size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                " is beyond the render's limits (1 to " + std::to_string(kMaxSide) + " a side, " +
                std::to_string(long(kMaxPixels)) + " pixels in all)");
  // Neither result is tested here: cairo answers a failed creation with an object in an error
  // state, on which drawing does nothing, and the status check after painting reports it.
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, options.width, options.height);
  cairo_t *cr = cairo_create(surface);
  DeviceMap map;
  // When no fit is found there is no map to paint with, and the picture is still written as a
  // plain white page.
  if (fitModelSpace(db, options.width, options.height, options.margin, &map)) {
    paintModelSpace(db, cr, map);
  } else {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  // Has to be read while the context exists. The surface outlives the context because its pixels
  // are still to be encoded.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  if (drawn != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return fail(std::string("cannot draw: ") + cairo_status_to_string(drawn));
  }
  OutputFile file;
  if (OpenOutputFile(path.c_str(), &file) == 0) {
    cairo_surface_destroy(surface);
    return fail(std::strerror(errno));
  }
  const cairo_status_t written = cairo_surface_write_to_png_stream(surface, writeToFile, file.file);
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    // Drops the partial output instead of committing it, so an incomplete PNG never takes the
    // target's name.
    DiscardOutputFile(&file);
    return fail(std::string("cannot write the PNG: ") + cairo_status_to_string(written));
  }
  if (CommitOutputFile(&file) == 0) return fail(std::strerror(errno));
  return true;
}

} // namespace host
