// The host's reader of the images in a PDF file: the file's structure and
// streams through qpdf, the pictures' data decoded by our CCITT codecs,
// libjpeg (checked) and qpdf's general filters. A PDF is untrusted input:
// every size it gives is checked against the limits before memory is taken
// for it, and decoded streams may not grow past what their picture needs.
//
// The images of a document are the image objects its pages draw (inline
// images included, and those inside forms), each once, in page order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/pixels.h"
#include "host/render/imagefile.h"

namespace host {

// Codes of the formats an image is written in (the extension each takes).
enum PdfImageFormat {
  PdfImageTiff = 10,  // ".tif": decoded pictures (Group 4 when bitonal)
  PdfImageJpeg = 20,  // ".jpg": the PDF's own JPEG data
  PdfImageJp2 = 31,   // ".jp2": the PDF's own JPEG 2000 data in its file form
  PdfImageJ2k = 33,   // ".j2k": the same as a bare code stream
};
// The extension (with its dot) of a format code; null for another code.
const char *pdfImageExtension(int format);

struct PdfImageEntry {
  int page = 0; // 1-based, of the first page that draws it
  int width = 0, height = 0;
  int bitsPerComponent = 0;
  bool small = false;  // fewer than 16 pixels: a dot, a rule's end, no picture
  bool merged = false; // drawn as part of another image (never here)
};

// One image's content: coded bytes kept as they are (JPEG, JPEG 2000) or a
// decoded picture.
struct PdfImageData {
  int format = 0;
  std::vector<uint8_t> bytes;
  PixelBuffer picture;
};

struct PdfReadLimits {
  ImageReadLimits image;                        // for each picture
  uint64_t maxCodedBytes = uint64_t(1) << 30;   // coded data of one image
};

class PdfImageReader {
public:
  PdfImageReader();
  ~PdfImageReader();
  PdfImageReader(const PdfImageReader &) = delete;
  PdfImageReader &operator=(const PdfImageReader &) = delete;

  // Opens the document (a file, or bytes the caller keeps while the reader
  // is used); false with *error when it is no PDF qpdf can read.
  bool open(const std::string &path, std::string *error, const PdfReadLimits &limits = {});
  bool openMemory(const uint8_t *data, size_t size, std::string *error, const PdfReadLimits &limits = {});

  int pageCount() const;
  // Finds the images page (1-based) draws; false with *error when the page
  // cannot be read (its images found before the failure are kept).
  bool readPage(int page, std::string *error);
  // The images of the pages read so far.
  int imageCount() const;
  const PdfImageEntry &image(int index) const;
  // The image's content; false with *error when its data is damaged, passes
  // the limits, or is coded in a way not read here.
  bool extract(int index, PdfImageData *out, std::string *error) const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes the content to path (beside it first, then renamed over any file
// there): coded bytes as they are, a picture as a TIFF file (Group 4 when
// bitonal, LZW otherwise); false with *error.
bool writePdfImage(const PdfImageData &data, const std::string &path, std::string *error);

} // namespace host
