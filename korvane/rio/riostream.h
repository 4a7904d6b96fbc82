// The buffered byte stream under every raster file: a reader or writer over a
// caller's C stream with one 16 384-byte buffer, absolute seeks that stay in
// the buffer when they can, spooling of pipes through a temporary file, a
// replaceable write function, independent read buffers (strips) and in-place
// bit reversal for codings stored least significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int32_t RIO_STREAM_BUFFER_BYTES = 16384;
// Room for the detail text a reader may record with its first error.
constexpr int32_t RIO_ERROR_DETAIL_BYTES = 96;

// Write function with the shape of fwrite: (buffer, element size, count, argument).
typedef size_t (*rioStreamWriteFunc)(const void* buffer, size_t size, size_t count, void* arg);

struct rioStreamStrip {
  int32_t position;  // the strip's own saved stream position
  uint8_t* start;    // first byte of the strip's buffer
  uint8_t* cur;      // saved cursor
  uint8_t* limit;    // saved limit
};

struct rioStream {
  uint8_t* base;   // first byte of the current buffer (of the current strip)
  uint8_t* cur;    // next byte to read, or next free byte to write
  uint8_t* limit;  // read: past the last buffered byte; write: past the buffer
  FILE* file;      // the caller's stream; never closed here
  uint32_t mode;   // RIO_STREAM_READ or RIO_STREAM_WRITE
  int32_t reverseAll;    // 1: reversal applies to every buffered byte
  int32_t reverseCount;  // bytes still to reverse when reverseAll is 0
  int32_t ok;            // cleared when a flush hands over fewer bytes than it had
  int32_t seekable;
  int32_t spooled;       // data goes through spoolFile
  // Read: file offset just past the buffered bytes; write: file offset of base.
  // Counted by the stream itself, never asked of the C library (pipes have none).
  int32_t position;
  FILE* spoolFile;       // anonymous temporary file (tmpfile), gone when closed
  rioStreamWriteFunc writeFn;
  void* writeArg;
  int32_t written;       // writeFn has been called
  int32_t strip;         // current strip
  int32_t stripCount;    // 0: strips not in use
  int32_t length;        // bytes of one buffer: 16 384 or the strip length
  rioStreamStrip* strips;
  int32_t fillPosition;  // position right after the last fill (read mode)
  // Why the last open of a file over this stream failed, in words, when its
  // reader said more than its status (the control block is gone by then).
  char errorDetail[RIO_ERROR_DETAIL_BYTES];
};

constexpr uint32_t RIO_STREAM_READ = 0;
constexpr uint32_t RIO_STREAM_WRITE = 1;

// Results of rioStreamMakeSeekable, rioStreamSeek and rioStreamCopy (their own
// codes, not rioStatus values).
enum : int32_t {
  RIO_SEEK_OK = 0,
  RIO_SEEK_TERMINAL = 1,       // MakeSeekable: the file is a terminal
  RIO_SEEK_TOO_LATE = 2,       // MakeSeekable: bytes already gone from the buffer
  RIO_SEEK_NO_SPOOL = 3,       // MakeSeekable: spool file not created
  RIO_SEEK_SPOOL_FAILED = 4,   // MakeSeekable: spool copy failed; Copy: short write
  RIO_SEEK_NOT_SEEKABLE = 5,   // Seek
  RIO_SEEK_FAILED = 6,         // Seek: the file seek failed
  RIO_SEEK_FLUSH_SHORT = 7,    // Seek: the flush before the seek fell short
};

// Entry i holds i with its eight bits in reverse order.
extern const uint8_t rioBitReverseTable[256];

// Mode "r..." reads, anything else writes. Null when memory (rastHeap) fails.
rioStream* rioOpenStream(FILE* file, const char* mode);
// 1 when every write since open (or the last seek) succeeded; frees the stream.
int32_t rioCloseStream(rioStream* stream);

int32_t rioStreamRead(void* destination, int32_t count, rioStream* stream);
int32_t rioStreamWrite(const void* source, int32_t count, rioStream* stream);
int32_t rioStreamFill(rioStream* stream);
int32_t rioStreamFlush(rioStream* stream);
int32_t rioStreamDrain(rioStream* stream);

int32_t rioStreamMakeSeekable(rioStream* stream);
int32_t rioStreamSeek(rioStream* stream, int32_t offset);
int32_t rioStreamTell(const rioStream* stream);
// Bytes in a read stream's file (its spool for a spooled pipe), so that a
// reader can weigh the sizes a header declares against the data there is;
// -1 when the stream cannot say (an unspooled pipe).
int64_t rioStreamSize(rioStream* stream);
// count < 0 copies the rest of the input (and so ends with -1).
int32_t rioStreamCopy(rioStream* input, rioStream* output, int32_t count);

int32_t rioStreamSetWriter(rioStream* stream, rioStreamWriteFunc fn, void* arg);

int32_t rioStreamSetStrips(rioStream* stream, int32_t count, int32_t minimumLength);
int32_t rioStreamSetStripOffset(rioStream* stream, int32_t strip, int32_t offset);
int32_t rioStreamSelectStrip(rioStream* stream, int32_t strip);

void rioStreamSetReverseCount(rioStream* stream, int32_t count);
rioStream* rioStreamSetReverseAll(rioStream* stream);
// Reverses the bits of the bytes from cur on (all of them, or the next
// reverseCount); drivers call it right after a fill.
void rioStreamReverseBits(rioStream* stream);
