// Counting the distinct colours of a colour image and the pixels of each:
// palette images by index, the others by colour value up to 260 colours.
#include <new>
#include <vector>

#include "host/app/facade.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorrows.h"

int CZevColorImage::CountImageColors() {
  // Answered without reading pixels, so the tables keep whatever they held before.
  if (organization == OrgBitonal || colorDepth == 1) {
    colorCount = 2;
    return 2;
  }
  if (colorDepth != 8 && colorDepth != 24 && colorDepth != 32) {
    colorCount = 0;
    return 0;
  }
  for (int i = 0; i < ColorTableSlots; ++i) counts[i] = 0, indexes[i] = i;
  if (!_openReadImage()) return 0;
  int result = 0;
  if (Pixels()->model() == host::PixelModel::Palette8) {
    const auto &palette = Pixels()->palette();
    colorCount = paletteEntryCount = static_cast<int>(palette.size());
    // CountPaletteImageColors expects the palette in colors, so it is loaded here before that
    // call.
    for (size_t i = 0; i < palette.size(); ++i)
      colors[i] = static_cast<int>(ColourWord(palette[i].r, palette[i].g, palette[i].b, palette[i].a));
    result = CountPaletteImageColors();
  } else {
    result = CountColors();
  }
  // The buffer is let go on success and failure alike; the counts stay in the members.
  CloseImage();
  return result ? colorCount : 0;
}

int CZevColorImage::CountPaletteImageColors() {
  const host::PixelBuffer *pixels = Pixels();
  if (pixels == nullptr) {
    acutPrintf("\n CountPaletteImageColors - Failed to create pipe\n");
    return 0;
  }
  // Counted in 64 bits so that a very large image cannot overflow; the totals are capped when they
  // go into counts.
  int64_t perIndex[256] = {};
  for (int y = 0; y < pixels->height(); ++y) {
    const uint8_t *row = pixels->row(y);
    for (int x = 0; x < pixels->width(); ++x) ++perIndex[row[x]];
  }
  // Indexes past the palette read as black.
  const int entries = static_cast<int>(pixels->palette().size());
  int used = 0;
  // Packs the used entries to the front in place. used never exceeds i, so colors[i] is read
  // before anything overwrites it. If only indexes 2 and 5 occur, they land in slots 0 and 1, with
  // indexes holding 2 and 5.
  for (int i = 0; i < 256; ++i) {
    if (perIndex[i] == 0) continue;
    counts[used] = perIndex[i] > INT32_MAX ? INT32_MAX : static_cast<int>(perIndex[i]);
    colors[used] = i < entries ? colors[i] : static_cast<int>(ColourWord(0, 0, 0, 255));
    indexes[used] = i;
    ++used;
  }
  if (used < 256) colorCount = used;
  paletteEntryCount = colorCount;
  return 1;
}

int CZevColorImage::CountColors() {
  const host::PixelBuffer *pixels = Pixels();
  std::vector<uint32_t> row;
  try {
    if (pixels != nullptr) row.resize(static_cast<size_t>(pixels->width()));
  } catch (const std::bad_alloc &) {
    // Treats a failed allocation like missing pixels, so both leave through the same message.
    pixels = nullptr;
  }
  if (pixels == nullptr) {
    acutPrintf("\n CountColors - Failed to create pipe\n");
    return 0;
  }
  int found = 0;
  int last = -1; // where the previous pixel's colour was found
  // Stops once 260 colours are found, so a result of 260 means at least that many, and the pixel
  // counts then cover only the part read so far.
  for (int y = 0; y < pixels->height() && found < MaxCountedColors; ++y) {
    ReadColourRow(*pixels, y, row.data());
    for (int x = 0; x < pixels->width(); ++x) {
      const int value = static_cast<int>(row[static_cast<size_t>(x)]);
      // Neighbouring pixels often match, so the previous pixel's slot is tried before the search
      // through the table. For pixels A A B A, the second A hits this shortcut, B opens slot 1,
      // and the last A is found by the search, giving counts 3 and 1.
      int at = last >= 0 && colors[last] == value ? last : -1;
      for (int i = 0; at < 0 && i < found; ++i)
        if (colors[i] == value) at = i;
      if (at < 0) {
        at = found++;
        colors[at] = value;
        counts[at] = 0;
      }
      if (counts[at] < INT32_MAX) ++counts[at];
      last = at;
      // Leaves only the row; the outer loop's condition then ends the count.
      if (found == MaxCountedColors) break;
    }
  }
  colorCount = paletteEntryCount = found;
  return 1;
}
