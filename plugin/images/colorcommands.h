// The colour conversion offered when a colour image is attached or
// activated. The colour commands come with their issue; until then the
// offer converts nothing.
#pragma once

#include "host/db/objectid.h"

// 1 when the image was converted to two colours.
int OfferColorConversion(int useDialog, host::ObjectId imageId);
