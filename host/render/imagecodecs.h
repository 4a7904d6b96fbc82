// The readers and writers behind readImageFile and writeImageFile, one per
// file kind, and the checked allocation they share. Each reports a failure as
// a reason without the file name; the dispatcher adds the name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/render/imagefile.h"

namespace host::codec {

// Whether a picture of this model and size may be read: refused (with a
// reason) when the size is not positive, passes the pixel limit or the
// buffer's limits.
bool sizeAllowed(PixelModel model, int64_t width, int64_t height, const ImageReadLimits &limits,
                 std::string *reason);
// Room for a picture of this model and size read from a file: refused (with a
// reason) as sizeAllowed refuses, or when memory is short. On success *data
// holds zeroed bytes.
bool allocateRows(PixelModel model, int64_t width, int64_t height, const ImageReadLimits &limits,
                  std::vector<uint8_t> *data, std::string *reason);
// Moves filled rows into *out (sized by allocateRows); false with a reason
// when the palette's room cannot be had.
bool adoptRows(PixelModel model, int width, int height, std::vector<uint8_t> &&data, PixelBuffer *out,
               std::string *reason);

bool readPng(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason);
bool readJpeg(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason);
bool readTiff(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, ImageFileInfo *info,
              std::string *reason);
bool readBilevel(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, ImageFileInfo *info,
                 std::string *reason);
bool readBmp(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason);
bool readTga(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason);
bool readPcx(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason);

// The file's compression and layout (TIFF) or format number (bi-level
// files) without reading its pixels.
bool probeTiff(FILE *file, ImageFileInfo *info, std::string *reason);
bool probeBilevel(FILE *file, ImageFileInfo *info, std::string *reason);

// Targa files carry no signature: a header whose fields agree with one
// another and with a picture type read here marks one.
bool looksLikeTga(const uint8_t *head, size_t n);
// A PCX header of one plane of one bit: the raster file layer reads those.
bool isBitonalPcx(const uint8_t *head, size_t n);

bool writePng(FILE *file, const PixelBuffer &buffer, std::string *reason);
bool writeTiff(FILE *file, const PixelBuffer &buffer, const ImageWriteOptions &options, std::string *reason);
bool writeBilevel(FILE *file, const PixelBuffer &buffer, int rasterFormat, std::string *reason);
bool writeJpeg(FILE *file, const PixelBuffer &buffer, std::string *reason);
bool writeBmp(FILE *file, const PixelBuffer &buffer, std::string *reason);
bool writeTga(FILE *file, const PixelBuffer &buffer, std::string *reason);
bool writePcx(FILE *file, const PixelBuffer &buffer, std::string *reason);

} // namespace host::codec
