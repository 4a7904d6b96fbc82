// The word panel: the picture of the word that the caller's painters draw
// as horizontal runs through the library's run drawer, kept as RGB pixels so
// the form can show it and tests can read it.
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/wordcheck/wordcheck.h"

namespace wordcheck {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb &) const = default;
};

// The colour of three ints, of which only the low bytes count.
Rgb rgbOf(int r, int g, int b);

struct PanelColors {
  Rgb layer1, back, layer2;
};

class WordPanel {
public:
  WordPanel();

  // Fills the panel with the background, then lets each painter that is set
  // draw its layer in its pen's colour.
  void paint(const PanelColors &colors, ocrDrawFunc layer1, ocrDrawFunc layer2);

  Rgb pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kWordPanelWidth + x]; }
  const std::vector<Rgb> &pixels() const { return pixels_; }

private:
  friend void DrawPanelSpan(int xStart, int xEnd, int y);
  void span(int xStart, int xEnd, int y);

  std::vector<Rgb> pixels_;
  Rgb pen_;
};

// The run drawer handed to the painters: pixels xStart..xEnd of row y in the
// current pen, clipped to the panel. Outside a paint it does nothing.
void DrawPanelSpan(int xStart, int xEnd, int y);

} // namespace wordcheck
