// Opening and closing FileNET IMG files: each direction's state lives in the
// RCB from drvOpen to drvClose.
#include "korvane/rio/fmt_filenet.h"

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_filenetstate.h"
#include "korvane/rio/fmt_g4common.h"

namespace {

bool isImg(rioFormatId id) { return id == RIO_FMT_IMG2 || id == RIO_FMT_IMG3; }

}  // namespace

rioStatus rioImgOpen(RCB* rcb, const rioFormatDriver*) {
  if (rcb->reading && isImg(rcb->readFormat) && !rcb->imgReadState) {
    if (!rio_state<filenet::ReadState>(rcb, rcb->imgReadState)) return RIO_NO_MEMORY;
    if (rioStatus s = rio_g4_prepare_reader(rcb, 0)) return rioRecordError(rcb, s);
  }
  if (rcb->writing && isImg(rcb->writeFormat) && !rcb->imgWriteState)
    return filenet::openWriter(rcb);
  return RIO_OK;
}

rioStatus rioImgClose(RCB* rcb, const rioFormatDriver* table) {
  filenet::freeReadState(rcb);
  filenet::freeWriteState(rcb);
  return rioG4Close(rcb, table);
}
