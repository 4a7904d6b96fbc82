// The maker's G4 format (5): the maker's raster header with subtype 2, then
// the G4 data of one page. Only the open is the format's own; the other slots
// are the header's and the codec's.
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/makerheader.h"

rioStatus rioG4FormatOpen(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus s = rioHeaderOpen(rcb, table); s != RIO_OK) return s;
  if (rcb->writing && rcb->writeFormat == RIO_FMT_G4)
    static_cast<rioCodecState*>(rcb->writeState)->codePosition = 31;
  return RIO_OK;
}
