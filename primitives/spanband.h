// A span writer for shapes that emit their spans row by row from the top:
// spans are held for one tile row at a time, so that the tiles every row of
// the band covers whole become markers of the colour without storage; the
// rest is written through FillSpanTPicture around those markers. Large fills
// then cost one directory word per interior tile, as the rectangle fill does,
// instead of a stored tile written row by row.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

class TileBandWriter {
 public:
  // Colour 1 sets pixels, any other value clears them.
  TileBandWriter(TPicture* picture, int32_t colour) : picture_(picture), colour_(colour) {}
  ~TileBandWriter();
  TileBandWriter(const TileBandWriter&) = delete;
  TileBandWriter& operator=(const TileBandWriter&) = delete;

  // A span of row `row`, columns first..last; the part outside the picture is
  // dropped. Rows never go back up. False (code 1 reported) when memory ran out.
  bool put(int64_t row, int64_t first, int64_t last);
  // Writes what is held; false when memory ran out.
  bool finish();

 private:
  struct Span {
    uint32_t row;
    int32_t first, last;
  };
  bool closeRow();
  bool flush();
  bool writeAroundMarkers(const Span& s);
  bool reserve(uint32_t spans);

  TPicture* picture_;
  int32_t colour_;
  int64_t band_ = -1;     // tile row of the spans held
  int64_t row_ = -1;      // row of the last span
  uint32_t rowStart_ = 0; // its first span in the buffer
  Span* spans_ = nullptr;
  uint32_t count_ = 0, capacity_ = 0;
  // Per tile column: +1 where a row's run of whole tiles starts, -1 after it ends.
  int32_t* delta_ = nullptr;
  uint32_t touchedFirst_ = UINT32_MAX, touchedLast_ = 0;
  // After a flush made markers, per tile column of the band: the first tile
  // column from there on that is such a marker, and the first that is not.
  uint32_t* nextMarker_ = nullptr;
  uint32_t* nextOther_ = nullptr;
  uint32_t markersFirst_ = 0, markersEnd_ = 0;  // where those links hold
};
