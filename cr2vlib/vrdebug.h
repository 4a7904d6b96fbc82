// Consistency check of a vector database: list links, record types per list,
// junction references both ways, coordinate ranges, owners, curves,
// crossovers and polyline and linestyle chains. Each broken invariant becomes
// one "DBG: " entry in the error log. The check runs only while the
// faulty-record marker names a record; otherwise it answers 1 at once.
#pragma once

#include <cstdint>

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrrecord.h"

// The record junction processing names just before one of its internal
// errors; the front ends clear it at the start of every run.
extern vrRecord* DBG_faulty_record;

// Stage values at most this are early stages: a junction may reference a link
// no more often than the link ends there.
constexpr int DBG_EARLY_STAGE_LAST = 214;

// 1 consistent (also without objects), else 0 after a warning naming the
// caller's file and line.
int DBG_vr_data_consistent(const char* file, long line, vrDatabase* db);
int DBG_vr_data_consistent_stage(vrDatabase* db, int stage);
// The check of the database installed as root.
int DBG_Check_database(int stage);
int DBG_Check_chains();
int DBG_Check_topology();
// V_Get_topo_ref for the check: internal error 57 for a record that is
// neither blob nor node.
vrRecord* DBG_Get_topo_ref(vrRecord* junction, int32_t index);
