// The colour separation command: a colour image split into bitonal images
// by groups of its colours, planned in the two separation dialogs.
#pragma once

#include "host/db/objectid.h"

// GSEPARATE with a null id; the colour tool choice with its image. 1 when
// every planned image was written and attached.
int RunColorSeparation(host::ObjectId imageId);
