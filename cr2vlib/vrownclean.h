// Clean-up of owner records after the topological joining of one object: a
// piece is left with at most one owner along any stretch, by splitting a
// shared piece, deleting an owner that another one contains, or dividing an
// overlap of two owners. Compact records of the current object only.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

void Clean_joined_records();
// The resolvers: 1 when they changed something, else 0.
int Split_shared_piece(vrRecord* piece, vrRecord* j1, vrRecord* j2);
int Remove_contained_joined(vrRecord* piece, vrRecord* j1, vrRecord* j2);
int Split_overlap(vrRecord* piece, vrRecord* j1, vrRecord* j2);
// Orients a piece like the owner that keeps it; (x, y) is a second point of
// the piece beside its start point.
void Orient_like(vrRecord* piece, vrRecord* owner, int32_t x, int32_t y);
