// The vector record store: the module state (root, current object, running
// selection), creation, linking and release of records, and the selection,
// topology, owner, chain and point operations over them.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

// Module state.
void V_Set_root(vrRecord* firstObject);
vrRecord* V_Get_root();
void V_Set_current_object(vrRecord* object);
vrRecord* V_Get_current_object();
vrRecord* V_Get_iter_object();

// Creation and release. Creators report a lack of memory through vrLogError
// and give null when the handler returns.
vrRecord* V_Create_record(uint16_t type);
vrRecord* V_Create_object();
vrListLink* V_Create_listlink();
vrRegres* V_Create_regres();
vrContinuation* V_Expand_blob_record(vrJunction* blob);
// A fill item of the kind: dots (768, 1280) hold x, y and size; polygons
// (512, 1024) count points and the -1 that ends them.
vrFillItem* V_Create_fill_item(int16_t kind, int16_t count);
// Appends a point word to a curve's point list, growing it by a chunk when full.
int V_Add_lnpoints_pnt(vrCurve* curve, uint32_t point);
void V_Link_record(vrRecord* record);
void V_Insert_chain(vrRecord* first, vrRecord* last);
void V_Unlink_record(vrRecord* record);
void V_Free_record(vrRecord* record);
void V_Delete_record(vrRecord* record);
// Types outside 0 to 14 name no list and are ignored.
void V_Free_list(int type);
void V_Free_memory(void* block);
void V_Set_record_type(vrRecord* record, int type);
void V_Retype_list(int from, int to);
void V_Merge_objects();

// Compact end points, refused (0, a warning logged, the record unchanged)
// when a value does not fit 16 bits; 1 when stored.
int V_Set_compact_ends(vrLinkRecord* record, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
// Converts one record to the extended-integer form; 0 when it already is.
// Values beyond the 32-bit range after scaling are held at its bounds.
int V_Convert_to_extended(vrRecord* record);

// Selections.
void V_Select_records(uint16_t mask, int unownedOnly);
vrRecord* V_Next_record();
void V_End_selection();
void V_Reset_flags(uint16_t mask);

// Topology references.
vrRecord* V_Get_topo_ref(vrRecord* junction, int32_t index);
void V_Set_topo_ref(vrRecord* junction, int32_t index, vrRecord* record);
void V_Add_topo_ref(vrRecord* blob, vrRecord* record);
void V_Remove_topo_references(vrRecord* blob, vrRecord* record);
// Replaces the first reference to oldRecord; 1 when there was one, else 0.
int V_Replace_topo_references(vrRecord* junction, vrRecord* oldRecord, vrRecord* newRecord);
void V_Replace_all_topo_references(vrRecord* junction, vrRecord* oldRecord,
                                   vrRecord* newRecord);
int V_Junction_references_record(vrRecord* junction, vrRecord* record);
void V_Node_to_blob(vrRecord* node);
void V_Merge_blobs(vrRecord* a, vrRecord* b);
void V_Collapse_link(vrRecord* link);
void V_Collapse_fat_link(vrRecord* link);
int V_Ref_count(vrRecord* junction);

// Owners, chains and points.
int V_Has_owner(vrRecord* record, vrRecord* owner);
void V_Remove_owner(vrRecord* record, vrRecord* owner);
int V_Owner_passes_junction(vrRecord* owner, vrRecord* junction);
int V_Share_junction(vrRecord* a, vrRecord* b);
int V_Get_basic_line_type(vrRecord* record);
void V_Orient_record(vrRecord* record, int32_t px, int32_t py, int32_t ax, int32_t ay,
                     int32_t bx, int32_t by);
uint32_t V_Get_lnpoints_pnt(vrCurve* curve, int32_t index, int fromStart);
void V_Set_lnpoints_pnt(vrCurve* curve, int32_t index, int fromStart, uint32_t point);
vrPointChunk* V_Get_lnpoints_chunk(vrCurve* curve, int32_t n);
vrRecord* V_Get_listlink_member(vrRecord* chain, int32_t n);
vrRecord* V_Get_listlink_member_reverse(vrRecord* chain, int32_t n);
int V_Get_member_forward(vrRecord* chain, int32_t n);
int V_Get_member_forward_reverse(vrRecord* chain, int32_t n);
uint16_t V_Mark_record(vrRecord* record);
[[noreturn]] void V_Internal_error(const char* text);
