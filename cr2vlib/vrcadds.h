// CAD desegmentation: pieces that belong to one drawn line, arc or circle are
// joined into one owner record, first object by object through the nodes and
// blobs that connect them, then over the whole database across small gaps.
#pragma once

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrparam.h"

vrDatabase* VrCadTopoDeseg(vrDatabase* db, vrRecogParam* param);
void VrCadTopoDesegObject(vrRecord* object, vrRecogParam* param);
vrDatabase* VrCadSpatialDeseg(vrDatabase* db, vrRecogParam* param);
