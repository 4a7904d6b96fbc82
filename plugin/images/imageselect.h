// Finding the images a user may work on: the attachable image entities of
// the drawing (an image of a loaded definition, linked to it, not erased, on
// an unlocked layer, in model space), counted by kind, and picking one in
// the drawing. The image list of the colour library comes with its issue:
// until then ChooseImage offers no list, so the choosers fall back on a pick.
#pragma once

#include "host/db/objectid.h"

// The attachable entities of one definition: their number, the last one.
int CountAttachableImages(host::ObjectId defId, host::ObjectId *last);
// Both counts and the last attachable entity of each kind; 1 when any image
// was counted.
int CountImagesByKind(host::ObjectId *bitonalId, host::ObjectId *colorId, int *bitonalCount, int *colorCount);
// With preferBitonal and exactly one bitonal image, that one; with
// preferBitonal and any bitonal image, no more; otherwise exactly one colour
// image. The result is CountImagesByKind's.
int FindSingleImage(host::ObjectId *id, int preferBitonal, int *bitonalCount, int *colorCount);
// The image list: 0 when cancelled, 1 otherwise, the id set only when a row
// was chosen.
int ChooseImage(host::ObjectId *id, int filter, int allEntities);
// A pick of an entity of the kind (DXF name; null: any), or of an image
// that is bitonal (1) or colour (0). 0 when cancelled.
int PickEntityOfClass(host::ObjectId *id, const char *prompt, const char *kind);
int PickImageOfKind(host::ObjectId *id, const char *prompt, int bitonal);
