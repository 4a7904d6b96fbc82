// Image files into pixel buffers and back: the host's imaging stand-in stands
// on these two calls. Bi-level files of every format our raster file layer
// reads come in through that layer; PNG, JPEG and TIFF (any organisation and
// compression the TIFF library reads) through their libraries; BMP, Targa and
// colour PCX through small codecs of our own. Sizes read from
// a file are checked against the limits before any memory is taken for them,
// and every failure names the file.
#pragma once

#include <cstdint>
#include <string>

#include "host/db/pixels.h"

namespace host {

enum class ImageFileKind {
  Unknown,
  Bilevel, // a format of the raster file layer; ImageFileInfo::rasterFormat says which
  Png,
  Jpeg,
  Tiff,
  Bmp,
  Tga,
  Pcx, // colour and grey; one plane of one bit is a Bilevel file
};

// How a TIFF file holds its data.
enum class TiffOrganisation { None, Strips, Tiles, OneStrip };

// What a read found out about the file besides its pixels.
struct ImageFileInfo {
  ImageFileKind kind = ImageFileKind::Unknown;
  int rasterFormat = 0;     // the file layer's format number of a bi-level file
  int tiffCompression = 0;  // the TIFF Compression tag (1 none, 3 G3, 4 G4, 5 LZW ...)
  TiffOrganisation organisation = TiffOrganisation::None;
};

struct ImageReadLimits {
  // Pixels a file may bring; the buffer's own byte limit applies as well.
  uint64_t maxPixels = uint64_t(1) << 31;
};

// Reads the first image of the file at path into *out (replaced only on
// success; left as it was otherwise). Resolution and unit come from the file
// when it gives them. False with *error set to "PATH: reason" when the file
// cannot be opened, is of no kind read here, is damaged, or is larger than the
// limits allow.
bool readImageFile(const std::string &path, PixelBuffer *out, ImageFileInfo *info, std::string *error,
                   const ImageReadLimits &limits = {});

// What readImageFile would find out about the file besides its pixels,
// without reading them. False with *error set to "PATH: reason" as there.
bool probeImageFile(const std::string &path, ImageFileInfo *info, std::string *error);

struct ImageWriteOptions {
  // Png, Tiff, Jpeg, Bmp, Tga or Pcx for any buffer (a bitonal one goes to PCX
  // through the file layer); Bilevel for a bitonal buffer only, in the file
  // layer's format rasterFormat.
  ImageFileKind kind = ImageFileKind::Png;
  int rasterFormat = 0;
  // TIFF: the Compression tag value (1 none, 2 CCITT RLE, 3 G3, 4 G4, 5 LZW,
  // 8 Deflate, 32773 PackBits; the CCITT ones for bitonal buffers only) and
  // the layout of the data.
  int tiffCompression = 1;
  TiffOrganisation organisation = TiffOrganisation::Strips;
};

// Writes the buffer to path, beside it first and renamed over it at the end,
// so a failure leaves whatever was there. The buffer's resolution goes into
// the file when it has one. False with *error set to "PATH: reason".
bool writeImageFile(const PixelBuffer &buffer, const std::string &path, const ImageWriteOptions &options,
                    std::string *error);

} // namespace host
