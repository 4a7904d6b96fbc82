// The layer setting commands: visibility, colours and insertion of a layer
// that has a record.
#pragma once

#include "engine/reditrecords.h"

void setLayerVisible(const reditLayerVisible* record);
void setLayerColour(const reditLayerColor* record);
void setLayerInsert(const reditLayerInsert* record);
