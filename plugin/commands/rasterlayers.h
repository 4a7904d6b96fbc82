// Starting and ending the raster editor: the general reset (GINACTIVE's
// body: every raster closed, the active image forgotten) and the start of
// the editor at each drawing load.
#pragma once

// 1: GSAVE saves through the active image.
extern int ImageSaveFlag;

int GINACTIVE();
// At each drawing load; the first call also loads the DCL file.
int InitRastLayers();
