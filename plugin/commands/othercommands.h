// The small remaining commands: image scaling by two distances, help, the
// raster object-snap keywords, the fixed-message commands and the undo the
// text commands use.
#pragma once

// The OR of the object-snap bits of the keywords GOSNAP last accepted.
extern int RasterSnapMask;

// The last engine change undone and the drawing regenerated; 1.
int RasterUndo();
