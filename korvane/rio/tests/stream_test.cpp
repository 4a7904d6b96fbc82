// The buffered raster stream: reads and writes across buffer refills, seeks in
// and out of the buffered window, spooling of pipes, copying, strips, bit
// reversal and the replaceable writer.
#include <fcntl.h>
#include <numeric>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "korvane/rio/tests/rio_test_support.h"

using namespace riotest;
using testsupport::ScratchHeap;

namespace {

Bytes counting(size_t n) {
  Bytes b(n);
  // The i / 251 term breaks the period of 256, so bytes one buffer of 16384 apart differ by 65 or
  // 66 and a wrong refill shows.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + i / 251);
  return b;
}

// A pipe whose write end a child process fills with the bytes; the read end
// as a C stream.
struct Pipe {
  FILE* read = nullptr;
  pid_t child = -1;
  // A child does the writing because a pipe holds only so much; the test could block on its own
  // 70000 bytes before it came to read them. The fork copies the bytes, so a temporary may be
  // passed.
  explicit Pipe(const Bytes& bytes) {
    int fd[2];
    EXPECT_EQ(pipe(fd), 0);
    child = fork();
    if (child == 0) {
      // With the read end open here, the child would not notice the test closing its own and could
      // block for ever.
      close(fd[0]);
      size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = write(fd[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) _exit(1);
        done += size_t(n);
      }
      // _exit skips the exit handlers and buffered output that the child inherited from the test.
      _exit(0);
    }
    // Otherwise the test itself would hold a write end and never see the end of the data.
    close(fd[1]);
    read = fdopen(fd[0], "rb");
  }
  ~Pipe() {
    // Closed before the wait, since a child still writing into a full pipe would never end.
    fclose(read);
    int status = 0;
    waitpid(child, &status, 0);
  }
};

// The read end of a pipe that another stream writes into, drained by a child
// that copies everything into a temporary file we can inspect afterwards.
struct PipeSink {
  FILE* write = nullptr;
  // Created before the fork, so child and test share the one open file.
  FILE* captured = tmpfile();
  pid_t child = -1;
  PipeSink() {
    int fd[2];
    EXPECT_EQ(pipe(fd), 0);
    int out = fileno(captured);
    child = fork();
    if (child == 0) {
      // The child's read returns 0 only when every write end is closed, its own copy included.
      close(fd[1]);
      char buf[4096];
      for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;)
        if (::write(out, buf, size_t(n)) != n) _exit(1);
      _exit(0);
    }
    close(fd[0]);
    write = fdopen(fd[1], "wb");
  }
  // Call it once, after the last write: closing the end lets the child finish, and waiting for it
  // makes the captured file complete.
  Bytes finish() {
    fclose(write);
    // Tells the destructor that the end is already closed.
    write = nullptr;
    int status = 0;
    waitpid(child, &status, 0);
    return fileBytes(captured);
  }
  ~PipeSink() {
    if (write) fclose(write);
    fclose(captured);
  }
};

size_t countTempFiles() {
  // tmpfile() files are unlinked at once, so a leaked spool file can only be
  // seen as an open descriptor; count the process's descriptors instead.
  size_t n = 0;
  // Closed descriptors make fcntl fail. Only the difference between two counts has a meaning.
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) != -1) ++n;
  return n;
}

}  // namespace

class StreamTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(StreamTest, ReadDeliversWhatThereIsAcrossRefills) {
  Bytes data = counting(40000);
  FILE* f = fileWith(data);
  rioStream* s = rioOpenStream(f, "r");
  ASSERT_NE(s, nullptr);
  Bytes got(40010);
  EXPECT_EQ(rioStreamRead(got.data(), 7, s), 7);
  EXPECT_EQ(rioStreamTell(s), 7);
  // 39993 bytes are left after the first 7, so the request for 40003 comes back 10 short.
  EXPECT_EQ(rioStreamRead(got.data() + 7, 40003, s), 39993);
  got.resize(40000);
  EXPECT_EQ(got, data);
  EXPECT_EQ(rioStreamRead(got.data(), 1, s), 0);
  EXPECT_EQ(rioCloseStream(s), 1);
  fclose(f);
}

TEST_F(StreamTest, ShortFileDeliversFewer) {
  FILE* f = fileWith({1, 2, 3});
  rioStream* s = rioOpenStream(f, "rb");
  uint8_t b[5];
  EXPECT_EQ(rioStreamRead(b, 5, s), 3);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, SeekInsideBufferMovesOnlyTheCursor) {
  Bytes data = counting(50000);
  FILE* f = fileWith(data);
  rioStream* s = rioOpenStream(f, "r");
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  uint8_t b[4];
  // Fills the buffer from the start of the file, so offset 100 is already in memory and 30000 is
  // not.
  rioStreamRead(b, 4, s);
  long before = ftell(f);
  ASSERT_EQ(rioStreamSeek(s, 100), RIO_SEEK_OK);
  EXPECT_EQ(ftell(f), before);  // no I/O
  rioStreamRead(b, 1, s);
  EXPECT_EQ(b[0], data[100]);
  // Outside the window: the buffer is emptied and refilled from the offset.
  ASSERT_EQ(rioStreamSeek(s, 30000), RIO_SEEK_OK);
  EXPECT_EQ(rioStreamTell(s), 30000);
  rioStreamRead(b, 2, s);
  EXPECT_EQ(b[0], data[30000]);
  EXPECT_EQ(b[1], data[30001]);
  EXPECT_EQ(rioStreamTell(s), 30002);
  // Lies before the window that now starts at 30000, so this one refills as well.
  ASSERT_EQ(rioStreamSeek(s, 5), RIO_SEEK_OK);
  rioStreamRead(b, 1, s);
  EXPECT_EQ(b[0], data[5]);
  EXPECT_EQ(rioStreamSeek(s, -4), RIO_SEEK_FAILED);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, SeekNeedsSeekable) {
  FILE* f = fileWith({1, 2});
  rioStream* s = rioOpenStream(f, "r");
  EXPECT_EQ(rioStreamSeek(s, 0), RIO_SEEK_NOT_SEEKABLE);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, WriteFlushesAndSeeksOverwrite) {
  FILE* f = tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  Bytes data = counting(20000);
  EXPECT_EQ(rioStreamWrite(data.data(), 20000, s), 20000);
  EXPECT_EQ(rioStreamTell(s), 20000);
  // The first 16384 bytes have already gone to the file, so the two new bytes must overwrite them
  // there; the seek writes out the remainder before it moves.
  ASSERT_EQ(rioStreamSeek(s, 10), RIO_SEEK_OK);
  uint8_t x[2] = {0xEE, 0xFF};
  rioStreamWrite(x, 2, s);
  EXPECT_EQ(rioStreamTell(s), 12);
  EXPECT_EQ(rioCloseStream(s), 1);
  data[10] = 0xEE;
  data[11] = 0xFF;
  EXPECT_EQ(fileBytes(f), data);
  fclose(f);
}

namespace {
size_t failingWriter(const void*, size_t, size_t, void*) { return 0; }
size_t halfWriter(const void* b, size_t size, size_t count, void* arg) {
  return fwrite(b, size, count / 2, static_cast<FILE*>(arg));
}
// Ignores the size, so it relies on being called with elements of one byte.
size_t memoryWriter(const void* b, size_t, size_t count, void* arg) {
  auto* v = static_cast<Bytes*>(arg);
  v->insert(v->end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + count);
  return count;
}
}  // namespace

TEST_F(StreamTest, ShortWriteClearsOkUntilTheNextSeek) {
  FILE* f = tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  ASSERT_EQ(rioStreamSetWriter(s, halfWriter, f), 1);
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  uint8_t b[100] = {};
  rioStreamWrite(b, 100, s);
  // The writer takes 50 of the 100 bytes, which clears ok.
  rioStreamFlush(s);
  EXPECT_EQ(s->ok, 0);
  // A seek restarts the record: only the writes since it count at close. The
  // flush inside the seek has nothing left to write, so it does not fail.
  EXPECT_EQ(rioStreamSeek(s, 0), RIO_SEEK_OK);
  EXPECT_EQ(rioCloseStream(s), 1);
  fclose(f);
}

TEST_F(StreamTest, WriterReplacementOnlyBeforeFirstUse) {
  Bytes sink;
  rioStream* s = rioOpenStream(nullptr, "w");
  ASSERT_EQ(rioStreamSetWriter(s, memoryWriter, &sink), 1);
  rioStreamWrite("abc", 3, s);
  rioStreamFlush(s);
  // Bytes have gone out through the first writer, so it stays, and de follows abc into the same
  // sink.
  EXPECT_EQ(rioStreamSetWriter(s, failingWriter, nullptr), 0);
  rioStreamWrite("de", 2, s);
  EXPECT_EQ(rioCloseStream(s), 1);
  EXPECT_EQ(sink, (Bytes{'a', 'b', 'c', 'd', 'e'}));

  FILE* f = fileWith({1});
  rioStream* r = rioOpenStream(f, "r");
  EXPECT_EQ(rioStreamSetWriter(r, memoryWriter, &sink), 0);
  rioCloseStream(r);
  fclose(f);
}

TEST_F(StreamTest, FailingWriterMakesCloseReportFailure) {
  rioStream* s = rioOpenStream(nullptr, "w");
  rioStreamSetWriter(s, failingWriter, nullptr);
  uint8_t b[10] = {};
  // The buffer takes the bytes; the loss shows at the flush inside close.
  EXPECT_EQ(rioStreamWrite(b, 10, s), 10);
  EXPECT_EQ(rioCloseStream(s), 0);
}

TEST_F(StreamTest, WriteLargerThanBufferStopsWhenNothingIsTaken) {
  rioStream* s = rioOpenStream(nullptr, "w");
  rioStreamSetWriter(s, failingWriter, nullptr);
  Bytes b(RIO_STREAM_BUFFER_BYTES + 10);
  // The count is of bytes the buffer accepted: all 16384 fit, the flush moves nothing, and the
  // last 10 find no room.
  EXPECT_EQ(rioStreamWrite(b.data(), int32_t(b.size()), s), RIO_STREAM_BUFFER_BYTES);
  EXPECT_EQ(rioCloseStream(s), 0);
}

TEST_F(StreamTest, PipeInputIsSpooledAndSeekable) {
  Bytes data = counting(70000);
  Pipe p(data);
  // Taken after the pipe is made, so that the spool file is the only difference.
  size_t fdsBefore = countTempFiles();
  rioStream* s = rioOpenStream(p.read, "r");
  uint8_t head[5];
  ASSERT_EQ(rioStreamRead(head, 5, s), 5);  // as detection does
  // The 5 bytes are gone from the pipe but still in the buffer, so the spool can begin with them;
  // the rest of the pipe follows.
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  EXPECT_EQ(s->spooled, 1);
  EXPECT_EQ(countTempFiles(), fdsBefore + 1);
  ASSERT_EQ(rioStreamSeek(s, 0), RIO_SEEK_OK);
  Bytes got(70000);
  EXPECT_EQ(rioStreamRead(got.data(), 70000, s), 70000);
  EXPECT_EQ(got, data);
  ASSERT_EQ(rioStreamSeek(s, 65000), RIO_SEEK_OK);
  rioStreamRead(head, 1, s);
  EXPECT_EQ(head[0], data[65000]);
  ASSERT_EQ(rioStreamSeek(s, 3), RIO_SEEK_OK);
  rioStreamRead(head, 1, s);
  EXPECT_EQ(head[0], data[3]);
  rioCloseStream(s);
  EXPECT_EQ(countTempFiles(), fdsBefore);  // the spool file went with the stream
}

TEST_F(StreamTest, PipeSpooledBeforeAnyReadStartsAtItsFirstByte) {
  Bytes data = counting(300);
  Pipe p(data);
  rioStream* s = rioOpenStream(p.read, "r");
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  ASSERT_EQ(rioStreamSeek(s, 0), RIO_SEEK_OK);
  Bytes got(400);
  EXPECT_EQ(rioStreamRead(got.data(), 400, s), 300);
  got.resize(300);
  EXPECT_EQ(got, data);
  rioCloseStream(s);
}

TEST_F(StreamTest, PipeTooFarReadCannotBeSpooled) {
  Bytes data = counting(40000);
  Pipe p(data);
  rioStream* s = rioOpenStream(p.read, "r");
  Bytes got(20000);
  // 20000 bytes take more than one buffer, so the first 16384 have been overwritten and cannot be
  // replayed.
  rioStreamRead(got.data(), 20000, s);
  EXPECT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_TOO_LATE);
  EXPECT_EQ(s->spooled, 0);
  rioCloseStream(s);
}

TEST_F(StreamTest, PipeReadToItsEndCannotBeSpooled) {
  // The fill that met the end emptied the buffer: nothing is left to replay.
  Pipe p(counting(100));
  rioStream* s = rioOpenStream(p.read, "r");
  uint8_t b[200];
  // Asking for more than the 100 bytes makes the stream look again and meet the end.
  EXPECT_EQ(rioStreamRead(b, 200, s), 100);
  EXPECT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_TOO_LATE);
  rioCloseStream(s);
}

TEST_F(StreamTest, RegularFileIsSeekableWithoutSpool) {
  FILE* f = fileWith({1, 2, 3});
  rioStream* s = rioOpenStream(f, "r");
  EXPECT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  EXPECT_EQ(s->spooled, 0);
  EXPECT_EQ(s->spoolFile, nullptr);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, TerminalIsNotSeekable) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo terminal";
  // The other side of a pseudo terminal can be opened only after these two calls.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  FILE* tty = fopen(ptsname(master), "r");
  ASSERT_NE(tty, nullptr);
  rioStream* s = rioOpenStream(tty, "r");
  EXPECT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_TERMINAL);
  rioCloseStream(s);
  fclose(tty);
  close(master);
}

TEST_F(StreamTest, SpooledWriteReachesThePipeOnlyAtClose) {
  PipeSink sink;
  rioStream* s = rioOpenStream(sink.write, "w");
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  EXPECT_EQ(s->spooled, 1);
  Bytes data = counting(40000);
  rioStreamWrite(data.data(), 40000, s);
  // A format that fills in a length at the front after the data.
  ASSERT_EQ(rioStreamSeek(s, 2), RIO_SEEK_OK);
  uint8_t patch[3] = {9, 9, 9};
  rioStreamWrite(patch, 3, s);
  fflush(sink.write);
  // The close copies the spool into the pipe, already patched.
  EXPECT_EQ(rioCloseStream(s), 1);
  data[2] = data[3] = data[4] = 9;
  EXPECT_EQ(sink.finish(), data);
}

TEST_F(StreamTest, WriteToPipeAfterFlushCannotBeSpooled) {
  PipeSink sink;
  rioStream* s = rioOpenStream(sink.write, "w");
  Bytes data = counting(20000);
  rioStreamWrite(data.data(), 20000, s);
  // 20000 bytes overflow the buffer, so the first 16384 are down the pipe and cannot be taken
  // back; the stream goes on as a plain one and loses nothing.
  EXPECT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_TOO_LATE);
  rioCloseStream(s);
  EXPECT_EQ(sink.finish(), data);
}

TEST_F(StreamTest, CopyWholeRestEndsWithMinusOne) {
  Bytes data = counting(50000);
  FILE* f = fileWith(data);
  FILE* g = tmpfile();
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(g, "w");
  uint8_t skip[10];
  rioStreamRead(skip, 10, in);
  // A counted copy that gets all its bytes answers 0; -1 as the count asks for the rest, and -1 as
  // the answer says the input ended.
  EXPECT_EQ(rioStreamCopy(in, out, 100), 0);
  EXPECT_EQ(rioStreamTell(in), 110);
  EXPECT_EQ(rioStreamCopy(in, out, -1), -1);
  rioCloseStream(in);
  EXPECT_EQ(rioCloseStream(out), 1);
  EXPECT_EQ(fileBytes(g), Bytes(data.begin() + 10, data.end()));
  fclose(f);
  fclose(g);
}

TEST_F(StreamTest, CopyMoreThanThereIs) {
  FILE* f = fileWith({1, 2, 3});
  FILE* g = tmpfile();
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(g, "w");
  EXPECT_EQ(rioStreamCopy(in, out, 10), -1);
  // Nothing asked is nothing missed, so this answers 0 even at the end of the input.
  EXPECT_EQ(rioStreamCopy(in, out, 0), 0);
  rioCloseStream(in);
  rioCloseStream(out);
  EXPECT_EQ(fileBytes(g), (Bytes{1, 2, 3}));
  fclose(f);
  fclose(g);
}

TEST_F(StreamTest, CopyIntoFailingWriterReportsShortWrite) {
  // More than one buffer, so the output has to flush during the copy and the failure cannot wait
  // for the close.
  Bytes data = counting(40000);
  FILE* f = fileWith(data);
  rioStream* in = rioOpenStream(f, "r");
  rioStream* out = rioOpenStream(nullptr, "w");
  rioStreamSetWriter(out, failingWriter, nullptr);
  EXPECT_EQ(rioStreamCopy(in, out, -1), RIO_SEEK_SPOOL_FAILED);
  rioCloseStream(in);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(StreamTest, StripsDivideTheBufferOrTakeANewBlock) {
  FILE* f = fileWith(counting(10));
  rioStream* s = rioOpenStream(f, "r");
  // The least size asked for, 100, is below an equal share of the buffer, so each strip gets the
  // share: 16384 / 3 is 5461.
  ASSERT_EQ(rioStreamSetStrips(s, 3, 100), 1);
  EXPECT_EQ(s->length, 5461);
  EXPECT_EQ(s->stripCount, 3);
  EXPECT_EQ(rioStreamSetStrips(s, 2, 10), 0);  // already set
  rioCloseStream(s);

  s = rioOpenStream(f, "r");
  // 3 strips of 8000 need 24000 bytes, more than the buffer, so a new block is taken and split at
  // the size asked for.
  ASSERT_EQ(rioStreamSetStrips(s, 3, 8000), 1);
  EXPECT_EQ(s->length, 8000);
  EXPECT_EQ(s->strips[2].start - s->strips[0].start, 16000);
  rioCloseStream(s);

  s = rioOpenStream(f, "r");
  ASSERT_EQ(rioStreamSetStrips(s, 2, 9001), 1);
  EXPECT_EQ(s->length, 9004);  // rounded up to whole 4-byte words
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, StripCountOfZeroOrLessIsRefused) {
  FILE* f = fileWith(counting(10));
  rioStream* s = rioOpenStream(f, "r");
  EXPECT_EQ(rioStreamSetStrips(s, 0, 100), 0);
  EXPECT_EQ(rioStreamSetStrips(s, -2, 100), 0);
  EXPECT_EQ(s->stripCount, 0);
  uint8_t b[10];
  EXPECT_EQ(rioStreamRead(b, 10, s), 10);  // still a working stream
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, StripsReadInterleavedRegions) {
  Bytes data = counting(100000);
  FILE* f = fileWith(data);
  rioStream* s = rioOpenStream(f, "r");
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  // Each strip gets 5461 bytes, and the 9 turns of 700 read 6300 from each, so every strip has to
  // refill while the others hold their places.
  ASSERT_EQ(rioStreamSetStrips(s, 3, 1000), 1);
  const int32_t offsets[3] = {100, 40000, 90000};
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(rioStreamSetStripOffset(s, i, offsets[i]), 1);
  // Take 6000 bytes from each strip in turns of 700, more than one buffer each.
  Bytes got[3];
  for (int round = 0; round < 9; ++round)
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(rioStreamSelectStrip(s, i), 1);
      uint8_t b[700];
      ASSERT_EQ(rioStreamRead(b, 700, s), 700);
      got[i].insert(got[i].end(), b, b + 700);
    }
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(got[i], Bytes(data.begin() + offsets[i], data.begin() + offsets[i] + 6300)) << i;
  EXPECT_EQ(rioStreamSelectStrip(s, 3), 0);
  EXPECT_EQ(rioStreamSetStripOffset(s, 3, 0), 0);
  EXPECT_EQ(rioStreamSelectStrip(s, -1), 0);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, StripBlockAllocationFailureKeepsTheStream) {
  FILE* f = fileWith(counting(10));
  rioStream* s = rioOpenStream(f, "r");
  heapFailAt(2);  // the strip table is taken, the new block is not
  // 4 strips of 10000 do not fit in the buffer, which makes the second allocation necessary. The
  // old buffer has to stay in use when it fails.
  EXPECT_EQ(rioStreamSetStrips(s, 4, 10000), 0);
  heapFailAt(0);
  uint8_t b[10];
  EXPECT_EQ(rioStreamRead(b, 10, s), 10);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, OpenWithoutMemoryAnswersNull) {
  // Opening takes two blocks, and each is made to fail in turn.
  for (long step = 1; step <= 2; ++step) {
    heapFailAt(step);
    EXPECT_EQ(rioOpenStream(nullptr, "w"), nullptr) << step;
  }
  heapFailAt(0);
}

TEST_F(StreamTest, BitReversalAllOrCounted) {
  EXPECT_EQ(rioBitReverseTable[0x01], 0x80);
  EXPECT_EQ(rioBitReverseTable[0x0F], 0xF0);
  // 1010 0000 read backwards is 0000 0101.
  EXPECT_EQ(rioBitReverseTable[0xA0], 0x05);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rioBitReverseTable[rioBitReverseTable[i]], i);

  FILE* f = fileWith({0x01, 0x02, 0x03, 0x80, 0xC0});
  rioStream* s = rioOpenStream(f, "r");
  // The reversal works on bytes already in the buffer, so they are fetched first.
  rioStreamFill(s);
  rioStreamSetReverseCount(s, 2);
  rioStreamReverseBits(s);
  EXPECT_EQ(s->reverseCount, 0);
  rioStreamReverseBits(s);  // nothing left to reverse
  uint8_t b[5];
  rioStreamRead(b, 5, s);
  EXPECT_EQ(Bytes(b, b + 5), (Bytes{0x80, 0x40, 0x03, 0x80, 0xC0}));
  EXPECT_EQ(rioStreamSetReverseAll(s), s);
  ASSERT_EQ(rioStreamMakeSeekable(s), RIO_SEEK_OK);
  // The seek stays inside the buffer, which keeps its bytes as reversed before: 80 40 03 80 C0.
  // Reversing from offset 1 turns 40 back into 02 and gives C0, 01 and 03 for the others.
  rioStreamSeek(s, 1);
  rioStreamReverseBits(s);
  rioStreamRead(b, 4, s);
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x02, 0xC0, 0x01, 0x03}));
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, DrainReadsToTheEnd) {
  FILE* f = fileWith(counting(40000));
  rioStream* s = rioOpenStream(f, "r");
  EXPECT_EQ(rioStreamDrain(s), 0);
  uint8_t b;
  EXPECT_EQ(rioStreamRead(&b, 1, s), 0);
  EXPECT_EQ(rioStreamTell(s), 40000);
  rioCloseStream(s);
  fclose(f);
}

TEST_F(StreamTest, WrongDirectionDoesNothing) {
  FILE* f = fileWith({1, 2});
  rioStream* r = rioOpenStream(f, "r");
  EXPECT_EQ(rioStreamWrite("x", 1, r), 0);
  EXPECT_EQ(rioStreamFlush(r), 0);
  rioStream* w = rioOpenStream(f, "w");
  uint8_t b;
  EXPECT_EQ(rioStreamRead(&b, 1, w), 0);
  EXPECT_EQ(rioStreamFill(w), 0);
  EXPECT_EQ(rioStreamDrain(w), 0);
  EXPECT_EQ(rioStreamWrite("xy", 2, w), 2);  // still a working writer
  rioCloseStream(r);
  rioCloseStream(w);
  fclose(f);
}
