// MAP desegmentation: the three entries the MAP front end runs after the
// short-link merge (straight runs joined at junctions and free ends, then
// polylines through junctions and across small gaps, then long straight
// pieces across gaps), and their per-object bodies.
#pragma once

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrparam.h"

vrDatabase* VrMapTopoDeseg(vrDatabase* db, vrRecogParam* param);
void VrMapTopoDesegObject(vrRecord* object, vrRecogParam* param);
vrDatabase* VrMapTopoDeseg2(vrDatabase* db, vrRecogParam* param);
vrDatabase* VrMapBasic(vrDatabase* db, vrRecogParam* param);
void VrMapTopoDesegObject2(vrRecord* object, vrRecogParam* param);
vrDatabase* vrMapSpatialDesegPolyline(vrDatabase* db, vrRecogParam* param);
vrDatabase* VrMapSpatialDeseg(vrDatabase* db, vrRecogParam* param);
