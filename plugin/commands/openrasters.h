// The table of open rasters: which record every command reads. While no
// raster is open the current record is the settings template.
#pragma once

struct RastLayerState;

struct RastLayerTableType {
  int count;          // open records
  int currentIndex;   // engine layer of the current record
  RastLayerState *current;
};

extern RastLayerTableType RastLayerTable;

// Prints the current raster's extents (drawing units) on one line.
void PrintRasterExtents();
