// The CCITT bit reader and writer bound to an RCB: bits come from and go to
// the RCB's streams, and between rows the whole position lives in a
// rioCodecState, so a driver may restart either side at any byte boundary (a
// strip, a tile) and nothing is read ahead that a row does not need. Shared by
// the G3 and G4 codecs.
//
// Reading position in the state, in input order: the top 32 - inBitsUsed bits
// of inBits; savedByte when savedByteIsCurrent; the last 16 - codePosition bits
// of currentByte:nextByte; then the stream from its cursor. The state holds
// bits in coding order (turned round already when the coding is stored least
// significant bit first); the stream's bytes are turned round as they are
// taken and never changed in place, so a reader restarted anywhere in a
// buffer cannot meet bytes reversed twice.
#pragma once

#include "korvane/rio/ccittbits.h"
#include "korvane/rio/rcb.h"

ccittBitReader ccittLoadReader(const rioCodecState& state, rioStream* stream);
// Keeps the reader's unread input bits (at most 56 after any fill; zeros past
// the end are dropped, the stream will give them again) in the state.
void ccittSaveReader(rioCodecState& state, const ccittBitReader& reader, rioStream* stream);
// Empties the reading position: the next bits come from the stream's cursor.
void ccittEmptyReader(rioCodecState& state);

ccittBitWriter ccittLoadWriter(const rioCodecState& state, rioStream* stream);
void ccittSaveWriter(rioCodecState& state, const ccittBitWriter& writer, rioStream* stream);
