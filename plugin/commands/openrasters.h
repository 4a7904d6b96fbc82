// The table of open rasters: one record per engine raster layer, the current
// one being the record every command reads and the engine's current layer.
// While no raster is open the current record is the settings template.
#pragma once

struct RastLayerState;

struct RastLayerTableType {
  int count;          // open records
  int currentIndex;   // engine layer of the current record
  RastLayerState *current;
  RastLayerState **records; // owned; capacity grows by 8
};

extern RastLayerTableType RastLayerTable;

// Opens a record copied from the template, named "L<n>" with the first n
// from the new count that no earlier record uses, and makes it current; 0
// after reporting status 1 when memory runs out (the table as it was).
int NewRastLayer();
// 0 when nothing is open; otherwise the current record goes back into the
// template, every engine layer is closed, every record released; 1.
int CloseAllRastLayers();
// 1 when the record is given, some raster is open and loaded, and no open
// raster has failed.
int RastLayerUsable(const RastLayerState *record);
int AnyRastLayerFailed();
// 1 when some usable record is not hidden.
int AnyRastLayerEditable();
// Writes the engine layer of the record at index to name in the record's
// save format; 1 saved (the record takes the name and its extension), 0
// refused or failed (reported; the record as it was).
int SaveRastLayer(int index, const char *name);
// Saves the current raster and marks it named; 0 when the save was refused
// or failed (reported; the record, its name and every file as they were).
int SaveCurrentRastLayer(const char *name);
// The current record's size, resolution, insertion and extents from the
// engine's image placed with its lower-left corner at (x, y), the raster
// frame and the engine layer's insertion to match.
void UpdateRastLayerGeometry(double x, double y);
// Over loaded, attached, shown records: the union of extents (mins start at
// 2147483647, maxes at 0), the smallest pixel size (start 10000) and the dpi
// of the record that has it (0 none); the number of records counted.
int RastLayersExtents(double box[4], int *dpi, double *pixelSize);
void ExtendDrawingToRasters();
void UpdateGeometryAndExtendDrawing(double x, double y);
// The current image's extents in drawing coordinates, when it has any.
void PrintRasterExtents();
// Removes the image attached last from the drawing's image dictionary and
// erases its definition (a new raster that could not be made).
void RemoveLastAttachedImage();
