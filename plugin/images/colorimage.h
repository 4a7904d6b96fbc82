// A colour image under the colour tools. Its issue builds the tools (colour
// counts, reduction, conversion to two colours); until then a colour image
// does not initialise, so nothing is converted.
#pragma once

#include "host/db/objectid.h"

class CZevColorImage {
public:
  explicit CZevColorImage(host::ObjectId imageId) : imageId_(imageId) {}
  virtual ~CZevColorImage() = default;
  CZevColorImage(const CZevColorImage &) = delete;
  CZevColorImage &operator=(const CZevColorImage &) = delete;

  // 1 when the image's pixels are ready for the tools.
  int Initialize();
  // Converts the image to two colours; 1 when done.
  int ConvertToBitonal();

private:
  host::ObjectId imageId_;
};
