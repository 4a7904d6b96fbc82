// The colour separation plan: sizes, names and assignments, every index
// checked, every growth allowed to fail without leaving half a change.
#include "plugin/images/colorsepdata.h"

#include <algorithm>
#include <new>

#include "plugin/shell/paths.h"

// Frees what the plan owns; the pixel counts belong to the caller and are merely forgotten.
CColorSepData::~CColorSepData() { Clear(); }

void CColorSepData::Clear() {
  palette.reset();
  imageNames.clear();
  layerNames.clear();
  imageLayer.clear();
  colorImage.clear();
  colorCount = 0;
  imageCount = 0;
  perImageLayer = 0;
  pixelCounts = nullptr;
}

// The old plan is gone even when the sizes are refused. Counts and the borrowed pointer are set
// last, so a failed allocation leaves a cleared plan, not one whose counts exceed its vectors.
int CColorSepData::Init(int colors, int images, const int *counts) {
  Clear();
  if (colors < 0 || images < 0) return 0;
  try {
    auto p = std::make_unique<SepLogicalPalette>();
    p->entryCount = static_cast<uint16_t>(colors);
    p->entries.resize(static_cast<size_t>(colors));
    colorImage.assign(static_cast<size_t>(colors), -1);
    imageNames.reserve(static_cast<size_t>(images));
    for (int k = 0; k < images; ++k) imageNames.push_back(std::to_string(k + 1));
    palette = std::move(p);
  } catch (const std::bad_alloc &) {
    Clear();
    return 0;
  }
  colorCount = colors;
  imageCount = images;
  pixelCounts = counts;
  return 1;
}

// With a single layer name imageLayer stays empty and perImageLayer stays 0, so GetImageLayerName
// answers 0; the name is then read from layerNames directly.
int CColorSepData::SetupLayerChoice() {
  if (layerNames.empty()) return 0;
  if (layerNames.size() == 1) return 1;
  try {
    imageLayer.assign(static_cast<size_t>(imageCount), 0);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  perImageLayer = 1;
  return 1;
}

// A free, non-empty name is kept. Otherwise numbers are tried from imageCount up: with images 1, 2
// and 3, "3" is taken and "4" is chosen. When 511 is passed without a free number, name is left as
// it was.
int CColorSepData::MakeUniqueImageName(std::string &name) const {
  if (!name.empty() && !ImageNameExists(name)) return 1;
  for (int n = imageCount; n <= MaxSepImageNumber; ++n) {
    std::string candidate = std::to_string(n);
    if (!ImageNameExists(candidate)) {
      name = std::move(candidate);
      return 1;
    }
  }
  return 0;
}

// Works on a copy, so the caller's name changes only on success.
int CColorSepData::AddImage(std::string &name) {
  std::string unique = name;
  if (!MakeUniqueImageName(unique)) return 0;
  try {
    // Both vectors get their room before either grows; a failed reserve leaves names and layer
    // indexes equally long.
    imageNames.reserve(imageNames.size() + 1);
    if (perImageLayer) imageLayer.reserve(imageLayer.size() + 1);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  imageNames.push_back(unique);
  if (perImageLayer) imageLayer.push_back(0);
  ++imageCount;
  name = std::move(unique);
  return 1;
}

int CColorSepData::ImageNameExists(const std::string &name) const {
  return std::find(imageNames.begin(), imageNames.end(), name) != imageNames.end() ? 1 : 0;
}

// An empty name passes: OnNew relies on that to let AddImage pick a number. The length counts
// bytes, not characters.
int CColorSepData::IsValidImageName(const std::string &name) {
  if (name.size() > static_cast<size_t>(MaxSepImageNameBytes)) return 0;
  if (name.find("..") != std::string::npos) return 0;
  // Separators and control characters as for any file name; the rest are
  // characters a file name on a shared folder may not carry.
  if (!name.empty() && !IsPlainFileName(name.c_str())) return 0;
  return name.find_first_of(":*?<>\"|") == std::string::npos ? 1 : 0;
}

// Checks neither the characters nor duplicates; OnRename does both before calling.
int CColorSepData::SetImageName(int image, const std::string &name) {
  if (!ValidImage(image)) return 0;
  try {
    imageNames[static_cast<size_t>(image)] = name;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

// The pointer lasts until that name changes or the list of images grows.
const char *CColorSepData::GetImageName(int image) const {
  return ValidImage(image) ? imageNames[static_cast<size_t>(image)].c_str() : nullptr;
}

// The 0 for an invalid colour is also the first image's index, so test ValidColor where the
// difference matters.
int CColorSepData::GetColorImage(int color) const {
  return ValidColor(color) ? colorImage[static_cast<size_t>(color)] : 0;
}

// The image is stored unchecked, since -1 has to pass to free a colour.
int CColorSepData::SetColorImage(int color, int image) {
  if (!ValidColor(color)) return 0;
  colorImage[static_cast<size_t>(color)] = image;
  return 1;
}

int CColorSepData::AssignAllColors(int image) {
  if (!ValidImage(image)) return 0;
  std::fill(colorImage.begin(), colorImage.end(), image);
  return 1;
}

int CColorSepData::AssignFreeColors(int image) {
  if (!ValidImage(image)) return 0;
  std::replace(colorImage.begin(), colorImage.end(), -1, image);
  return 1;
}

int CColorSepData::UnassignImageColors(int image) {
  if (!ValidImage(image)) return 0;
  std::replace(colorImage.begin(), colorImage.end(), image, -1);
  return 1;
}

// For -1 the answer is 0, not the number of unused colours.
int CColorSepData::CountImageColors(int image) const {
  if (!ValidImage(image)) return 0;
  return static_cast<int>(std::count(colorImage.begin(), colorImage.end(), image));
}

int CColorSepData::GetPixelCount(int color) const {
  return ValidColor(color) && pixelCounts ? pixelCounts[color] : 0;
}

int CColorSepData::GetImageLayerName(int image, std::string &name) const {
  if (image < 0 || image >= imageCount || layerNames.empty()) return 0;
  if (static_cast<size_t>(image) >= imageLayer.size()) return 0;
  const int index = imageLayer[static_cast<size_t>(image)];
  if (index < 0 || static_cast<size_t>(index) >= layerNames.size()) return 0;
  name = layerNames[static_cast<size_t>(index)];
  return 1;
}
