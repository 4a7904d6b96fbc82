// Junction processing: turns a vectorized database into 1/1024-pixel
// coordinates with clean topology, the lines meeting at each junction ending
// on one computed point and lines crossed or ended on cut into pieces there.
#pragma once

#include "cr2vlib/vrdbase.h"

// The whole run on a database, once: refused (a fatal report) when done before.
void VrProcessJunctions(vrDatabase* db);
// Only the owner reduction, on the database's objects.
void vrReduceOwners(vrDatabase* db);

// resolve_junctions with no line end set beyond the database's bounds, the
// extent of the picture the database was made from.
void vrResolveJunctionsOnPage(const vrDatabase* db);

// The three steps, in this order, on the current root.
void keep_single_owners();
void keep_largest_owner(int baseType);
void convert_db_to_extended();
void resolve_junctions();

// Pieces of the driver, on the current root.
int classify_junction_refs(vrRecord* junction);
void resolve_junction(vrRecord* junction);
void reproject_moved_ends();
void adopt_owner_geometry(int baseType);
