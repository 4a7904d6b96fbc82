// A colour image under the colour tools: its attributes read from the entity
// and definition, its distinct colours counted, its colours reduced with the
// octree quantizer, and its conversion to two colours for the raster editor.
// One lives on the stack of one command; the definition's pixels are held
// only while an operation works.
//
// Colour values are 32-bit words whose bytes 0 to 3 are red, green, blue and
// alpha (red in the low byte).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/core/geom.h"
#include "host/db/objectid.h"
#include "host/db/pixels.h"

// Distinct colours told apart by the counts (one slot spare).
inline constexpr int ColorTableSlots = 261;
inline constexpr int MaxCountedColors = 260;

// Organisations of an image as the definitions report them.
enum ImageOrganization : int { OrgBitonal = 0, OrgPalette = 1, OrgGrey = 2, OrgRgb = 3, OrgRgba = 4 };

class CZevColorImage {
public:
  CZevColorImage();
  virtual ~CZevColorImage();
  CZevColorImage(const CZevColorImage &) = delete;
  CZevColorImage &operator=(const CZevColorImage &) = delete;

  // Closes and forgets everything.
  void Reset();
  // Reads the entity's and the definition's attributes; 1 or 0.
  int Init(host::ObjectId imageId);
  // Holds the definition's pixels (1 at once when already held); 1 or 0.
  int _openReadImage();
  void CloseImage();

  // The number of distinct colours (2 for a bitonal image, 0 for a depth the
  // tools do not take or a failure); fills the tables below.
  int CountImageColors();
  int CountPaletteImageColors();
  int CountColors();

  // Reduces the image to at most count colours (two or fewer: a bitonal
  // image, the darker colour set); the definition gets the new pixels only
  // when the whole reduction succeeded. 1 or 0.
  int ReduceImageColors(int count);
  // Two colours, the drawing regenerated, then a new file name asked and the
  // image saved there; 1 when saved.
  int ConvertToBitonal();

  // The pixels while held (between _openReadImage and CloseImage), else null.
  const host::PixelBuffer *Pixels() const { return image_.get(); }

  host::ObjectId imageId;
  host::ObjectId defId;
  int colorCount = 0;
  int paletteEntryCount = 0;
  int widthPx = 0;
  int heightPx = 0;
  int colorDepth = 0; // bits per pixel: 1, 8, 24 or 32 (16 and others refused)
  std::string fileName;   // active file without its folder
  std::string sourceName; // the definition's source file
  std::string folder;     // active file's folder, with its last separator
  std::string baseName;   // set by the colour separation
  std::string extension;  // set by the colour separation
  double mmPerPixelX = 0;
  double mmPerPixelY = 0;
  int resolutionUnits = 0;
  double width = 0;
  double height = 0;
  double dpi = 0;
  int organization = OrgBitonal;
  int counts[ColorTableSlots] = {};  // pixels per distinct colour
  int colors[ColorTableSlots] = {};  // the distinct colours (red in byte 0)
  int indexes[ColorTableSlots] = {}; // palette index of each colour, else 0, 1, 2 ...
  host::Matrix3d pixelToModel;

private:
  std::shared_ptr<const host::PixelBuffer> image_;
};

// Index of the palette entry (blue, green, red, alpha bytes) nearest to the
// pixel (red, green, blue, alpha bytes); the pixel's colour becomes that
// entry's, its alpha kept. The first of equally near entries wins; count >= 1.
int NearestPaletteColor(uint32_t *pixel, const uint32_t *palette, int count);

// Luminance of a colour word (red in byte 0): (30 r + 59 g + 11 b) / 100.
int ColorLuminance(uint32_t rgba);
