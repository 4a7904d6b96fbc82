// Saving the modified images of a drawing and warning about image files that
// cannot be written.
#pragma once

#include <string>

#include "host/db/objectid.h"

// When a document is about to close; ask: one question per modified image.
int SaveModifiedImagesAsk(int ask);
// At the end of every drawing load.
void WarnReadOnlyImages();
// Writes the definition's image to path as fileType (0: the file's own
// type); 1 when written.
int SaveDefImage(host::ObjectId defId, const std::string &path, int fileType);
