// Saving the modified images of a drawing and warning about image files that
// cannot be written.
#pragma once

// When a document is about to close; ask: one question per modified image.
int SaveModifiedImagesAsk(int ask);
// When the drawing is saved: every modified image is written back to its file.
int SaveModifiedImages();
// At the end of every drawing load.
void WarnReadOnlyImages();
