// Model space of a drawing drawn to a PNG file, so a scripted session can be
// looked at and compared: vectors at their widths in their layers' colours on
// white, raster images through their definitions' pixels.
#pragma once

#include <string>

namespace host {

class Database;

struct RenderOptions {
  int width = 1024;  // pixels of the picture
  int height = 768;
  // Blank border kept around the drawing's extents, in pixels on each side.
  int margin = 16;
};

// Draws model space fitted into the picture (aspect kept, centred) and writes
// it to path as PNG, beside it first and renamed over it. False with *error
// set to "PATH: reason" when the size is refused or the file cannot be written.
bool renderModelSpace(Database &db, const std::string &path, const RenderOptions &options,
                      std::string *error);

// Parses "WxH" (each side 1 to 16384) into the options; false when malformed.
bool parseRenderSize(const std::string &text, RenderOptions *options);

} // namespace host
