// Bitonal rows and the raster file layer's run lists (start, end + 1 pairs of
// set pixels, ended by -1), both ways: the bridge between pixel buffers and
// everything of ours that codes rows (file formats, the CCITT codecs).
#pragma once

#include <cstdint>

namespace host::codec {

// Sets the bits of the runs in row (cleared by the caller); runs are cut to
// the width.
void runsToRow(const int32_t *runs, uint8_t *row, int width);
// The row's set pixels as runs; runs has room for ceil(width / 2) pairs and
// the terminator, as the layer's row buffers do.
void rowToRuns(const uint8_t *row, int width, int32_t *runs);

} // namespace host::codec
