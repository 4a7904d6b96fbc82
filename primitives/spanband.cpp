// Span writing a tile row at a time, with whole tiles turned into markers.
// Each row's spans are merged before their whole tiles are counted, so
// overlapping spans never count a tile twice in one row.
#include "primitives/spanband.h"

#include <algorithm>
#include <cstring>

#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"

// Holds the spans of one 32-row band until a span of another band or finish arrives, then stores
// the band in two passes, marker words first and leftover pixels after. When the row changes, put
// has closeRow add the finished row's whole tiles to delta_; flush sums those entries and links
// the markers for writeAroundMarkers. The destructor only releases the buffers, so spans still
// held are lost unless finish is called last.
TileBandWriter::~TileBandWriter() {
  heap_free(spans_);
  heap_free(delta_);
  heap_free(nextMarker_);
  heap_free(nextOther_);
}

// Doubles from 256, so a 257th span gives room for 512; when the allocation fails, the old buffer
// and its spans stay as they were.
bool TileBandWriter::reserve(uint32_t spans) {
  if (spans <= capacity_) return true;
  uint32_t capacity = capacity_ == 0 ? 256 : capacity_;
  while (capacity < spans) capacity *= 2;
  auto* grown = static_cast<Span*>(heap_alloc(uint64_t(capacity) * sizeof(Span)));
  if (grown == nullptr) {
    rastFail(RAST_ERR_NOMEM, "TileBandWriter");
    return false;
  }
  if (count_ != 0) std::memcpy(grown, spans_, count_ * sizeof(Span));
  heap_free(spans_);
  spans_ = grown;
  capacity_ = capacity;
  return true;
}

bool TileBandWriter::put(int64_t row, int64_t first, int64_t last) {
  const int64_t columns = picture_->columns;
  if (row < 0 || row >= int64_t(picture_->rows) || last < first || last < 0 || first >= columns)
    return true;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, columns - 1);
  if (row != row_ && !closeRow()) return false;
  // flush reads band_, so it must run before band_ takes the new tile row.
  if (row / 32 != band_ && !flush()) return false;
  band_ = row / 32;
  row_ = row;
  if (!reserve(count_ + 1)) return false;
  spans_[count_++] = Span{uint32_t(row), int32_t(first), int32_t(last)};
  return true;
}

// Counts the whole tiles of the row just ended, from its merged spans.
bool TileBandWriter::closeRow() {
  if (rowStart_ == count_) return true;
  if (delta_ == nullptr) {
    // One entry more than there are tile columns, because a run that reaches the last tile puts
    // its -1 just past it.
    const uint64_t n = uint64_t(picture_->tilesPerRow) + 1;
    delta_ = static_cast<int32_t*>(heap_alloc_zeroed(n, sizeof(int32_t)));
    nextMarker_ = static_cast<uint32_t*>(heap_alloc(n * sizeof(uint32_t)));
    nextOther_ = static_cast<uint32_t*>(heap_alloc(n * sizeof(uint32_t)));
    if (delta_ == nullptr || nextMarker_ == nullptr || nextOther_ == nullptr) {
      rastFail(RAST_ERR_NOMEM, "TileBandWriter");
      return false;
    }
  }
  Span* row = spans_ + rowStart_;
  const uint32_t n = count_ - rowStart_;
  const bool ordered = std::is_sorted(row, row + n, [](const Span& a, const Span& b) { return a.first < b.first; });
  if (!ordered) std::sort(row, row + n, [](const Span& a, const Span& b) { return a.first < b.first; });
  for (uint32_t i = 0; i < n;) {
    int64_t first = row[i].first, last = row[i].last;
    // The + 1 also joins spans that only touch: 0..15 and 16..31 cover tile 0 only together. The
    // max keeps the longer end when one span lies inside another.
    for (++i; i < n && row[i].first <= last + 1; ++i) last = std::max<int64_t>(last, row[i].last);
    // Rounds inwards: 10..100 gives from 1 and to 3, so tiles 1 and 2 count, while 10..40 gives 1
    // and 1 and is skipped.
    const auto from = uint32_t((first + 31) / 32), to = uint32_t((last + 1) / 32);  // [from, to)
    if (from >= to) continue;
    ++delta_[from];
    --delta_[to];
    touchedFirst_ = std::min(touchedFirst_, from);
    touchedLast_ = std::max(touchedLast_, to);
  }
  rowStart_ = count_;
  return true;
}

// Writes s, leaving out the tiles that this band made markers.
bool TileBandWriter::writeAroundMarkers(const Span& s) {
  auto isMarker = [&](uint32_t t) { return t >= markersFirst_ && t < markersEnd_ && nextMarker_[t] == t; };
  auto nextMarker = [&](uint32_t t) {
    if (t >= markersEnd_) return uint32_t(UINT32_MAX / 64);
    return nextMarker_[std::max(t, markersFirst_)];
  };
  int64_t from = s.first;
  const int64_t last = s.last;
  // With tiles 1 and 2 as markers, the span 10..100 writes 10..31, jumps from 32 to 96 and writes
  // 96..100.
  while (from <= last) {
    const auto t = uint32_t((from + 31) / 32);  // first tile starting at or after from
    if (int64_t(t) * 32 == from && isMarker(t)) {
      from = int64_t(nextOther_[t]) * 32;
      continue;
    }
    const int64_t to = std::min<int64_t>(last, int64_t(nextMarker(t)) * 32 - 1);
    if (!FillSpanTPicture(picture_, s.row, int32_t(from), int32_t(to), colour_)) return false;
    from = to + 1;
  }
  return true;
}

bool TileBandWriter::flush() {
  if (!closeRow()) return false;
  if (count_ == 0) return true;
  markersFirst_ = markersEnd_ = 0;
  if (touchedFirst_ <= touchedLast_) {
    const uint64_t target = colour_ == 1 ? TILE_BLACK : TILE_WHITE;
    const bool bandWhole = (uint64_t(band_) + 1) * 32 <= picture_->rows;
    uint64_t* words = tpictureWord(picture_, uint32_t(band_), 0);
    // Tiles covered whole by all 32 rows become markers; nextMarker_ holds the flags.
    int32_t rows = 0;
    bool any = false;
    for (uint32_t t = touchedFirst_; t <= touchedLast_; ++t) {
      // The running sum is the number of rows that cover tile t whole, since merged runs let a row
      // add at most 1 per tile. Each entry is cleared once read, ready for the next band.
      rows += delta_[t];
      delta_[t] = 0;
      const bool whole = bandWhole && rows == 32 && (uint64_t(t) + 1) * 32 <= picture_->columns;
      nextMarker_[t] = whole;
      if (!whole) continue;
      any = true;
      const uint64_t base = tileWordBase(words[t]);
      if (base != target) {
        // The old word is what leads to the stored tile, so the tile is freed before the word is
        // replaced.
        if (tileWordIsStored(base)) FreeTile(picture_, tileWordTile(base));
        words[t] = target;
      }
    }
    if (any) {
      // Flags to links, from the right.
      markersFirst_ = touchedFirst_;
      markersEnd_ = touchedLast_ + 1;
      // The start value of marker stands for none ahead and lies so far right that the min in
      // writeAroundMarkers picks the span's own end. With markers 1 and 2 in the range 1..3,
      // nextOther_ becomes 3 for all three.
      uint32_t marker = UINT32_MAX / 64, other = markersEnd_;
      for (uint32_t t = markersEnd_; t-- > markersFirst_;) {
        if (nextMarker_[t]) marker = t;
        else other = t;
        nextMarker_[t] = marker;
        nextOther_[t] = other;
      }
    }
    touchedFirst_ = UINT32_MAX;
    touchedLast_ = 0;
  }
  for (uint32_t i = 0; i < count_; ++i) {
    const Span& s = spans_[i];
    const bool ok = markersEnd_ > markersFirst_ ? writeAroundMarkers(s)
                                                : FillSpanTPicture(picture_, s.row, s.first, s.last, colour_) != 0;
    if (!ok) {
      // A failure drops the spans held, but markers and spans already written stay in the picture.
      count_ = rowStart_ = 0;
      return false;
    }
  }
  count_ = rowStart_ = 0;
  return true;
}

bool TileBandWriter::finish() { return flush(); }
