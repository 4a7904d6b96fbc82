// TIFF reader internals shared by its header and tag files.
#pragma once

#include "korvane/rio/tiffstate.h"

// Interprets the entry at the input position and leaves the input at the next
// entry; 0 or the status that ends the header (recorded).
rioStatus tifParseEntry(RCB* rcb, tifState* st);
// The first `needed` values (at most the entry's count) of a SHORT or LONG
// table entry, into a new table on rastHeap. The table grows as values
// arrive, so a count that the file cannot back costs no memory.
rioStatus tifReadTable(RCB* rcb, tifState* st, const tifTableEntry& entry, uint32_t needed,
                       uint32_t** table);
