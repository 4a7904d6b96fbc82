// What a colour separation produces: one engine raster layer per colour of
// the colour image (layer i holds colour i's pixels), the plan's palette and
// layer names, and the bitonal files of the plan's images written next to
// the colour image and attached over it. The files and the drawing change
// only when every image was written and attached.
#pragma once

#include <string>
#include <vector>

#include "host/db/objectid.h"

class CColorSepData;
class CZevColorImage;

// The engine's save record holds this many bytes of a path.
inline constexpr size_t MaxSeparationPathBytes = 255;

// folder + name + "_" + base + "." + extension; empty when it does not fit
// MaxSeparationPathBytes.
std::string SeparationOutputPath(const std::string &folder, const std::string &name, const std::string &base,
                                 const std::string &extension);

// The image's base name and the output extension of the format type (an
// unknown type becomes 22, "tif"); 1.
int ChooseSeparationFormat(CZevColorImage &image, int *formatType);
// One blank layer per colour, then the colours drawn into them; 1 or 0.
int CreateColorLayers(CZevColorImage &image);
int drawColorImageToKorvsetLayers(CZevColorImage &image);
// Closes the colour layers, last first; 1 when the last close succeeded.
int CloseColorLayers(const CZevColorImage &image);
int FillSeparationColors(const CZevColorImage &image, CColorSepData &data);
// Appends the names of the drawing's unlocked layers; 0 when the layer
// table cannot be read.
int ListUnlockedLayers(std::vector<std::string> &names);
int EnsureGroupLayers(const CColorSepData &data);
// Writes every image that has colours and attaches it on the layer the mode
// gives; 1 when all were, else 0 (reported) with files and drawing as they
// were.
int WriteSeparationFiles(CZevColorImage &image, CColorSepData &data, int formatType, int layerMode);
// Attaches a written file over the colour image; 1 when attached.
int AttachSeparationFile(const CZevColorImage &image, const std::string &path, const std::string &layerName,
                         host::ObjectId *attached);
