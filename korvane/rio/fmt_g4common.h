// What the drivers carrying one CCITT Group 4 page behind their own header
// (DI, tagged) share: the codec states they prepare at open, header fields
// read at absolute offsets, and row coding that reports a failed write.
#pragma once

#include <cstdint>

#include "korvane/rio/rcb.h"

// The read-side codec state, made zero-filled when absent, with the given bit
// order; -3 (not recorded) when the heap has no room.
rioStatus rio_g4_prepare_reader(RCB* rcb, int32_t reverseBitOrder);
// The write-side codec state likewise, its accumulator empty (bit 31 free).
rioStatus rio_g4_prepare_writer(RCB* rcb, int32_t reverseBitOrder);

// Makes the input seekable (-8 recorded when it cannot be) and reads `count`
// bytes from `offset`: -8 recorded when the stream cannot be positioned, -10
// recorded when the file ends first.
rioStatus rio_read_at(RCB* rcb, int32_t offset, void* bytes, int32_t count);

// Makes the stream seekable and positions it; -8 recorded on failure.
rioStatus rio_seek_to(RCB* rcb, rioStream* stream, int32_t offset);

// A header that cannot be written refuses the whole page: the write-side codec
// state goes (so no row and no page end is coded afterwards) and the status
// is recorded and answered. rio_g4_page_refused then answers that status.
rioStatus rio_g4_refuse_page(RCB* rcb, rioStatus status);
rioStatus rio_g4_page_refused(const RCB* rcb);

// drvWriteLine of the G4 page drivers: codes the row (cut to the width first,
// as the coder needs) and answers -8 (recorded)
// once the output has failed, instead of coding on into a lost file.
rioStatus rio_g4_write_row(RCB* rcb, const rioFormatDriver* table);

// A header's picture size: at least one column and no negative row count,
// else -11 recorded.
rioStatus rio_check_page_size(RCB* rcb, int64_t columns, int64_t rows);
