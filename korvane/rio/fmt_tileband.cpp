// Tile-band writer of the tiled formats (see fmt_tileband.h).
#include "korvane/rio/fmt_tileband.h"

#include <cstring>
#include <utility>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"
#include "korvane/rowaccess.h"

namespace {

// Cuts tiles out of a band of gathered image rows and writes each as one piece. Rows enter through
// rioPutTileBandRow; rioWriteTilePiece then has codeG4 code a rectangle of the picture into memory
// through a scratch stream, and sends either that result or writePlain's rows to the real output.
// The coder works on the RCB, so the band lends it its own stream and row pair for the length of a
// piece. A band must be cleared before it gathers another tile row, and freed even when opening it
// failed.
int32_t* newRowBuffer(uint64_t bytes) {
  auto* block = static_cast<int32_t*>(heap_alloc(bytes));
  if (!block) return nullptr;
  block[0] = block[1] = 0;
  block[2] = block[3] = -1;
  return block + 2;
}

// The scratch stream's writer: keeps what fits the limit, counts the rest.
size_t collectPiece(const void* buffer, size_t size, size_t count, void* arg) {
  auto* band = static_cast<rioTileBand*>(arg);
  const auto n = int64_t(size * count);
  // Once one hand-over overshoots, pieceBytes stays above the limit, so later, smaller ones are
  // dropped too and the block never has a gap.
  if (band->pieceBytes + n <= band->pieceLimit)
    std::memcpy(band->piece + band->pieceBytes, buffer, size_t(n));
  band->pieceBytes += n;
  return count;
}

int64_t pieceSoFar(const rioTileBand* band) {
  // Bytes still buffered in the scratch stream have not reached collectPiece yet, so they are
  // added here.
  return band->pieceBytes + (band->scratch->cur - band->scratch->base);
}

// Band row `row` between x0 and x0 + width - 1 as a run list from column 0.
void tileRow(const rioTileBand* band, int32_t row, int32_t x0, int32_t width, int32_t* out) {
  GetSlineTPicture(band->picture, uint32_t(row), out, uint32_t(x0), uint32_t(x0 + width - 1),
                   nullptr);
  // Both values of each run are shifted, up to the terminator: with x0 = 512 a value of 600
  // becomes 88.
  for (int32_t* r = out; r[0] != -1; ++r) *r -= x0;
}

// While a piece is coded the RCB's output is the scratch stream and its row
// pair the band's, so neither the image's rows nor a reader sharing the RCB
// are touched.
class PieceCoderScope {
 public:
  PieceCoderScope(RCB* rcb, rioTileBand* band) : rcb_(rcb), band_(band), output_(rcb->output) {
    rcb->output = band->scratch;
    std::swap(rcb->sline, band->sline);
    std::swap(rcb->previousSline, band->previousSline);
  }
  ~PieceCoderScope() {
    rcb_->output = output_;
    // The coding loop may have exchanged the two rows, but both are still the band's, so swapping
    // back returns the right pair to each side.
    std::swap(rcb_->sline, band_->sline);
    std::swap(rcb_->previousSline, band_->previousSline);
  }
  PieceCoderScope(const PieceCoderScope&) = delete;
  PieceCoderScope& operator=(const PieceCoderScope&) = delete;

 private:
  RCB* rcb_;
  rioTileBand* band_;
  rioStream* output_;
};

// Codes the piece into the scratch block; false when it outgrew the limit
// (coding stops as soon as it has).
bool codeG4(RCB* rcb, rioTileBand* band, int32_t first, int32_t count, int32_t x0, int32_t width,
            int32_t codedWidth) {
  band->pieceBytes = 0;
  {
    PieceCoderScope scope(rcb, band);
    rioG4RestartOutput(rcb);
    // The size is tested before each row, so a piece may overshoot by a row and the page end
    // before it is rejected.
    for (int32_t r = first; r < first + count && pieceSoFar(band) <= band->pieceLimit; ++r) {
      tileRow(band, r, x0, width, rcb->sline);
      rioG4EncodeRow(rcb, rcb->previousSline, rcb->sline, codedWidth);
      std::swap(rcb->sline, rcb->previousSline);
    }
    rioG4FinishPage(rcb);
  }
  // Hands over the buffered rest, which makes pieceBytes final and leaves the scratch stream empty
  // for the next piece.
  rioStreamFlush(band->scratch);
  return band->pieceBytes <= band->pieceLimit;
}

void writePlain(RCB* rcb, rioTileBand* band, int32_t first, int32_t count, int32_t x0,
                int32_t width, int32_t codedWidth, int32_t plainRows) {
  // 500 pixels take 63 bytes; the result must not exceed the bitmap that was sized from the tile
  // width at opening.
  const int32_t rowBytes = (codedWidth + 7) / 8;
  for (int32_t r = 0; r < plainRows; ++r) {
    static constexpr int32_t kNoRuns[2] = {-1, -1};
    const int32_t* runs = kNoRuns;
    // Rows from `count` up to plainRows have no source in the band and go out white.
    if (r < count) {
      tileRow(band, first + r, x0, width, band->sline);
      runs = band->sline;
    }
    SlineToRowBitmapString(band->bits, band->bitWords, runs);
    rioStreamWrite(band->bits, rowBytes, rcb->output);
  }
}

}  // namespace

rioStatus rioOpenTileBand(RCB* rcb, rioTileBand* band, int32_t rows, int32_t tileWidth,
                          int64_t limit) {
  band->picture = AllocTPicture(uint32_t(rows), uint32_t(rcb->columns));
  band->slineBytes = rioSlineValues(tileWidth) * sizeof(int32_t);
  band->sline = newRowBuffer(band->slineBytes);
  band->previousSline = newRowBuffer(band->slineBytes);
  band->bitWords = BitmapStringWords(tileWidth);
  band->bits = AllocBitmapString(band->bitWords);
  band->pieceLimit = limit;
  band->piece = static_cast<uint8_t*>(heap_alloc(uint64_t(limit)));
  band->scratch = rioOpenStream(nullptr, "w");
  // Checked together after all the allocations: whatever was obtained stays in the band for
  // rioFreeTileBand to release.
  if (!band->picture || !band->sline || !band->previousSline || !band->bits || !band->piece ||
      !band->scratch)
    return rioRecordError(rcb, RIO_NO_MEMORY);
  rioStreamSetWriter(band->scratch, collectPiece, band);
  return RIO_OK;
}

void rioFreeTileBand(rioTileBand* band) {
  if (band->scratch) {
    // Must come before the piece block is released, since closing could otherwise pass buffered
    // bytes to collectPiece.
    band->scratch->cur = band->scratch->base;  // nothing left to hand over
    rioCloseStream(band->scratch);
  }
  if (band->picture) FreeTPicture(band->picture);
  // Steps back over the guard pair to the address the heap gave out.
  if (band->sline) heap_free(band->sline - 2);
  if (band->previousSline) heap_free(band->previousSline - 2);
  if (band->bits) FreeBitmapString(band->bits);
  heap_free(band->piece);
  *band = rioTileBand{};
}

void rioClearTileBand(rioTileBand* band) { ClearTPicture(band->picture); }

rioStatus rioPutTileBandRow(RCB* rcb, rioTileBand* band, int32_t row) {
  // Works on the RCB's own row, so the caller's sline is changed as well.
  rioNormalizeSline(rcb->sline, rcb->columns);
  if (!PutSlineTPicture(band->picture, uint32_t(row), rcb->sline, 1))
    return rioRecordError(rcb, RIO_NO_MEMORY);
  return RIO_OK;
}

rioStatus rioSeekTileOutput(RCB* rcb, int64_t offset) {
  // The range is tested before the cast: an offset of 2147483648 would not survive narrowing to 32
  // bits.
  if (!rcb->output->ok || offset < 0 || offset > INT32_MAX ||
      rioStreamSeek(rcb->output, int32_t(offset)) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rioWriteTilePiece(RCB* rcb, rioTileBand* band, int32_t first, int32_t count, int32_t x0,
                            int32_t width, int32_t codedWidth, int32_t plainRows, int64_t* bytes,
                            bool* plain) {
  // Coding leaves the real output alone, so the difference of the two positions is the piece's
  // size in either form.
  const int64_t start = rioStreamTell(rcb->output);
  *plain = !codeG4(rcb, band, first, count, x0, width, codedWidth);
  if (*plain)
    writePlain(rcb, band, first, count, x0, width, codedWidth, plainRows);
  else
    rioStreamWrite(band->piece, int32_t(band->pieceBytes), rcb->output);
  *bytes = rioStreamTell(rcb->output) - start;
  // One test covers all the writes above, whose own results are not looked at.
  if (!rcb->output->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}
