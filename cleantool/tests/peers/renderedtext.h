// Test support for the peer tests on rendered text: a scratch folder per
// test program and the ImageMagick command that draws lines of DejaVu Sans
// on a white page at 300 dpi.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace renderedtext {

// One folder per process: CTest runs a program's tests side by side, and each
// renders its own page.
inline std::string scratch(const std::string& folder, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(KORVANE_TEST_TMP) / "cleantool" / folder / std::to_string(getpid());
  std::filesystem::create_directories(path);
  return (path / name).string();
}

struct Line {
  int x, base;
  std::string text;  // without single quotes
};

// The command up to the output's options: a white page of the size with the
// lines drawn in black at the point size.
inline std::string drawCommand(int width, int height, int pointSize, const std::vector<Line>& lines) {
  std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " xc:white -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize " +
                        std::to_string(pointSize) + " -density 300 -fill black";
  for (const Line& l : lines)
    command += " -annotate +" + std::to_string(l.x) + "+" + std::to_string(l.base) + " '" + l.text + "'";
  return command;
}

}  // namespace renderedtext
