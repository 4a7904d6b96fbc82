// The word panel's pixels and the run drawer the painters draw through. The
// drawer is a plain function, so the panel being painted is process-wide,
// and only for the length of a paint.
#include "dialogs/wordcheck/wordpanel.h"

#include <algorithm>

namespace wordcheck {

namespace {

WordPanel *painting = nullptr;

// Sets the panel being painted for one scope, and puts the earlier one back
// however the scope ends.
class PaintScope {
public:
  explicit PaintScope(WordPanel *panel) : earlier_(painting) { painting = panel; }
  ~PaintScope() { painting = earlier_; }
  PaintScope(const PaintScope &) = delete;
  PaintScope &operator=(const PaintScope &) = delete;

private:
  WordPanel *earlier_;
};

} // namespace

Rgb rgbOf(int r, int g, int b) {
  return {static_cast<std::uint8_t>(r & 0xFF), static_cast<std::uint8_t>(g & 0xFF), static_cast<std::uint8_t>(b & 0xFF)};
}

WordPanel::WordPanel() : pixels_(static_cast<std::size_t>(kWordPanelWidth) * kWordPanelHeight) {}

void WordPanel::paint(const PanelColors &colors, ocrDrawFunc layer1, ocrDrawFunc layer2) {
  std::fill(pixels_.begin(), pixels_.end(), colors.back);
  const PaintScope scope(this);
  pen_ = colors.layer1;
  if (layer1) layer1(kWordPanelWidth, kWordPanelHeight, DrawPanelSpan);
  pen_ = colors.layer2;
  if (layer2) layer2(kWordPanelWidth, kWordPanelHeight, DrawPanelSpan);
}

void WordPanel::span(int xStart, int xEnd, int y) {
  // A run the painter puts beyond the panel is cut at its edges.
  if (y < 0 || y >= kWordPanelHeight) return;
  xStart = std::max(xStart, 0);
  xEnd = std::min(xEnd, kWordPanelWidth - 1);
  if (xStart > xEnd) return;
  const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * kWordPanelWidth;
  std::fill(row + xStart, row + xEnd + 1, pen_);
}

void DrawPanelSpan(int xStart, int xEnd, int y) {
  if (painting) painting->span(xStart, xEnd, y);
}

} // namespace wordcheck
