// Saving the modified images of a drawing to their files, one image under a
// chosen name, and warning about image files that cannot be written.
#pragma once

#include "host/db/object.h"

// When the drawing is saved: every modified, loaded, linked bitonal image to
// its own file. 1 when no save failed.
int SaveModifiedImages();
// When a document is about to close; ask: one question per modified image in
// a box, else the same question on the command line. Nothing is written
// without a yes.
int SaveModifiedImagesAsk(int ask);
// The image of the state's save definition to path as file type type (0:
// the format of its own file). 1, or 0 when nothing was written.
int SaveImageToFile(const char *path, int type);
// The definition's image to path as file type type. An existing file is
// replaced only by a whole new one: the image goes beside it under a claimed
// temporary name first. A failure leaves every file as it was. 1 / 0.
int SaveDefImage(host::ObjectId defId, const char *path, int type);
// At the end of every drawing load.
void WarnReadOnlyImages();
