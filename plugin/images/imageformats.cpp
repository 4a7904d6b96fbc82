// The image format tables and the type mappings: constant rows, searched
// front to back, and how each file type reaches the host's image writers.
#include "plugin/images/imageformats.h"

#include <strings.h>

#include "host/app/facade.h"
#include "plugin/shell/format.h"

#include "korvane/rio/formatkeys.h"
#include "korvane/rio/rioformat.h"

namespace {

// The type column holds the numbers that FileTypeForOutputFormat maps, so a type from this table
// must pass through that function first: 23, the G3 row, becomes file type 4. Handed straight to
// FileTypeToCodecIndex, 22 would select the Targa codec instead of an uncompressed TIFF. A search
// for "tif" stops at the first row and gives 10; the other two TIFF rows are reached by index or
// type.
constexpr ImageFormatRow kBitonalSaveRows[] = {
    {"Tagged Image File Format (TIF)", "tif", 10, 1},
    {"Uncompressed tiff (TIF)", "tif", 22, 2},
    {"G3 tiff (TIF)", "tif", 23, 3},
    {"CALS CCITT G4 (CG4)", "cg4", 6, 4},
    {nullptr, "none", -1, -1},
};

// The filler must not be null, because tableOf takes the first row without a description as the
// end of the table.
#define NU "not used"
// The types here are a numbering of their own: PNG is 7, while the save tables and the codec
// mapping use 14. FLI and FLC have type 0, which TypeByExt also returns for an unknown extension;
// IndexByExt tells the two apart, with 1 against -1.
constexpr ImageFormatRow kOpenRows[] = {
    {NU, "FLI", 0, 1},  {NU, "FLC", 0, 1},   {NU, "rst", 1, 2},  {NU, "gp4", 1, 2},  {NU, "cg4", 1, 2},
    {NU, "cal", 1, 2},  {NU, "mil", 1, 2},   {NU, "nkk", 1, 2},  {NU, "bil", 2, 3},  {NU, "gif", 3, 4},
    {NU, "IG4", 4, 5},  {NU, "img", 4, 5},   {NU, "JPG", 5, 6},  {NU, "PCT", 6, 7},  {NU, "PICT", 6, 7},
    {NU, "PNG", 7, 8},  {NU, "rlc", 8, 9},   {NU, "tif", 9, 10}, {NU, "tiff", 9, 10}, {NU, "TGA", 10, 11},
    {NU, "bmp", 11, 12}, {NU, "dib", 11, 12}, {NU, "rle", 11, 12}, {NU, "PCX", 12, 13}, {nullptr, "none", -1, -1},
};

// Row order decides the answers: "tif" gives type 1 because that row comes first, while "tiff" has
// a single row and gives type 5. Index 7 is shared by a "tif" and a "tiff" row, and ExtByIndex(7)
// returns "tif".
constexpr ImageFormatRow kSaveAsRows[] = {
    {NU, "cg4", 12, 1}, {NU, "rst", 12, 1}, {NU, "gp4", 12, 1}, {NU, "cal", 12, 1}, {NU, "mil", 12, 1},
    {NU, "nkk", 12, 1}, {NU, "png", 14, 2}, {NU, "tif", 1, 3},  {NU, "tif", 2, 4},  {NU, "tif", 3, 5},
    {NU, "tif", 4, 6},  {NU, "tif", 5, 7},  {NU, "tif", 6, 8},  {NU, "tif", 7, 9},  {NU, "tif", 8, 10},
    {NU, "tiff", 5, 7}, {NU, "bmp", 15, 11}, {NU, "dib", 15, 11}, {NU, "rle", 15, 11}, {NU, "pcx", 21, 12},
    {nullptr, "none", -1, -1},
};
#undef NU

// Extensions that share a type and index stand together with the preferred one first, so
// ExtByType(15) answers "bmp" and not "dib" or "rle".
constexpr ImageFormatRow kColorSaveRows[] = {
    {"TIFF Uncompressed", "tif", 1, 1},         {"Bitmap Uncompressed", "bmp", 15, 2},
    {"Bitmap Uncompressed", "dib", 15, 2},      {"Bitmap Uncompressed", "rle", 15, 2},
    {"Portable Network Graphics", "png", 14, 3}, {"TrueVision Targa", "tga", 22, 4},
    {"PC Paintbrush", "pcx", 21, 5},            {nullptr, "none", -1, -1},
};

// Differs from kColorSaveRows in index 5 alone, which is JPEG (type 13) here and PCX (type 21)
// there. An index is therefore meaningful only with the table it was taken from.
constexpr ImageFormatRow kColorSaveJpegRows[] = {
    {"TIFF Uncompressed", "tif", 1, 1},         {"Bitmap Uncompressed", "bmp", 15, 2},
    {"Bitmap Uncompressed", "dib", 15, 2},      {"Bitmap Uncompressed", "rle", 15, 2},
    {"Portable Network Graphics", "png", 14, 3}, {"TrueVision Targa", "tga", 22, 4},
    {"JFIF JPEG", "jpg", 13, 5},                {nullptr, "none", -1, -1},
};

// Counts the rows before the closing one, so searches never meet its "none" and -1 values: the
// five bitonal rows give a count of 4. The bound is tested before the row is read, which keeps an
// array without a closing row within its limits.
template <size_t N> constexpr ImageFormatTable tableOf(const ImageFormatRow (&rows)[N]) {
  uint32_t count = 0;
  while (count < N && rows[count].description != nullptr) ++count;
  return ImageFormatTable{count, rows};
}

constexpr ImageFormatTable kBitonalSave = tableOf(kBitonalSaveRows);
constexpr ImageFormatTable kOpen = tableOf(kOpenRows);
constexpr ImageFormatTable kSaveAs = tableOf(kSaveAsRows);
constexpr ImageFormatTable kColorSave = tableOf(kColorSaveRows);
constexpr ImageFormatTable kColorSaveJpeg = tableOf(kColorSaveJpegRows);

// A null extension matches nothing, not even another null, and never reaches strcasecmp.
bool sameExt(const char *a, const char *b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

// A row of the table matching the test, or null.
template <class Test> const ImageFormatRow *firstRow(const ImageFormatTable &table, Test test) {
  if (table.rows == nullptr) return nullptr;
  for (uint32_t i = 0; i < table.count; ++i)
    if (test(table.rows[i])) return &table.rows[i];
  return nullptr;
}

// Per file type 1 to 11: the TIFF compression number and data organisation
// (-1: not set) given to the TIFF codec.
struct TiffChoice {
  int compression, organisation;
};
// Slot 0 serves the file types outside 1 to 11. The first number indexes kTiffTags: type 5 is {4,
// 2}, so tag 4 (G4) in strips, while types 6 and 7 are the same compression as one strip and as
// tiles.
constexpr TiffChoice kTiffChoices[12] = {{0, 2}, {0, 2}, {1, 2}, {2, 2},  {3, 2},  {4, 2},
                                         {4, 0}, {4, 1}, {5, -1}, {6, -1}, {7, -1}, {8, -1}};

// The codec's TIFF compression numbers as the file's Compression tag: none,
// CCITT modified Huffman, the same word-aligned, G3, G4, LZW, Deflate,
// PackBits. Number 8 names no compression written here.
constexpr int kTiffTags[8] = {1, 2, 32771, 3, 4, 5, 8, 32773};
// The compressions the host's TIFF writer takes.
bool tagWritable(int tag) { return tag == 1 || tag == 3 || tag == 4 || tag == 5 || tag == 8 || tag == 32773; }

// Used both when writing and when recognising a file, so type 12 maps to this raster format and
// back.
constexpr int kCalsFormat = RIO_FMT_CALS;

} // namespace

int ImageFormatTable::TypeByExt(const char *extension) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return sameExt(r.extension, extension); });
  return row ? row->type : 0;
}

int ImageFormatTable::TypeByIndex(int index) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return r.index == index; });
  return row ? row->type : 0;
}

const char *ImageFormatTable::ExtByIndex(int index) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return r.index == index; });
  return row ? row->extension : nullptr;
}

// Gives -1 for no match, where the type lookups give 0. When several rows share the type the first
// one answers.
int ImageFormatTable::IndexByType(int type) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return r.type == type; });
  return row ? row->index : -1;
}

int ImageFormatTable::IndexByExt(const char *extension) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return sameExt(r.extension, extension); });
  return row ? row->index : -1;
}

int ImageFormatTable::DescByType(int type, std::string *description) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return r.type == type; });
  // The output string stays as it was on failure. A row that was found has a description, since
  // the counted rows end before the first null one.
  if (row == nullptr || description == nullptr) return 0;
  *description = row->description;
  return 1;
}

int ImageFormatTable::ExtByType(int type, std::string *extension) const {
  const ImageFormatRow *row = firstRow(*this, [&](const ImageFormatRow &r) { return r.type == type; });
  if (row == nullptr || extension == nullptr) return 0;
  *extension = row->extension;
  return 1;
}

// The position counts from 0 and is not the row's index column. Out of range gives -1 because 0 is
// a real type in the open table; the negative test must come before the conversion to unsigned.
int ImageFormatTable::TypeAt(int position) const {
  if (rows == nullptr || position < 0 || uint32_t(position) >= count) return -1;
  return rows[position].type;
}

// The five getters hand out addresses of constant tables that last as long as the program, so
// callers keep the pointer freely and never release it.
const ImageFormatTable *GetBitonalSaveFormats() { return &kBitonalSave; }
const ImageFormatTable *GetOpenFormats() { return &kOpen; }
const ImageFormatTable *GetSaveAsFormats() { return &kSaveAs; }
const ImageFormatTable *GetColorSaveFormats() { return &kColorSave; }
const ImageFormatTable *GetColorSaveFormatsJpeg() { return &kColorSaveJpeg; }

// Chained with the writer choice, output format 10 becomes type 5, a G4 TIFF in strips, and 6
// becomes type 12, CALS. Formats not listed end as type 1, the uncompressed TIFF.
int FileTypeForOutputFormat(int outputFormat) {
  switch (outputFormat) {
  case 6: return 12;
  case 10: return 5;
  case 23: return 4;
  default: return 1;
  }
}

// Settings 2, 4 and 5 all lead to G4 and differ in layout: strips, one strip and tiles. Setting 3
// has no case and becomes uncompressed like any unknown value.
int FileTypeForTiffSetting(int tiffCompression) {
  switch (tiffCompression) {
  case 1: return 4;
  case 2: return 5;
  case 4: return 6;
  case 5: return 7;
  default: return 1;
  }
}

namespace {
// Codec number per file type 12 to 23.
constexpr int kCodecOfType[12] = {4, 0, 1, 3, 5, 6, 7, 8, 12, 10, 9, 11};
} // namespace

// Everything outside 12 to 23, including 0 and negative numbers, counts as TIFF (codec 2).
int FileTypeToCodecIndex(int fileType) {
  if (fileType >= 12 && fileType <= 23) return kCodecOfType[fileType - 12];
  return 2;
}

// The reverse mapping loses the TIFF variant: type 5 goes to codec 2 and comes back as type 1.
// Codec 2 needs its own test because it does not occur in kCodecOfType; an unknown codec gives 0.
int CodecIndexToFileType(int codec) {
  if (codec == 2) return 1;
  for (int i = 0; i < 12; ++i)
    if (kCodecOfType[i] == codec) return i + 12;
  return 0;
}

bool ImageWriteOptionsForType(int fileType, const std::string &target, host::ImageWriteOptions *options) {
  // Filled locally and copied out at the end, so *options is unchanged when the type is refused.
  host::ImageWriteOptions chosen;
  switch (FileTypeToCodecIndex(fileType)) {
  case 2: {
    const TiffChoice choice = fileType >= 1 && fileType <= 11 ? kTiffChoices[fileType] : kTiffChoices[0];
    const int tag = kTiffTags[choice.compression < 8 ? choice.compression : 0];
    // A compression the writer refuses falls back to none.
    chosen.kind = host::ImageFileKind::Tiff;
    // Type 3 has compression 2, tag 32771, which the writer does not take, so it is written with
    // tag 1. Type 11 has compression 8, beyond the end of kTiffTags, and also becomes 1.
    chosen.tiffCompression = choice.compression < 8 && tagWritable(tag) ? tag : 1;
    // An organisation of -1 ends up as strips, the same as 2.
    chosen.organisation = choice.organisation == 0   ? host::TiffOrganisation::OneStrip
                          : choice.organisation == 1 ? host::TiffOrganisation::Tiles
                                                     : host::TiffOrganisation::Strips;
    break;
  }
  case 0: chosen.kind = host::ImageFileKind::Jpeg; break;
  case 1: chosen.kind = host::ImageFileKind::Png; break;
  case 3: chosen.kind = host::ImageFileKind::Bmp; break;
  case 9: chosen.kind = host::ImageFileKind::Tga; break;
  case 10: chosen.kind = host::ImageFileKind::Pcx; break;
  case 4:
    chosen.kind = host::ImageFileKind::Bilevel;
    chosen.rasterFormat = kCalsFormat;
    break;
  case 8:
    // The raster file layer's own formats, chosen by the target's extension.
    chosen.kind = host::ImageFileKind::Bilevel;
    chosen.rasterFormat = FormatCodeFromName(target.c_str());
    if (chosen.rasterFormat == 0) return false;
    break;
  // Reached by codecs 5, 6, 7, 11 and 12, that is file types 16, 17, 18, 23 and 20.
  default: return false;
  }
  *options = chosen;
  return true;
}

int FileTypeOfReadFile(const host::ImageFileInfo &info, const std::string &path, int *canWrite) {
  int type = 0;
  switch (info.kind) {
  case host::ImageFileKind::Png: type = 14; break;
  case host::ImageFileKind::Jpeg: type = 13; break;
  case host::ImageFileKind::Bmp: type = 15; break;
  case host::ImageFileKind::Tga: type = 22; break;
  case host::ImageFileKind::Pcx: type = 21; break;
  case host::ImageFileKind::Bilevel:
    // Bilevel PCX shares type 21 with colour PCX. Other raster formats fall together in type 19,
    // for which the extension of the path later decides the format.
    type = info.rasterFormat == kCalsFormat ? 12 : info.rasterFormat == RIO_FMT_PCX ? 21 : 19;
    break;
  case host::ImageFileKind::Tiff: {
    // Stays at -1 when the tag is not in kTiffTags, and the switch then treats the file as type 1.
    int number = -1;
    for (int i = 0; i < 8; ++i)
      if (kTiffTags[i] == info.tiffCompression) number = i;
    switch (number) {
    case 1: type = 2; break;
    case 2: type = 3; break;
    case 3: type = 4; break;
    case 4:
      // G4 is the one compression whose layout is kept in the type: a tiled file gives 7, a single
      // strip 6 and anything else 5, matching the entries of kTiffChoices.
      type = info.organisation == host::TiffOrganisation::OneStrip ? 6
             : info.organisation == host::TiffOrganisation::Tiles  ? 7
                                                                   : 5;
      break;
    case 5: type = 8; break;
    case 6: type = 9; break;
    case 7: type = 10; break;
    default: type = 1; break;
    }
    break;
  }
  default: break;
  }
  host::ImageWriteOptions unused;
  // The options are built just to learn whether the type is accepted. TIFF types are accepted even
  // where their compression would fall back to none.
  if (canWrite) *canWrite = type != 0 && ImageWriteOptionsForType(type, path, &unused) ? 1 : 0;
  return type;
}

int GetFileTypeOfImage(const host::ImageDef &def, int *codecFlags) {
  // Cleared first, so that the early return for an empty path or an unreadable file leaves 0
  // behind.
  if (codecFlags) *codecFlags = 0;
  host::ImageFileInfo info;
  std::string error;
  if (def.activeFile.empty() || !host::probeImageFile(def.activeFile, &info, &error)) return 0;
  int canWrite = 0;
  const int type = FileTypeOfReadFile(info, def.activeFile, &canWrite);
  if (codecFlags && canWrite) *codecFlags = 2;
  return type;
}

// The image carries the resolution the definition was loaded with, and the
// writers put it into the file.
int WriteImageFile(const host::ImageDef &, const host::PixelBuffer &image, const char *path, int type) {
  host::ImageWriteOptions options;
  // The null test must stay in front, because the call turns path into a std::string.
  if (path == nullptr || !ImageWriteOptionsForType(type, path, &options)) {
    acutPrintf("\n Failed to getFormatCodec\n");
    return 0;
  }
  std::string error;
  if (!host::writeImageFile(image, path, options, &error)) {
    PrintText("\n%s\n", error.c_str());
    return 0;
  }
  return 1;
}

bool IsImageValid(const host::PixelBuffer *image) { return image != nullptr && !image->empty(); }
