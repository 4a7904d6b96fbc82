// Test support: synthetic text drawn from exact glyph geometry, lines,
// paragraphs and grids of paragraphs, free of any test framework so that the
// benchmarks draw the same pages.
#pragma once

#include <string>
#include <vector>

#include "tests/support/bitmap_model.h"

namespace textpage {

// Glyph geometry at 300 dpi: x-height 20 rows ending on the base line,
// ascenders 28 rows, descenders 8 rows below the base line, strokes 3 wide.
constexpr int kXHeight = 20, kAscender = 28, kDescender = 8, kStroke = 3;
constexpr int kGlyphWidth = 18, kGap = 5, kWordGap = 18, kPitch = 52;

// Draws into the model with x and y exchanged when transposed is set, so that
// one description gives horizontal and vertical text, and upside down when
// flipped is set.
struct Pen {
  testsupport::BitmapModel& m;
  bool transposed = false;
  bool flipped = false;
  void box(int x0, int y0, int x1, int y1) const {  // inclusive, filled
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int fy = flipped ? int(m.rows) - 1 - y : y;
        const int px = transposed ? fy : x, py = transposed ? x : fy;
        if (px >= 0 && py >= 0 && uint32_t(px) < m.columns && uint32_t(py) < m.rows)
          m.set(uint32_t(px), uint32_t(py), 1);
      }
  }
  void ring(int x0, int y0, int x1, int y1) const {
    box(x0, y0, x1, y0 + kStroke - 1);
    box(x0, y1 - kStroke + 1, x1, y1);
    box(x0, y0, x0 + kStroke - 1, y1);
    box(x1 - kStroke + 1, y0, x1, y1);
  }
};

// One line of text from codes: 'o' x-height ring, 'l' ascender bar, 'p'
// descender ring, 'i' stem with its dot, '.' period, ';' a heavy 6 x 6
// period, ',' comma, ' ' word gap.
// Returns the x after the last glyph.
inline int drawLine(const Pen& pen, int x, int base, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case 'o': pen.ring(x, base - kXHeight + 1, x + kGlyphWidth - 1, base); x += kGlyphWidth + kGap; break;
      case 'l': pen.box(x, base - kAscender + 1, x + 3, base); x += 4 + kGap; break;
      case 'p':
        pen.ring(x, base - kXHeight + 1, x + kGlyphWidth - 1, base + kDescender);
        x += kGlyphWidth + kGap;
        break;
      case 'i':
        pen.box(x, base - kXHeight + 1, x + 3, base);
        pen.box(x, base - kAscender + 1, x + 3, base - kAscender + 4);
        x += 4 + kGap;
        break;
      case '.': pen.box(x, base - 3, x + 3, base); x += 4 + kGap; break;
      case ';': pen.box(x, base - 5, x + 5, base); x += 6 + kGap; break;
      case ',': pen.box(x, base - 3, x + 2, base + 4); x += 3 + kGap; break;
      default: x += kWordGap; break;
    }
  }
  return x;
}

// A paragraph of lines from the first base line down; the words cycle
// through a fixed text so that every line looks alike but not the same.
inline std::vector<int> drawParagraph(const Pen& pen, int x0, int x1, int base, int lines) {
  static const char* words[] = {"oolo", "poi.", "oopl", "lio", "ooooi,", "plo", "oi", "loop."};
  std::vector<int> bases;
  int w = 0;
  for (int k = 0; k < lines; ++k, base += kPitch) {
    int x = x0;
    for (;;) {
      const std::string word = std::string(words[w % 8]) + " ";
      if (x + int(word.size()) * (kGlyphWidth + kGap) > x1) break;
      x = drawLine(pen, x, base, word);
      ++w;
    }
    bases.push_back(base);
  }
  return bases;
}

// Paragraphs tiled over the page in a grid of across x down cells, a margin
// apart; every fifth cell runs vertically. Returns the number of text lines.
inline int drawParagraphGrid(testsupport::BitmapModel& m, int across, int down, int margin) {
  const int cw = int(m.columns) / across, ch = int(m.rows) / down;
  int lines = 0;
  for (int cy = 0; cy < down; ++cy)
    for (int cx = 0; cx < across; ++cx) {
      const int x0 = cx * cw + margin, x1 = (cx + 1) * cw - margin;
      const int y0 = cy * ch + margin, y1 = (cy + 1) * ch - margin;
      const bool vertical = (cy * across + cx) % 5 == 4;
      const int along0 = vertical ? y0 : x0, along1 = vertical ? y1 : x1;
      const int top = vertical ? x0 : y0, room = (vertical ? x1 - x0 : y1 - y0) - kAscender - kDescender;
      if (room < 0 || along1 - along0 < 4 * kPitch) continue;
      lines += int(drawParagraph(Pen{m, vertical}, along0, along1, top + kAscender, room / kPitch + 1).size());
    }
  return lines;
}

// Short labels, as dimensions and callouts crowd a drawing: one word every
// pitchX by pitchY pixels, the words cycling. Returns the number of labels.
inline int drawLabelGrid(testsupport::BitmapModel& m, int pitchX, int pitchY) {
  static const char* words[] = {"oo", "lo", "po", "ol", "oi", "lp"};
  int labels = 0;
  for (int base = kAscender + 4; base + kDescender + 4 < int(m.rows); base += pitchY)
    for (int x = 4; x + pitchX < int(m.columns); x += pitchX) drawLine(Pen{m}, x, base, words[labels++ % 6]);
  return labels;
}

}  // namespace textpage
