// CALS Type I header records: reading them by position into the RCB (and into
// the "Cals" text block that carries the identifying records to a writer),
// and writing them back blank-padded to 128 bytes each.
#include "korvane/rio/fmt_cals.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rastconvert.h"
#include "korvane/rio/fmt_driver.h"

namespace {

constexpr int32_t kRecord = RIO_CALS_RECORD_BYTES;
constexpr int32_t kTextRecords = 7;
constexpr int32_t kRowCountDigits = 6;  // of record 9, "rpelcnt: cccccc,rrrrrr"  // records 1 to 6 and 11
constexpr char kBlockTag[] = "Cals";
constexpr size_t kBlockTagBytes = sizeof kBlockTag;  // with its NUL
// The largest block the reader makes: the tag and seven whole records.
constexpr size_t kBlockBytes = kBlockTagBytes + kTextRecords * (kRecord + 1);

struct TextRecord {
  const char* keyword;
  size_t offset;  // of the RCB's text field
  size_t width;   // characters the field keeps
};

const TextRecord kTexts[kTextRecords] = {
    {"srcdocid", offsetof(RCB, srcdocid), sizeof(RCB::srcdocid) - 1},
    {"dstdocid", offsetof(RCB, dstdocid), sizeof(RCB::dstdocid) - 1},
    {"txtfilid", offsetof(RCB, txtfilid), sizeof(RCB::txtfilid) - 1},
    {"figid", offsetof(RCB, figid), sizeof(RCB::figid) - 1},
    {"srcgph", offsetof(RCB, srcgph), sizeof(RCB::srcgph) - 1},
    {"doccls", offsetof(RCB, doccls), sizeof(RCB::doccls) - 1},
    {"notes", offsetof(RCB, notes), sizeof(RCB::notes) - 1},
};

char* textField(RCB* rcb, const TextRecord& t) { return reinterpret_cast<char*>(rcb) + t.offset; }

// Index into kTexts of header record k, or -1 when the record is no text.
int textIndex(int record) {
  if (record >= 1 && record <= 6) return record - 1;
  return record == 11 ? 6 : -1;
}

// The value of a record begins two characters after its first colon. A record
// without a colon, or whose text ends at the colon, has the empty value.
const char* valueOf(const char* record) {
  const char* colon = std::strchr(record, ':');
  if (!colon) return "";
  const char* value = colon + 1;
  return *value ? value + 1 : value;
}

void rioCalsAppendText(RCB* rcb, const char* text) {
  char* out = static_cast<char*>(rcb->userData) + rcb->userDataSize;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  std::memcpy(out, text, n);
  out[n] = '\0';
  rcb->userDataSize += n + 1;
}

bool oneOf(long v, std::initializer_list<long> allowed) {
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

rioStatus rioCalsParseRecord(RCB* rcb, int record, const char* value) {
  if (int t = textIndex(record); t >= 0) {
    char* field = textField(rcb, kTexts[t]);
    std::memset(field, 0, kTexts[t].width + 1);
    std::strncpy(field, value, kTexts[t].width);
    return RIO_OK;
  }
  switch (record) {
    case 7:
      if (value[0] != '1') return rioRecordError(rcb, RIO_UNKNOWN_FORMAT);
      return RIO_OK;
    case 8: {
      int path = 0, progression = 0;
      if (std::sscanf(value, "%3d,%3d", &path, &progression) != 2) {
        path = 0;
        progression = 90;
      }
      if (!oneOf(path, {0, 90, 180, 270})) rioRecordWarning(rcb, RIO_BAD_HEADER);
      if (!oneOf(progression, {90, 270})) rioRecordWarning(rcb, RIO_BAD_HEADER);
      rcb->pelPath = path;
      rcb->lineProgression = progression;
      return RIO_OK;
    }
    case 9: {
      int columns = 0, rows = 0;
      if (std::sscanf(value, "%6d,%6d", &columns, &rows) != 2)
        return rioRecordError(rcb, RIO_BAD_HEADER);
      if (columns % 8 != 0) rioRecordWarning(rcb, RIO_BAD_COLUMNS);
      if (columns < 0 || columns > rcb->columns) return rioRecordError(rcb, RIO_BAD_COLUMNS);
      if (rows < 0 || rows > rcb->rows) return rioRecordError(rcb, RIO_BAD_ROWS);
      // A page of no pixels has no rows to hand out.
      if (columns == 0 || rows == 0) return rioRecordError(rcb, RIO_BAD_HEADER);
      rcb->columns = columns;
      rcb->rows = rows;
      return RIO_OK;
    }
    case 10: {
      char* end = nullptr;
      long density = std::strtol(value, &end, 10);
      if (end == value) return rioRecordError(rcb, RIO_BAD_HEADER);
      if (!oneOf(density, {200, 240, 300, 400, 600, 1200})) rioRecordWarning(rcb, RIO_BAD_HEADER);
      rcb->columnDpi = double(density);
      rcb->rowDpi = double(density);
      return RIO_OK;
    }
    default:
      return RIO_OK;
  }
}

// The strings of a caller's "Cals" block, found without reading past it: within
// the block's size when the RCB knows it, else (a block handed over by pointer
// alone) within the longest block the reader makes, whose strings are at most
// one record long.
struct CalsBlock {
  bool valid = false;
  int count = 0;
  const char* text[kTextRecords] = {};
  size_t length[kTextRecords] = {};

  explicit CalsBlock(const RCB* rcb) {
    const char* data = static_cast<const char*>(rcb->userData);
    if (!data) return;
    const bool sized = rcb->userDataSize > 0;
    if (sized) {
      if (rcb->userDataSize < kBlockTagBytes || std::memcmp(data, kBlockTag, kBlockTagBytes) != 0)
        return;
    } else if (std::strncmp(data, kBlockTag, kBlockTagBytes) != 0) {
      return;
    }
    valid = true;
    const char* p = data + kBlockTagBytes;
    const char* end = data + (sized ? rcb->userDataSize : kBlockBytes);
    while (count < kTextRecords && p < end) {
      size_t room = size_t(end - p);
      size_t n = strnlen(p, sized ? room : std::min<size_t>(room, kRecord + 1));
      if (!sized && n > size_t(kRecord)) break;
      text[count] = p;
      length[count] = n;
      ++count;
      p += n + 1;
    }
  }
};

class RecordWriter {
 public:
  explicit RecordWriter(RCB* rcb) : rcb_(rcb) {}

  // Formats one record and writes its first 128 characters; the numbers of
  // a record may lengthen it beyond that, never shorten it.
  template <typename... Args>
  bool put(const char* format, Args... args) {
    char line[512];
    int n = std::snprintf(line, sizeof line, format, args...);
    if (n < kRecord) std::memset(line + std::max(n, 0), ' ', size_t(kRecord - std::max(n, 0)));
    if (rioStreamWrite(line, kRecord, rcb_->output) == kRecord) return true;
    rioRecordError(rcb_, RIO_IO_ERROR);
    return false;
  }

  // Record k of the texts: the block's string when it has one, else built
  // from the RCB's field ("NONE" when empty, kept in the RCB).
  bool text(const CalsBlock& block, int index) {
    if (block.valid && index < block.count)
      return put("%-*.*s", kRecord, int(std::min<size_t>(block.length[index], kRecord)),
                 block.text[index]);
    const TextRecord& t = kTexts[index];
    char* field = textField(rcb_, t);
    if (field[0] == '\0') std::strcpy(field, "NONE");
    int width = int(kRecord - 2 - std::strlen(t.keyword));
    return put("%s: %-*.*s", t.keyword, width, width, field);
  }

 private:
  RCB* rcb_;
};

}  // namespace

rioStatus rioCalsOpen(RCB* rcb, const rioFormatDriver*) {
  if (rcb->reading && rcb->readFormat == RIO_FMT_CALS && !rcb->readState) {
    rcb->readState = heap_alloc_zeroed(1, sizeof(rioCodecState));
    if (!rcb->readState) return RIO_NO_MEMORY;
  }
  if (rcb->writing && rcb->writeFormat == RIO_FMT_CALS) {
    if (!rcb->writeState) {
      rcb->writeState = heap_alloc_zeroed(1, sizeof(rioCodecState));
      if (!rcb->writeState) return RIO_NO_MEMORY;
    }
    static_cast<rioCodecState*>(rcb->writeState)->codePosition = 31;
  }
  return RIO_OK;
}

rioStatus rioCalsReadHeader(RCB* rcb, const rioFormatDriver*) {
  rcb->userData = std::malloc(kBlockBytes);
  if (!rcb->userData) return RIO_NO_MEMORY;
  rcb->userDataSize = 0;
  rioCalsAppendText(rcb, kBlockTag);

  char record[kRecord + 1];
  for (int k = 1; k <= RIO_CALS_RECORDS; ++k) {
    int32_t have = 0;
    if (rcb->detectBytes && rcb->detectCount > 0) {
      have = int32_t(std::min<uint64_t>(rcb->detectCount, kRecord));
      std::memcpy(record, rcb->detectBytes, size_t(have));
      heap_free(rcb->detectBytes);
      rcb->detectBytes = nullptr;
      rcb->detectCount = 0;
    }
    if (rioStreamRead(record + have, kRecord - have, rcb->input) < kRecord - have)
      return rioRecordError(rcb, RIO_IO_ERROR);
    record[kRecord] = '\0';
    if (k > 11) continue;
    if (textIndex(k) >= 0) rioCalsAppendText(rcb, record);
    if (rioStatus s = rioCalsParseRecord(rcb, k, valueOf(record)); s != RIO_OK) return s;
  }
  if (void* shrunk = std::realloc(rcb->userData, rcb->userDataSize)) rcb->userData = shrunk;
  // G4 codes a row at one bit at least: the rows must fit in the data.
  const int64_t size = rioStreamSize(rcb->input);
  if (size >= 0 && rcb->rows > (size - rioStreamTell(rcb->input)) * 8)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  return RIO_OK;
}

rioStatus rioCalsWriteHeader(RCB* rcb, const rioFormatDriver*) {
  RecordWriter out(rcb);
  const CalsBlock block(rcb);
  for (int i = 0; i < 6; ++i)
    if (!out.text(block, i)) return RIO_IO_ERROR;
  if (!out.put("%-128.128s", "rtype: 1")) return RIO_IO_ERROR;
  if (rcb->lineProgression == 0) {
    rcb->lineProgression = 270;
    rioRecordWarning(rcb, RIO_BAD_HEADER);
  }
  if (!out.put("rorient: %3.3d,%3.3d %-111.111s", rcb->pelPath, rcb->lineProgression, ""))
    return RIO_IO_ERROR;
  if (!out.put("rpelcnt: %6.6ld,%*.*ld %-105.105s", long(rcb->columns), kRowCountDigits,
               kRowCountDigits, long(rcb->rows), ""))
    return RIO_IO_ERROR;
  if (!(rcb->columnDpi >= 0.1)) {
    rcb->columnDpi = 400;
    rioRecordWarning(rcb, RIO_BAD_HEADER);
  }
  if (!out.put("rdensty: %4.4d %-114.114s", trunc_to_int32(rcb->columnDpi), ""))
    return RIO_IO_ERROR;
  if (!out.text(block, 6)) return RIO_IO_ERROR;
  for (int k = 12; k <= RIO_CALS_RECORDS; ++k)
    if (!out.put("%128s", "")) return RIO_IO_ERROR;
  return RIO_OK;
}

rioStatus rioCalsPatchRows(RCB* rcb) {
  // The record as the header has it, to find where its row count stands.
  char record[64];
  int n = std::snprintf(record, sizeof record, "rpelcnt: %*.*ld,", kRowCountDigits, kRowCountDigits,
                        long(rcb->columns));
  int width = std::snprintf(nullptr, 0, "%*.*ld", kRowCountDigits, kRowCountDigits, long(rcb->rows));
  std::snprintf(record, sizeof record, "%0*ld", width, long(rcb->rowsWritten));
  return rio_patch_output(rcb, 8 * kRecord + n, record, width);
}
