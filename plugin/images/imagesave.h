// Saving the modified images of a drawing and warning about image files that
// cannot be written.
#pragma once

// When a document is about to close; ask: one question per modified image.
int SaveModifiedImagesAsk(int ask);
// At the end of every drawing load.
void WarnReadOnlyImages();
