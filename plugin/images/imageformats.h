// The image file types the module writes and the five constant tables that
// tie file extensions to those types and to the entries of the file dialogs,
// with the mappings between types, codec numbers and TIFF settings.
#pragma once

#include <cstdint>
#include <string>

#include "host/db/imagedef.h"
#include "host/render/imagefile.h"

struct ImageFormatRow {
  const char *description;
  const char *extension; // without the dot
  int32_t type;
  int32_t index;
};

struct ImageFormatTable {
  uint32_t count = 0; // rows before the first row without a description
  const ImageFormatRow *rows = nullptr;

  // Extensions compare without regard to case; the first matching row wins.
  int TypeByExt(const char *extension) const;
  int TypeByIndex(int index) const;
  const char *ExtByIndex(int index) const;
  int IndexByType(int type) const;
  int IndexByExt(const char *extension) const;
  int DescByType(int type, std::string *description) const;
  int ExtByType(int type, std::string *extension) const;
  int TypeAt(int position) const;
};

const ImageFormatTable *GetBitonalSaveFormats();
const ImageFormatTable *GetOpenFormats();
const ImageFormatTable *GetSaveAsFormats();
const ImageFormatTable *GetColorSaveFormats();
const ImageFormatTable *GetColorSaveFormatsJpeg();

// Raster output format of the toolkit -> image file type.
int FileTypeForOutputFormat(int outputFormat);
// The raster layer's TIFF compression setting -> image file type.
int FileTypeForTiffSetting(int tiffCompression);
int FileTypeToCodecIndex(int fileType);
int CodecIndexToFileType(int codec);

// How an image file type is written by the host's image files: false when
// the type selects a codec this system does not write. target names the file
// for the types whose raster format follows its extension.
bool ImageWriteOptionsForType(int fileType, const std::string &target, host::ImageWriteOptions *options);
// The image file type of a file as its read found it, 0 when it cannot be
// told; *canWrite tells whether that type is written here.
int FileTypeOfReadFile(const host::ImageFileInfo &info, const std::string &path, int *canWrite);

// The image file type of the file the definition's image was read from, 0
// when it cannot be told; *codecFlags gets 2 when that type is written here.
int GetFileTypeOfImage(const host::ImageDef &def, int *codecFlags);
// Writes the image of the definition to path as file type type; 1, or 0
// after printing why.
int WriteImageFile(const host::ImageDef &def, const host::PixelBuffer &image, const char *path, int type);
// Whether the image is there and holds pixels.
bool IsImageValid(const host::PixelBuffer *image);
