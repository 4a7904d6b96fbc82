// Opening and closing C4 / B4 files: each direction's state lives in the RCB
// from drvOpen to drvClose, so files of these formats may be open side by side.
#include "korvane/rio/fmt_tiledg4.h"

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_g4common.h"
#include "korvane/rio/fmt_tiledg4state.h"

namespace {

bool isTiledG4(rioFormatId id) { return id == RIO_FMT_C4 || id == RIO_FMT_B4; }

}  // namespace

rioStatus rioTiledG4Open(RCB* rcb, const rioFormatDriver*) {
  if (rcb->reading && isTiledG4(rcb->readFormat) && !rcb->tiledG4ReadState) {
    if (!rio_state<tiledg4::ReadState>(rcb, rcb->tiledG4ReadState)) return RIO_NO_MEMORY;
    if (rioStatus s = rio_g4_prepare_reader(rcb, 0)) return rioRecordError(rcb, s);
  }
  if (rcb->writing && isTiledG4(rcb->writeFormat) && !rcb->tiledG4WriteState)
    return tiledg4::openWriter(rcb);
  return RIO_OK;
}

rioStatus rioTiledG4Close(RCB* rcb, const rioFormatDriver* table) {
  tiledg4::freeReadState(rcb);
  tiledg4::freeWriteState(rcb);
  return rioG4Close(rcb, table);
}
