// What the drivers carrying one CCITT Group 4 page behind their own header
// (DI, tagged) share: the codec states they prepare at open, a page refused
// at its header, and row coding that reports a failed write.
#pragma once

#include <cstdint>

#include "korvane/rio/rcb.h"

// The read-side codec state, made zero-filled when absent, with the given bit
// order; -3 (not recorded) when the heap has no room.
rioStatus rio_g4_prepare_reader(RCB* rcb, int32_t reverseBitOrder);
// The write-side codec state likewise, its accumulator empty (bit 31 free).
rioStatus rio_g4_prepare_writer(RCB* rcb, int32_t reverseBitOrder);

// A header that cannot be written refuses the whole page: the write-side codec
// state goes (so no row and no page end is coded afterwards) and the status
// is recorded and answered. rio_g4_page_refused then answers that status.
rioStatus rio_g4_refuse_page(RCB* rcb, rioStatus status);
rioStatus rio_g4_page_refused(const RCB* rcb);

// drvWriteLine of the G4 page drivers: codes the row (cut to the width first,
// as the coder needs) and answers -8 (recorded) once the output has failed,
// instead of coding on into a lost file.
rioStatus rio_g4_write_row(RCB* rcb, const rioFormatDriver* table);
