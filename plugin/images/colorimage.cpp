// The colour image's first form: attributes only, no colour tool yet.
#include "plugin/images/colorimage.h"

CZevColorImage::CZevColorImage() = default;
CZevColorImage::~CZevColorImage() { CloseImage(); }
void CZevColorImage::Reset() { CloseImage(); }
int CZevColorImage::Init(host::ObjectId id) {
  Reset();
  imageId = id;
  return 0;
}
int CZevColorImage::_openReadImage() { return 0; }
void CZevColorImage::CloseImage() { image_.reset(); }
int CZevColorImage::CountImageColors() { return 0; }
int CZevColorImage::CountPaletteImageColors() { return 0; }
int CZevColorImage::CountColors() { return 0; }
int CZevColorImage::ReduceImageColors(int) { return 0; }
int CZevColorImage::ConvertToBitonal() { return 0; }
int NearestPaletteColor(uint32_t *, const uint32_t *, int) { return 0; }
int ColorLuminance(uint32_t rgba) {
  return (30 * int(rgba & 0xFF) + 59 * int((rgba >> 8) & 0xFF) + 11 * int((rgba >> 16) & 0xFF)) / 100;
}
