// The buffered raster stream: buffer life, reading, writing, seeking, spooling
// of pipes, copying and the replaceable writer. Strips and bit reversal live in
// riostrips.cpp.
#include "korvane/rio/riostream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "korvane/rastheap.h"

namespace {

// Gives fwrite the writer's signature, so the default output and one set by rioStreamSetWriter are
// called the same way.
size_t fwriteToFile(const void* buffer, size_t size, size_t count, void* arg) {
  return fwrite(buffer, size, count, static_cast<FILE*>(arg));
}

// On a read stream this counts the bytes of the last fill, consumed ones included, so position
// minus this value is the file offset of base.
int32_t buffered(const rioStream* s) { return static_cast<int32_t>(s->limit - s->base); }

// Once a pipe is spooled, fills and seeks must go to the temporary file, since the pipe itself
// cannot be repositioned.
FILE* source(const rioStream* s) { return s->spooled ? s->spoolFile : s->file; }

// Offsets are 32-bit: a stream stops at 2 GB instead of wrapping.
int32_t roomBeforeLimit(int32_t position, int32_t wanted) {
  // At position 2147483000 a request for 4096 bytes is cut to 647.
  return std::min<int32_t>(wanted, INT32_MAX - position);
}

void closeSpool(rioStream* s) {
  if (s->spoolFile) fclose(s->spoolFile);  // tmpfile: the file goes with its stream
  s->spoolFile = nullptr;
  s->spooled = 0;
}

}  // namespace

// Any mode not starting with 'r', a null one included, opens for writing. The stream starts as not
// seekable, whatever the file is, until rioStreamMakeSeekable has been called. Null means one of
// the two allocations failed.
rioStream* rioOpenStream(FILE* file, const char* mode) {
  auto* s = static_cast<rioStream*>(heap_alloc_zeroed(1, sizeof(rioStream)));
  if (!s) return nullptr;
  s->base = static_cast<uint8_t*>(heap_alloc(RIO_STREAM_BUFFER_BYTES));
  if (!s->base) {
    heap_free(s);
    return nullptr;
  }
  s->file = file;
  s->ok = 1;
  s->reverseAll = 1;
  s->length = RIO_STREAM_BUFFER_BYTES;
  if (mode && mode[0] == 'r') {
    s->mode = RIO_STREAM_READ;
    // Empty at the start of the file: nothing is buffered yet, so spooling a
    // pipe before the first read copies no stale buffer bytes.
    s->cur = s->limit = s->base;
  } else {
    s->mode = RIO_STREAM_WRITE;
    s->cur = s->base;
    s->limit = s->base + s->length;
    s->writeFn = fwriteToFile;
    s->writeArg = file;
  }
  return s;
}

// Answers the ok flag, so 0 reports a failed write; a null stream also answers 0. The FILE given
// at open is not closed here.
int32_t rioCloseStream(rioStream* s) {
  if (!s) return 0;
  if (s->mode == RIO_STREAM_READ) {
    closeSpool(s);
  } else {
    // The flush comes first because on a spooled stream it moves the last buffered bytes into the
    // spool, which is then replayed from its start to the real writer. The emptied buffer serves
    // as the copy buffer.
    rioStreamFlush(s);
    if (s->spooled && s->base) {
      rewind(s->spoolFile);
      for (;;) {
        size_t n = fread(s->base, 1, size_t(s->length), s->spoolFile);
        if (n == 0) break;
        s->written = 1;
        if (s->writeFn(s->base, 1, n, s->writeArg) < n) s->ok = 0;
      }
    }
    closeSpool(s);
  }
  // With strips, the block to release is the one the first strip starts at, and base is not freed
  // separately.
  if (s->strips) {
    heap_free(s->strips[0].start);
    heap_free(s->strips);
  } else {
    heap_free(s->base);
  }
  int32_t ok = s->ok;
  heap_free(s);
  return ok;
}

int32_t rioStreamFill(rioStream* s) {
  if (s->mode != RIO_STREAM_READ) return 0;
  // A seek outside the buffer changes position but not fillPosition, so the file is placed again
  // before reading. In sequential reading the two stay equal, which lets a pipe fill without a
  // seek.
  if (s->position != s->fillPosition && rioStreamSeek(s, s->position) != RIO_SEEK_OK) return 0;
  FILE* from = source(s);
  int32_t want = roomBeforeLimit(s->position, s->length);
  // End of file, a read error, a missing buffer and the 2 GB limit all give 0 here, which callers
  // take as the end of input.
  size_t n = (from && s->base && want > 0) ? fread(s->base, 1, size_t(want), from) : 0;
  s->cur = s->base;
  s->limit = s->base + n;
  s->position += static_cast<int32_t>(n);
  s->fillPosition = s->position;
  return static_cast<int32_t>(n);
}

int32_t rioStreamFlush(rioStream* s) {
  if (s->mode != RIO_STREAM_WRITE) return 0;
  int32_t n = roomBeforeLimit(s->position, static_cast<int32_t>(s->cur - s->base));
  size_t taken = 0;
  if (s->spooled) {
    if (n > 0) taken = fwrite(s->base, 1, size_t(n), s->spoolFile);
  } else {
    s->written = 1;
    if (n > 0) taken = s->writeFn(s->base, 1, size_t(n), s->writeArg);
  }
  // The comparison uses the full pending count, not n, so bytes cut off by the 2 GB limit also
  // clear ok. The buffer is emptied even after a short write, while position counts only the bytes
  // taken.
  if (taken < size_t(s->cur - s->base)) s->ok = 0;
  s->cur = s->base;
  s->position += static_cast<int32_t>(taken);
  return static_cast<int32_t>(taken);
}

int32_t rioStreamRead(void* destination, int32_t count, rioStream* s) {
  if (s->mode != RIO_STREAM_READ || count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  int32_t got = 0;
  for (;;) {
    int32_t n = std::min<int32_t>(count - got, static_cast<int32_t>(s->limit - s->cur));
    if (n > 0) {
      std::memcpy(out + got, s->cur, size_t(n));
      s->cur += n;
      got += n;
    }
    // With 100 bytes buffered and 300 wanted, the first pass copies 100, the fill brings more and
    // the next pass goes on from there. A short count means that a fill brought nothing.
    if (got == count || rioStreamFill(s) <= 0) return got;
  }
}

int32_t rioStreamWrite(const void* source, int32_t count, rioStream* s) {
  if (s->mode != RIO_STREAM_WRITE || count <= 0 || !s->base) return 0;
  auto* in = static_cast<const uint8_t*>(source);
  int32_t put = 0;
  for (;;) {
    int32_t n = std::min<int32_t>(count - put, static_cast<int32_t>(s->limit - s->cur));
    if (n > 0) {
      std::memcpy(s->cur, in + put, size_t(n));
      s->cur += n;
      put += n;
    }
    // Flushes only when bytes remain and the buffer is full, so a write that exactly fills it
    // leaves it pending. The count returned includes bytes still buffered; a later failure shows
    // in ok.
    if (put == count || rioStreamFlush(s) <= 0) return put;
  }
}

int32_t rioStreamDrain(rioStream* s) {
  while (rioStreamFill(s) > 0) {
  }
  return 0;
}

int32_t rioStreamSeek(rioStream* s, int32_t offset) {
  if (!s->seekable) return RIO_SEEK_NOT_SEEKABLE;
  if (s->mode == RIO_STREAM_READ) {
    // After a fill of 4096 bytes that ended at position 8192, the window is 4096 to 8191: offset
    // 5000 only moves cur to base + 904.
    int32_t windowStart = s->position - buffered(s);
    if (offset >= windowStart && offset < s->position) {
      s->cur = s->base + (offset - windowStart);
      return RIO_SEEK_OK;
    }
    int failed = fseek(source(s), offset, SEEK_SET);
    s->position = offset;
    s->cur = s->limit;
    return failed ? RIO_SEEK_FAILED : RIO_SEEK_OK;
  }
  s->ok = 1;
  rioStreamFlush(s);
  if (!s->ok) return RIO_SEEK_FLUSH_SHORT;
  int failed = fseek(source(s), offset, SEEK_SET);
  s->position = offset;
  return failed ? RIO_SEEK_FAILED : RIO_SEEK_OK;
}

// Position marks the end of the buffer when reading but its start when writing. A writer at
// position 4096 with 10 bytes pending is at 4106.
int32_t rioStreamTell(const rioStream* s) {
  if (s->mode == RIO_STREAM_READ) return s->position - buffered(s) + int32_t(s->cur - s->base);
  return s->position + int32_t(s->cur - s->base);
}

int64_t rioStreamSize(rioStream* s) {
  if (!s || s->mode != RIO_STREAM_READ || !source(s)) return -1;
  FILE* f = source(s);
  // The file position is saved and put back, so the next fill continues where the last one ended.
  // On a pipe ftell fails and the answer is -1.
  const long at = ftell(f);
  if (at < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = ftell(f);
  if (fseek(f, at, SEEK_SET) != 0) return -1;
  return end;
}

int32_t rioStreamMakeSeekable(rioStream* s) {
  if (s->seekable) return RIO_SEEK_OK;
  if (s->file) {
    if (isatty(fileno(s->file))) return RIO_SEEK_TERMINAL;
    // A seek by 0 from the current place tests the file without moving it.
    if (fseek(s->file, 0, SEEK_CUR) == 0) {
      s->seekable = 1;
      return RIO_SEEK_OK;
    }
  }
  // A pipe. Its bytes can be replayed only while none has left the buffer; the
  // stream counts them itself, since a pipe has no file position to ask for.
  bool lost = s->mode == RIO_STREAM_READ ? s->position > buffered(s) : s->position > 0;
  // When reading, position 4096 with 4096 bytes buffered still holds everything from byte 0;
  // position 8192 with 4096 buffered has lost the first half.
  if (lost) return RIO_SEEK_TOO_LATE;
  s->spoolFile = tmpfile();
  if (!s->spoolFile) return RIO_SEEK_NO_SPOOL;
  s->spooled = 1;
  if (s->mode == RIO_STREAM_READ) {
    size_t total = size_t(buffered(s));
    bool copied = fwrite(s->base, 1, total, s->spoolFile) == total;
    while (copied && s->file) {
      size_t n = fread(s->base, 1, size_t(s->length), s->file);
      if (n == 0) break;
      copied = fwrite(s->base, 1, n, s->spoolFile) == n;
      total += n;
    }
    if (copied) {
      rewind(s->spoolFile);
      // Equal positions keep the fill from seeking, which would be refused while seekable is still
      // 0. The fill reads from the spool because spooled is already set, and leaves the stream at
      // offset 0.
      s->position = s->fillPosition = 0;
      copied = size_t(rioStreamFill(s)) == std::min(total, size_t(s->length));
    }
    if (!copied) {
      closeSpool(s);
      return RIO_SEEK_SPOOL_FAILED;
    }
  }
  s->seekable = 1;
  return RIO_SEEK_OK;
}

int32_t rioStreamCopy(rioStream* in, rioStream* out, int32_t count) {
  if (in->mode != RIO_STREAM_READ || out->mode != RIO_STREAM_WRITE) return RIO_SEEK_SPOOL_FAILED;
  // A negative count becomes INT32_MAX. An input that ends before the count is reached gives -1,
  // with the bytes up to there already copied.
  int32_t remaining = count < 0 ? INT32_MAX : count;
  if (remaining > 0 && in->cur == in->limit) rioStreamFill(in);
  while (remaining > 0) {
    int32_t n = std::min<int32_t>(remaining, static_cast<int32_t>(in->limit - in->cur));
    if (n == 0) return -1;
    int32_t put = rioStreamWrite(in->cur, n, out);
    in->cur += n;
    if (put < n) return RIO_SEEK_SPOOL_FAILED;
    remaining -= n;
    // Bytes still remaining mean that n took the whole buffer, so this fill discards nothing
    // unread.
    if (remaining > 0) rioStreamFill(in);
  }
  return 0;
}

// Refused after the first unspooled flush, so that output is not split between two writers. Bytes
// still buffered or spooled go to the new writer.
int32_t rioStreamSetWriter(rioStream* s, rioStreamWriteFunc fn, void* arg) {
  if (s->mode != RIO_STREAM_WRITE || s->written) return 0;
  s->writeFn = fn;
  s->writeArg = arg;
  return 1;
}
