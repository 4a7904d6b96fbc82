// The input point filter that snaps to raster features while an image is
// active.
#pragma once

// 1 when attached (detached); both do nothing yet beyond answering 1.
int AttachRasterPointFilter();
int DetachRasterPointFilter();
