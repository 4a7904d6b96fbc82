// The maker's G3 format (4): the maker's raster header with subtype 1, then
// the G3 data of one page. Files written here have byte-aligned rows stored
// least significant bit first; the reader follows whatever the header says.
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/makerheader.h"

rioStatus rioG3FormatOpen(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus s = rioHeaderOpen(rcb, table); s != RIO_OK) return s;
  if (rcb->writing && rcb->writeFormat == RIO_FMT_G3)
    static_cast<rioCodecState*>(rcb->writeState)->codePosition = 31;
  return RIO_OK;
}

rioStatus rioG3FormatWriteHeader(RCB* rcb, const rioFormatDriver* table) {
  if (!rcb) return RIO_BAD_RCB;
  auto* st = static_cast<rioCodecState*>(rcb->writeState);
  if (!st) return rioRecordError(rcb, RIO_WRONG_MODE);
  st->codingOptions = 1;
  st->byteAlignedRows = 1;
  st->reverseBitOrder = 1;
  return rioHeaderWrite(rcb, table);
}
