// Reading at absolute offsets and checking picture sizes (see fmt_driver.h).
#include "korvane/rio/fmt_driver.h"

#include <cstring>

// Moves to absolute offsets for the format drivers and records a failure in the RCB. Header reads
// go through the seek here, so they need an input that can be made seekable; patching prefers the
// output's buffer and seeks only when the bytes have already left it.
rioStatus rio_seek_to(RCB* rcb, rioStream* stream, int32_t offset) {
  if (rioStreamMakeSeekable(stream) != RIO_SEEK_OK || rioStreamSeek(stream, offset) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus rio_read_at(RCB* rcb, int32_t offset, void* bytes, int32_t count) {
  if (rioStatus st = rio_seek_to(rcb, rcb->input, offset)) return st;
  if (rioStreamRead(bytes, count, rcb->input) != count)
    return rioRecordError(rcb, RIO_UNEXPECTED_EOF);
  return RIO_OK;
}

// Takes 64-bit sizes so that the range is tested before they are narrowed; the RCB is changed only
// when both pass.
rioStatus rio_check_page_size(RCB* rcb, int64_t columns, int64_t rows) {
  if (columns < 1 || columns > INT32_MAX || rows < 1 || rows > INT32_MAX)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  rcb->columns = int32_t(columns);
  rcb->rows = int32_t(rows);
  return RIO_OK;
}

rioStatus rio_patch_output(RCB* rcb, int32_t offset, const void* bytes, int32_t count) {
  rioStream* s = rcb->output;
  const int32_t end = rioStreamTell(s);
  // With the buffer starting at file offset 4096, a patch at 5000 goes to base + 904 and needs no
  // seek.
  if (offset >= s->position && offset + count <= end) {
    std::memcpy(s->base + (offset - s->position), bytes, size_t(count));
    return RIO_OK;
  }
  // Seeking restarts the stream's record of failed writes: look at it first.
  if (!s->ok) return rioRecordError(rcb, RIO_IO_ERROR);
  if (rioStreamMakeSeekable(s) != RIO_SEEK_OK) return rioRecordError(rcb, RIO_BAD_ROWS);
  if (rioStreamSeek(s, offset) != RIO_SEEK_OK || rioStreamWrite(bytes, count, s) != count ||
      rioStreamSeek(s, end) != RIO_SEEK_OK || !s->ok)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}
