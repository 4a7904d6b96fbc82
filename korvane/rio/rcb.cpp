// Raster control block: making and freeing it, recording the first error and
// warning, and the accessors callers use instead of touching its fields.
#include "korvane/rio/rcb.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/riolines.h"

// Makes and frees the control block, keeps its first error and warning, and gives access to its
// fields that tolerates a null RCB. A status passes through the record functions, which hand it
// back but store it only in an empty slot, so later failures cannot hide the first cause until
// rioClearRasterError empties the slots. Plain setters go through setField and text setters
// through setText, so the null check stands in one place for each kind.
rioStatus rioRecordError(RCB* rcb, rioStatus status) {
  if (rcb && rcb->firstError == 0) rcb->firstError = status;
  return status;
}

rioStatus rioRecordErrorDetail(RCB* rcb, rioStatus status, const char* format, ...) {
  // The text is formatted before the status is stored, because the slot must still be empty for
  // this test to pass. A later error therefore changes neither the status nor its text, and
  // vsnprintf cuts a text longer than the buffer.
  if (rcb && rcb->firstError == 0) {
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(rcb->errorDetail, sizeof rcb->errorDetail, format, args);
    va_end(args);
  }
  return rioRecordError(rcb, status);
}

const char* rioGetRasterErrorDetail(const RCB* rcb) {
  return rcb && rcb->firstError != 0 && rcb->errorDetail[0] ? rcb->errorDetail : nullptr;
}

const char* rioGetStreamErrorDetail(const rioStream* stream) {
  return stream && stream->errorDetail[0] ? stream->errorDetail : nullptr;
}

int32_t rioGetRasterOrientation(const RCB* rcb) { return rcb ? rcb->orientation : 0; }

rioStatus rioRecordWarning(RCB* rcb, rioStatus status) {
  if (rcb && rcb->firstWarning == 0) rcb->firstWarning = status;
  return status;
}

RCB* rioAllocRCB(rioStatus* status) {
  // Zero-filling gives empty error slots, null pointers and empty texts; only fields whose
  // starting value is not zero are set below.
  auto* rcb = static_cast<RCB*>(heap_alloc_zeroed(1, sizeof(RCB)));
  if (!rcb) {
    *status = RIO_NO_MEMORY;
    return nullptr;
  }
  // Until a size is set, the getters return this marker, 2147483647, and not 0.
  rcb->columns = RIO_SIZE_UNSET;
  rcb->rows = RIO_SIZE_UNSET;
  std::memcpy(rcb->creator, "VYR ", 4);
  rcb->headerByte = 126;
  *status = RIO_OK;
  return rcb;
}

void rioFreeRCB(RCB* rcb) {
  if (!rcb) return;
  rioFreeLines(rcb);
  heap_free(rcb->readState);
  heap_free(rcb->writeState);
  heap_free(rcb->extraState);
  heap_free(rcb->detectBytes);
  // The user data is a malloc block, so it goes back through std::free and not heap_free. Without
  // copyRcb the RCB does not own it, and whoever holds the pointer must release it.
  if (rcb->copyRcb) std::free(rcb->userData);
  heap_free(rcb);
}

rioStatus rioGetRasterError(const RCB* rcb) { return rcb ? rcb->firstError : 0; }
rioStatus rioGetRasterWarning(const RCB* rcb) { return rcb ? rcb->firstWarning : 0; }

// Empties both slots and the text, so the next status recorded counts as the first again.
void rioClearRasterError(RCB* rcb) {
  if (!rcb) return;
  rcb->firstError = 0;
  rcb->firstWarning = 0;
  rcb->errorDetail[0] = '\0';
}

namespace {

// T is deduced from the field and from the value, so both must have exactly the same type; a
// setter whose argument differs has to convert it first.
template <typename T>
rioStatus setField(RCB* rcb, T RCB::*field, T value) {
  if (!rcb) return RIO_BAD_RCB;
  rcb->*field = value;
  return RIO_OK;
}

template <size_t N>
rioStatus setText(RCB* rcb, char (RCB::*field)[N], const char* text) {
  if (!rcb) return RIO_BAD_RCB;
  char* dst = rcb->*field;
  // Clearing the whole array removes the tail of a longer earlier text and supplies the
  // terminator, since strncpy copies at most N - 1 bytes. The 119-byte srcdocid thus keeps up to
  // 118 characters, and a null text leaves the field empty.
  std::memset(dst, 0, N);
  if (text) std::strncpy(dst, text, N - 1);
  return RIO_OK;
}

template <size_t N>
const char* getText(const RCB* rcb, const char (RCB::*field)[N]) {
  // An empty field reads the same as a null RCB, so callers get a printable word and never a null
  // pointer.
  if (!rcb || (rcb->*field)[0] == '\0') return "NONE";
  return rcb->*field;
}

}  // namespace

int32_t rioGetRasterColumns(const RCB* rcb) { return rcb ? rcb->columns : 0; }
rioStatus rioSetRasterColumns(RCB* rcb, int32_t v) { return setField(rcb, &RCB::columns, v); }
int32_t rioGetRasterRows(const RCB* rcb) { return rcb ? rcb->rows : 0; }
rioStatus rioSetRasterRows(RCB* rcb, int32_t v) { return setField(rcb, &RCB::rows, v); }
int32_t* rioGetRasterSline(const RCB* rcb) { return rcb ? rcb->sline : nullptr; }
rioFormatId rioGetRasterReadFormat(const RCB* rcb) { return rcb ? rcb->readFormat : 0; }
double rioGetRasterColumnDPI(const RCB* rcb) { return rcb ? rcb->columnDpi : 0.0; }
rioStatus rioSetRasterColumnDPI(RCB* rcb, double v) { return setField(rcb, &RCB::columnDpi, v); }
double rioGetRasterRowDPI(const RCB* rcb) { return rcb ? rcb->rowDpi : 0.0; }
rioStatus rioSetRasterRowDPI(RCB* rcb, double v) { return setField(rcb, &RCB::rowDpi, v); }

const char* rioGetRasterCreator(const RCB* rcb) {
  static char text[5];
  std::memcpy(text, rcb ? rcb->creator : "    ", 4);
  text[4] = '\0';
  return text;
}

rioStatus rioSetRasterCreator(RCB* rcb, const char* creator) {
  if (!rcb) return RIO_BAD_RCB;
  // A code shorter than four bytes is padded with zeros: "AB" is stored as A, B, 0, 0. A longer
  // one is cut to its first four bytes.
  std::memset(rcb->creator, 0, sizeof rcb->creator);
  // The creator code is four bytes with no terminator.
  if (creator) std::memcpy(rcb->creator, creator, std::min(std::strlen(creator), sizeof rcb->creator));
  return RIO_OK;
}

void* rioGetRasterUserData(const RCB* rcb) { return rcb ? rcb->userData : nullptr; }
// Stores the pointer only: the block it replaces is not freed, and userDataSize has to be set
// separately.
rioStatus rioSetRasterUserData(RCB* rcb, void* data) { return setField(rcb, &RCB::userData, data); }

rioStatus rioSetRasterUserDataCopy(RCB* rcb, uint64_t size, const void* source) {
  if (!rcb) return RIO_BAD_RCB;
  // malloc(0) may return null, which would look like a lack of memory, so an empty copy still gets
  // one byte.
  void* copy = std::malloc(size ? size : 1);
  if (!copy) return RIO_NO_MEMORY;
  if (size) std::memcpy(copy, source, size);
  // The old block is freed only after the copy is complete, so a failed allocation leaves the old
  // data in place and source may even point into it. The old pointer must be null or come from
  // malloc.
  std::free(rcb->userData);
  rcb->userData = copy;
  rcb->userDataSize = size;
  return RIO_OK;
}

uint64_t rioGetRasterUserDataSize(const RCB* rcb) { return rcb ? rcb->userDataSize : 0; }
rioStatus rioSetRasterUserDataSize(RCB* rcb, int32_t size) {
  // Going through uint32_t stops sign extension: -1 becomes 4294967295 and not the largest 64-bit
  // value.
  return setField(rcb, &RCB::userDataSize, uint64_t(uint32_t(size)));
}
int32_t rioGetRasterHeaderByte(const RCB* rcb) { return rcb ? rcb->headerByte : 0; }
rioStatus rioSetRasterHeaderByte(RCB* rcb, int32_t v) { return setField(rcb, &RCB::headerByte, v); }
int32_t rioGetRasterXe(const RCB* rcb) { return rcb ? rcb->xe : 0; }
rioStatus rioSetRasterXe(RCB* rcb, int32_t v) { return setField(rcb, &RCB::xe, v); }
int32_t rioGetRasterYe(const RCB* rcb) { return rcb ? rcb->ye : 0; }
rioStatus rioSetRasterYe(RCB* rcb, int32_t v) { return setField(rcb, &RCB::ye, v); }
int32_t rioGetRasterPelPath(const RCB* rcb) { return rcb ? rcb->pelPath : 0; }
rioStatus rioSetRasterPelPath(RCB* rcb, int32_t v) { return setField(rcb, &RCB::pelPath, v); }
int32_t rioGetRasterLineProgression(const RCB* rcb) { return rcb ? rcb->lineProgression : 0; }
rioStatus rioSetRasterLineProgression(RCB* rcb, int32_t v) {
  return setField(rcb, &RCB::lineProgression, v);
}

const char* rioGetRasterSrcdocid(const RCB* rcb) { return getText(rcb, &RCB::srcdocid); }
rioStatus rioSetRasterSrcdocid(RCB* rcb, const char* t) { return setText(rcb, &RCB::srcdocid, t); }
const char* rioGetRasterDstdocid(const RCB* rcb) { return getText(rcb, &RCB::dstdocid); }
rioStatus rioSetRasterDstdocid(RCB* rcb, const char* t) { return setText(rcb, &RCB::dstdocid, t); }
const char* rioGetRasterTxtfilid(const RCB* rcb) { return getText(rcb, &RCB::txtfilid); }
rioStatus rioSetRasterTxtfilid(RCB* rcb, const char* t) { return setText(rcb, &RCB::txtfilid, t); }
const char* rioGetRasterFigid(const RCB* rcb) { return getText(rcb, &RCB::figid); }
rioStatus rioSetRasterFigid(RCB* rcb, const char* t) { return setText(rcb, &RCB::figid, t); }
const char* rioGetRasterSrcgph(const RCB* rcb) { return getText(rcb, &RCB::srcgph); }
rioStatus rioSetRasterSrcgph(RCB* rcb, const char* t) { return setText(rcb, &RCB::srcgph, t); }
const char* rioGetRasterDoccls(const RCB* rcb) { return getText(rcb, &RCB::doccls); }
rioStatus rioSetRasterDoccls(RCB* rcb, const char* t) { return setText(rcb, &RCB::doccls, t); }
const char* rioGetRasterNotes(const RCB* rcb) { return getText(rcb, &RCB::notes); }
rioStatus rioSetRasterNotes(RCB* rcb, const char* t) { return setText(rcb, &RCB::notes, t); }

rioStatus rioSetRasterReverseBitOrder(RCB* rcb) {
  if (!rcb) return RIO_BAD_RCB;
  // The writer's state block must exist before this call, and the cast below holds only for a
  // driver whose writeState is a rioCodecState.
  if (!rcb->writeState) return RIO_WRONG_MODE;
  static_cast<rioCodecState*>(rcb->writeState)->reverseBitOrder = 1;
  return RIO_OK;
}
