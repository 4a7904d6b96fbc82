// Image services of the image commands that the image state and the attach
// code call: attaching a file as a new image, activating it and loading it
// into the edit engine, and small readers and writers of definitions and
// entities. The image commands themselves (GATTACH, GACTIVE, GDETACH) and
// the remaining services come with their issue.
#pragma once

#include <string>

#include "host/db/objectid.h"

// Attaches the file as a new definition and entity at the insertion point
// on the layer; 1 when attached (*imageId set when not null).
int AttachImage(const std::string &path, int useDialogs, host::ObjectId *imageId, const double insertion[2],
                const std::string &layerName, int color);
// Deactivates the current raster, checks the image is bitonal, makes it
// active and loads it into the engine; 1 when done.
int ActivateAttachedImage(int useDialogs, host::ObjectId imageId, int noConversion);
// Loads the active image into a raster layer of the engine and installs the
// display callbacks; 1 when done.
int LoadActiveImageRaster(int useDialogs);
// The engine raster layer that receives the active image; 1 when made.
int CreateImageRastLayer(double dpi, int width, int height, double unitsPerInch, const double insertion[2]);

// Dots per unit and size of a definition: 0, or 8 when it does not open.
int GetDefResolution(host::ObjectId defId, double *dpiX, double *dpiY, int *width, int *height);
void SetDefModified(host::ObjectId defId, int modified);
int IsDefModified(host::ObjectId defId, int *modified);
// Gives the definition a blank image of columns x rows (clears one of that
// size already); 1 when done.
int ResizeDefImage(int rows, int columns, host::ObjectId defId);
// u and v scaled per axis and turned by angle, at the new origin.
int ModifyImageEntity(host::ObjectId imageId, const double origin[2], const double scale[2], double angle);

// The flag telling that the active image entity changed while a command ran.
void SetDefChangedFlag();
void ClearDefChangedFlag();
int DefChangedFlag();
// After a host command that may have changed the active image: the raster
// is deactivated when it did.
void DeactivateIfDefChanged();

// The dictionary name of the image attached last.
const std::string &LastAttachedImageName();
