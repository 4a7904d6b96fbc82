// Text services of the facade: the in-place multiline text editor, driven by
// the answer script, and the display colours.
#pragma once

#include <cstdint>

#include "host/db/objectid.h"

// The editor on a multiline text of the working drawing: shows its contents
// and takes the next answer line as the new contents (\P starts a new
// paragraph; an empty line keeps them). 1 when accepted, 0 when cancelled or
// the entity is no multiline text. The entity is opened and closed by the
// editor: the caller must not hold it open for write.
int acedEditMTextInteractive(host::ObjectId id, bool useNewUi, bool allowTabs);

// Display colours as 0x00BBGGRR words; colours[0] is the model-space
// background. Always succeeds (1).
int acedGetCurrentColors(uint32_t colours[4]);
