// What the recogniser shares with the verification dialog's painters: the
// drawing callback types and the panel state the painters read (the centre,
// the cell and the highlighted pixels of the character or word shown).
#pragma once

#include <cstdint>

// Draws the inclusive run xStart..xEnd of panel row y.
typedef void (*ocrSpanFunc)(int xStart, int xEnd, int y);
// Paints a panel of the given size through the span drawer.
typedef void (*ocrDrawFunc)(int width, int height, ocrSpanFunc span);

struct icrGlyph;

struct textPanelState {
  int centreX;
  int centreY;
  int cell;           // image pixels; a tenth of the panel's width
  int pointCount;     // highlighted pixels as (x, y) pairs
  double* points;
  const icrGlyph* referenceGlyph;  // shown while trained glyphs are reviewed
};

// The one panel state of the process.
textPanelState* textPanel();

// The painters the recogniser hands to the verify callback, the ones below
// unless a test puts others in.
struct textPainters {
  ocrDrawFunc wordImage;       // first layer of word and character panels
  ocrDrawFunc wordFrame;       // second layer: the highlighted pixels
  ocrDrawFunc nothing;         // first layer while glyphs are reviewed
  ocrDrawFunc referenceGlyph;  // second layer while glyphs are reviewed
};
textPainters* textPainterTable();

// The panel painters. The word image: the current and the selection image in
// the window of ten cells around the centre, cut to the pictures. The frame:
// the highlighted pixels as runs. The reference glyph: its ink cells as
// blocks. None draws anything without a cell (or glyph) to draw.
void drawWordImage(int width, int height, ocrSpanFunc span);
void drawWordFrame(int width, int height, ocrSpanFunc span);
void drawNothing(int width, int height, ocrSpanFunc span);
void drawReferenceGlyph(int width, int height, ocrSpanFunc span);
