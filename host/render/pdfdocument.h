// The structure and streams of a PDF file through qpdf, for the image
// reader: the pages, the image objects each draws (inline images made
// objects, forms followed), an image's data through qpdf's general filters
// up to its final picture coding, and its colour space. Plain standard
// types only: qpdf's headers stay in the source file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::pdf {

struct ImageObject {
  int page = 0;
  int width = 0, height = 0, bitsPerComponent = 0;
  bool imageMask = false;
  bool decodeInverted = false; // the Decode array turns the first component round
};

// The parameters of CCITT data, as the filter's DecodeParms give them.
struct FaxParameters {
  int k = 0, columns = 1728;
  bool byteAlign = false, endOfLine = false, blackIs1 = false;
};

struct StreamData {
  std::vector<uint8_t> bytes;
  std::string coding; // "" (samples), "DCTDecode", "CCITTFaxDecode", "JPXDecode", "JBIG2Decode"
  FaxParameters fax;
};

struct Colours {
  int components = 0; // 1, 3 or 4
  bool cmyk = false;
  bool indexed = false;
  std::vector<std::array<uint8_t, 3>> palette; // indexed: RGB of each index
};

// One colour of 1 (grey), 3 (RGB) or 4 (CMYK, made RGB simply) components
// as RGB.
std::array<uint8_t, 3> toRgb(const uint8_t *values, int components);

class Document {
public:
  Document();
  ~Document();
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  bool open(const std::string &path, std::string *error);
  bool openMemory(const uint8_t *data, size_t size, std::string *error);
  int pageCount() const;
  // Appends the images the page draws that no earlier page drew.
  bool readPage(int page, std::vector<ImageObject> *found, std::string *error);
  // Image index (in the order found) to its data: samples past rawBound are
  // dropped, coded data past codedBound refused.
  bool data(int image, uint64_t rawBound, uint64_t codedBound, StreamData *out, std::string *error);
  bool colours(int image, uint64_t maxBytes, Colours *out, std::string *error);

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace host::pdf
