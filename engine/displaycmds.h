// The display commands' bodies: callbacks, colours, views and the highlight
// toggle of the current layer.
#pragma once

#include "engine/reditrecords.h"

void installDisplayFunctions(const reditFunction* record);
void setColours(const reditColor* record);
void setView(const G_EXTENTS* viewport, int32_t rows, int32_t columns, int32_t offsX,
             int32_t offsY);
void setLayerView(const reditLayerZoom* record);
void toggleLayerDisplay();
