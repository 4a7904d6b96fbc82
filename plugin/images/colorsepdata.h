// The plan of a colour separation: the colour image's palette, the bitonal
// images to make with their names, which colour goes into which image and on
// which drawing layer each image is attached. The separation command fills
// it, the colour dialog edits it, the writer reads it. It knows nothing of
// files or of the drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One palette entry as the colour dialog shows it.
struct SepPaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

// A logical palette: version 0x300 and one entry per colour.
struct SepLogicalPalette {
  uint16_t version = 0x300;
  uint16_t entryCount = 0;
  std::vector<SepPaletteEntry> entries;
};

// Image names become parts of file names and may become layer names.
inline constexpr int MaxSepImageNameBytes = 128;
// Numbers tried for a unique name stop here.
inline constexpr int MaxSepImageNumber = 511;

class CColorSepData {
public:
  CColorSepData() = default;
  virtual ~CColorSepData();
  CColorSepData(const CColorSepData &) = delete;
  CColorSepData &operator=(const CColorSepData &) = delete;

  // Clears, then sizes the plan: every colour unused, image k named k + 1.
  // pixelCounts (one per colour) stays the caller's. 0 (cleared) when
  // memory runs out.
  int Init(int colorCount, int imageCount, const int *pixelCounts);
  void Clear();
  // 0 without layer names; with two or more each image gets a layer index.
  int SetupLayerChoice();
  // Appends an image under name, made unique first (it may change).
  int AddImage(std::string &name);
  int MakeUniqueImageName(std::string &name) const;
  int ImageNameExists(const std::string &name) const;
  // No path separator, reserved file-name character, control character or
  // "..", and at most MaxSepImageNameBytes bytes: the name is safe as a part
  // of a file name and as a layer name.
  static int IsValidImageName(const std::string &name);
  int SetImageName(int image, const std::string &name);
  // Null when image is not valid.
  const char *GetImageName(int image) const;
  // The image of a colour, -1 when unused; 0 for an invalid colour.
  int GetColorImage(int color) const;
  int SetColorImage(int color, int image);
  int AssignAllColors(int image);
  int AssignFreeColors(int image);
  int UnassignImageColors(int image);
  int CountImageColors(int image) const;
  int GetPixelCount(int color) const;
  int GetImageLayerName(int image, std::string &name) const;

  bool ValidColor(int color) const { return color >= 0 && color < colorCount; }
  bool ValidImage(int image) const { return image >= 0 && image < imageCount; }

  int colorCount = 0;
  std::unique_ptr<SepLogicalPalette> palette;
  std::vector<int> colorImage;
  int imageCount = 0;
  std::vector<std::string> imageNames;
  int perImageLayer = 0;
  std::vector<std::string> layerNames;
  std::vector<int> imageLayer;
  const int *pixelCounts = nullptr;
};
