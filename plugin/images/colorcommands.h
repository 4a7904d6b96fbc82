// The colour image commands' services: the reduction of a chosen colour
// image, the conversion offered when a colour image is attached or
// activated, and the colour library's tool chooser. The command bodies
// (GBITONAL, GREDUCE, GFILTER) are declared with the other bodies.
#pragma once

#include "host/db/objectid.h"

// The count the reduction dialog proposes next (256 at first).
extern int ColorReductionTarget;

// GREDUCE with a null id (a colour image is chosen), or reduces the image
// handed over; 1 when reduced (or converted to two colours on the dialog's
// word).
int RunColorReduction(host::ObjectId imageId);
// GSEPARATE with a null id, or separates the image handed over.
int RunColorSeparation(host::ObjectId imageId);
// Asks whether to convert the colour image to two colours (the colour
// tools with dialog boxes); 1 when converted.
int OfferColorConversion(host::ObjectId imageId);
// The colour library's choice of reduction, separation or two colours for
// the image; 1 when the chosen tool succeeded.
int RunColorTool(host::ObjectId imageId);
