// Test support for text recognition: lettering rendered by ImageMagick in the
// DejaVu fonts and thresholded to one bit, read back as a bitmap model, and
// OpenCV's 8-connected components of a page as the independent oracle.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bitmap_model.h"
#include "tests/support/cvcomponents.h"
#include "tests/support/pbm.h"

namespace textpages {

inline const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A scratch folder of the test program's own, removed with it.
struct Scratch {
  std::filesystem::path dir;
  explicit Scratch(const std::string& tag) {
    dir = std::filesystem::path(KORVANE_TEST_TMP) / (tag + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
};

// One line of lettering drawn with its baseline at (x, y) of the page.
struct Lettering {
  int x, y;
  std::string text;
};

// A white page of width x height with the lettering drawn in black at the
// point size, then turned by a multiple of 90 degrees clockwise, thresholded
// to one bit; nullopt when ImageMagick failed.
inline std::optional<testsupport::BitmapModel> renderPage(const Scratch& s, const char* font,
                                                          int pointSize, int width, int height,
                                                          const std::vector<Lettering>& lines,
                                                          int turn = 0) {
  const std::string out = s.file("page.pbm");
  std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" +
                        std::to_string(height) + " xc:white -font " + font + " -pointsize " +
                        std::to_string(pointSize) + " -fill black";
  for (const Lettering& l : lines)
    command += " -annotate +" + std::to_string(l.x) + "+" + std::to_string(l.y) + " '" + l.text +
               "'";
  if (turn) command += " -rotate " + std::to_string(turn);
  command += " -threshold 50% " + out;
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return testsupport::readPbm(out);
}

// OpenCV's 8-connected components of the model's black pixels, sorted.
inline std::vector<testsupport::Component> opencvComponents(const Scratch& s,
                                                            const testsupport::BitmapModel& m) {
  const std::string pbm = s.file("oracle.pbm");
  EXPECT_TRUE(testsupport::writePbm(pbm, m));
  return testsupport::opencvComponents(pbm);
}

}  // namespace textpages
