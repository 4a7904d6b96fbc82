// The output format list and its lookup.
#include "translator/outputformats.h"

#include <strings.h>

#include <cstdlib>

#include "korvane/rio/formatkeys.h"

// Keeps the table of output formats and turns a user's text into a row of it. The readings are
// tried in a fixed order: index, row name, row key, driver key, then extension, and the first that
// answers wins. An index is simply a row's position, so moving rows changes what a number selects.
const OutputFormatEntry outputFormatList[OUTPUT_FORMAT_COUNT + 1] = {
    {"CALS G4 (MIL-STD-1840A)", "cg4", "calsg4", 0},
    {"VYR Uncompressed RNL", "rnl", "rnl", 0},
    {"CCITT G3-VYR Header", "g3", "vyrg3", 0},
    {"CCITT G4-VYR Header", "g4", "vyrg4", 0},
    {"FileNET Group IV Tiled", "img", "img", 0},
    {"PC Paint Format", "pcx", "pcx", 0},
    {"Image Systems Runlength", "rlc", "rlc", 0},
    {"CCITT G3-TIFF", "tif", "tiffg3", 0},
    {"CCITT G4-TIFF", "tif", "tiffg4", 0},
    {"TIFF Uncompressed", "tif", "tiffu", 0},
    {"TIFF Version 6 tiled", "tif", "tiled", 0},
    {"Adobe PostScript", "ps", "ps", 1},
    {"CalComp Raster Format", "crf", "crf", 1},
    {"GraphTEC RLC", "rlc", "grphtec", 0},
    {"HP PCL", "pcl", "pcl", 1},
    {"HP RTL", "rtl", "rtl", 1},
    {"HP GL/2", "hpg", "hpg", 1},
    {"Japan Digital Labs 4000E", "jd4", "jd4", 1},
    {"Japan Digital Labs", "jdl", "jdl", 1},
    {"Oce Graphics/NKK (Japan)", "oce", "nkk", 0},
    {"Optigraphics TIFF", "opt", "opt", 0},
    {"Raster Graphics", "rle", "rle", 0},
    {"Versatec Block Format", "vbf", "vbf", 1},
    {"JEDMICSTiled G4 Format", "c4", "c4", 1},
    {"Boeing EDMICS G4 Format", "b4", "b4", 1},
    // The driver knows the Intergraph format by the key "tg4" ("cit" is none
    // of its keys, which would make this row always fail).
    {"Intergraph CIT Format", "cit", "tg4", 1},
    {"", "", "", 0},
};

int32_t FindOutputFormat(const std::string& text) {
  // Text made of digits alone is only ever an index: "26" gives -1 and is not tried as a name or
  // key.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Two digits are enough for 25, and the limit keeps atoi within the range of int.
    if (text.size() > 2) return -1;
    int32_t index = std::atoi(text.c_str());
    return index < OUTPUT_FORMAT_COUNT ? index : -1;
  }
  // The loops stop before the ending row, so empty text cannot match its empty strings.
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
    if (strcasecmp(text.c_str(), outputFormatList[i].name) == 0) return i;
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
    if (strcasecmp(text.c_str(), outputFormatList[i].key) == 0) return i;
  // A key of the driver's table: the first row writing its format.
  std::string key = text;
  if (const rioFormatId format = FormatCodeFromKey(key.data())) {
    for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i) {
      std::string rowKey = outputFormatList[i].key;
      // Format codes are compared, not spellings, so a driver key that differs from the row's own
      // key still finds the row.
      if (FormatCodeFromKey(rowKey.data()) == format) return i;
    }
  }
  // An extension that only one row gives its files.
  int32_t found = -1;
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i) {
    if (strcasecmp(text.c_str(), outputFormatList[i].extension) != 0) continue;
    // A second match makes the extension ambiguous, as "tif" would be at rows 7 and 8; "cit"
    // matches row 25 alone.
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

int32_t OutputFormatWritable(int32_t index) {
  if (index < 0 || index >= OUTPUT_FORMAT_COUNT) return 0;
  std::string key = outputFormatList[index].key;
  const rioFormatId format = FormatCodeFromKey(key.data());
  // Format 0 means the key is unknown, so it must not index the driver table.
  if (format == 0) return 0;
  const rioDriverOp write = rioFormatTable[format].drvWriteLine;
  return write != rioDrvNotImplemented && write != rioDrvRefuse ? 1 : 0;
}
