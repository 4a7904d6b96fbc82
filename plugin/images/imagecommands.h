// The image commands (GATTACH, GACTIVE, GDETACH; their bodies are declared
// with the other command bodies) and the image services they and the image
// state call: attaching a file as a new image, activating it and loading it
// into the edit engine, and small readers and writers of definitions and
// entities.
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
// u and v scaled per axis and turned by angle, at the new origin; the
// entity takes its definition's size in pixels.
int ModifyImageEntity(host::ObjectId imageId, const double origin[2], const double scale[2], double angle);

// 1 when the drawing can be reached; otherwise says so (an alert box with
// dialogs).
int DrawingReachable(int useDialogs);
// Attaches the file at the corner and activates it (GCREATE); 1 when done.
int AttachAndActivateImage(const std::string &path, const double corner[2]);
// A blank raster file of width x height pixels written by the engine in
// the raster format; 1 when written.
int CreateRasterFile(const std::string &path, int format, double angle, double colDpi, double rowDpi, int width,
                     int height);

// Asks where to save the definition's image (fileName proposed) and saves
// it there in the format the answer names; 1 when saved.
int SaveDefAs(const std::string &fileName, host::ObjectId defId);
// GSAVE's image branch: the image to save (the new raster's while one is
// being created, else chosen), asked a name and written; 1 when saved.
int SaveImageAs();

// Readers and writers of entities and definitions.
int GetImageDefId(host::ObjectId imageId, host::ObjectId *defId);
// The active file of the definition; empty when it does not open.
std::string GetDefFileName(host::ObjectId defId);
// The image dictionary key of the definition; empty when it has none.
std::string GetImageDictName(host::ObjectId defId);
std::string GetImageDictNameOfImage(host::ObjectId imageId);
// The part after the last '\' or, without one, the last '/'.
std::string FileNamePart(const std::string &path);
// Removes the named entry of the image dictionary and erases the
// definition it held; failures print the drawing's status text.
int RemoveImageDictEntry(const std::string &name);
// Erases every image entity showing the definition and its link objects.
int EraseImagesOfDef(host::ObjectId defId);
// The main entity's placement given to the clone, shown transparent.
int CopyImageOrientation(host::ObjectId cloneId, host::ObjectId mainId);

// The flag telling that the active image entity changed while a command ran.
void SetDefChangedFlag();
void ClearDefChangedFlag();
int DefChangedFlag();
// After a save command: the raster is deactivated when another command
// changed the active image meanwhile; the flag is cleared either way.
int DeactivateIfDefChanged();

// The dictionary name of the image attached last.
const std::string &LastAttachedImageName();
