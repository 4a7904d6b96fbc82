// Clean-up after topological joining, over the records of the current root:
// duplicate owners dropped, short fat flat arcs collapsed so their end blobs
// become one, looping pieces removed, and looping owners nothing refers to
// turned back into primitives. Compact records only.
#pragma once

#include "cr2vlib/vrrecord.h"

void Merge_adjacent_blobs();
// Operations of the pass; they use the removed-owner list that
// Merge_adjacent_blobs keeps while it runs.
void V_Drop_duplicate_owners(vrRecord* record);
void V_Purge_removed_owners(vrRecord* record);
