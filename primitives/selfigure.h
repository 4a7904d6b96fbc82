// Pieces shared by line, circle and arc selection: the width tolerance, the
// run pictures of one selection, reading a picture's box into a run picture,
// gap closing, and writing accepted runs back into the selection picture.
#pragma once

#include <cstdint>

#include "korvane/ppicture.h"
#include "korvane/tpicture.h"

// Half the width of the band searched about the given figure.
constexpr int32_t SELECT_BAND = 30;

// The expected width as the runs' tolerance: 0 means 7, below 4 means 3.
inline int32_t widthTolerance(int32_t width) { return width == 0 ? 7 : width < 4 ? 3 : width; }

// The run pictures of one selection. Run nodes move between them, so they are
// all released together, after the accepted runs have been written out.
struct RunPictureSet {
  static constexpr int kMax = 10;
  PPicture* pictures[kMax] = {};
  int count = 0;
  RunPictureSet() = default;
  RunPictureSet(const RunPictureSet&) = delete;
  RunPictureSet& operator=(const RunPictureSet&) = delete;
  ~RunPictureSet() {
    for (int i = 0; i < count; ++i) FreePPicture(pictures[i]);
  }
  // Null on failure (code 1).
  PPicture* make(int32_t rows, int32_t columns) {
    PPicture* p = AllocPPicture(int16_t(rows), int16_t(columns));
    if (p != nullptr) pictures[count++] = p;
    return p;
  }
};

// Adds to the run picture the runs of rows firstRow..lastRow - 1 and columns
// firstColumn..lastColumn of the picture, at (column - originX, row - originY).
bool readBoxRuns(const TPicture* picture, PPicture* runs, int32_t firstRow, int32_t lastRow,
                 int32_t firstColumn, int32_t lastColumn, int32_t originX, int32_t originY);

// A 3 x 3 closing of the picture, with work (same size, empty) as the
// intermediate; work is left empty.
bool closeRunGaps(PPicture* picture, PPicture* work);

// Sets the accepted runs in the picture at (column + originX, row + originY),
// cut to the picture.
bool writeRuns(TPicture* picture, const PPicture* accepted, int64_t originX, int64_t originY);

// Sets the runs of a transposed run picture (its rows are the picture's
// columns) in the picture at column row + originX, rows first + originY ..,
// cut to the picture.
bool writeRunsTransposed(TPicture* picture, const PPicture* accepted, int64_t originX,
                         int64_t originY);
