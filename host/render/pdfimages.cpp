// The images of a PDF: the document's structure and streams from
// pdfdocument (qpdf), each image's content made here: samples turned into a
// pixel buffer by their colour space, CCITT data decoded by our codecs, JPEG
// data kept once libjpeg has read it whole, JPEG 2000 data kept.
#include "host/render/pdfimages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/render/ccittdata.h"
#include "host/render/imagecodecs.h"
#include "host/render/pdfdocument.h"
#include "korvane/rio/outputfile.h"

namespace host {

const char *pdfImageExtension(int format) {
  switch (format) {
  case PdfImageTiff:
    return ".tif";
  case PdfImageJpeg:
    return ".jpg";
  case PdfImageJp2:
    return ".jp2";
  case PdfImageJ2k:
    return ".j2k";
  default:
    return nullptr;
  }
}

namespace {

// Sample i of a row of samples of bpc bits, scaled to a byte (the index
// itself for indexed colours).
inline uint8_t sample(const uint8_t *row, size_t i, int bpc, bool scale) {
  switch (bpc) {
  case 8:
    return row[i];
  case 16:
    return row[2 * i];
  default: {
    const size_t bit = i * size_t(bpc);
    const unsigned v = (row[bit >> 3] >> (8 - bpc - (bit & 7))) & ((1u << bpc) - 1);
    return scale ? uint8_t(v * 255 / ((1u << bpc) - 1)) : uint8_t(v);
  }
  }
}

// Clears the bits past the width in each row's last byte.
void clearPadding(PixelBuffer *picture) {
  const int spare = int(picture->rowBytes() * 8) - picture->width();
  for (int y = 0; y < picture->height(); ++y) picture->row(y)[picture->rowBytes() - 1] &= uint8_t(0xFF << spare);
}

void invertBits(PixelBuffer *picture) {
  for (int y = 0; y < picture->height(); ++y) {
    uint8_t *row = picture->row(y);
    for (size_t i = 0; i < picture->rowBytes(); ++i) row[i] = uint8_t(~row[i]);
  }
  clearPadding(picture);
}

// Samples (already through the general filters) into a picture: one
// component of one bit bitonal (set where the page shows black or paints a
// mask), indexed colours with their palette, grey, and RGB (CMYK made RGB).
bool samplesToPicture(const pdf::ImageObject &image, const pdf::Colours &c, std::vector<uint8_t> &&bytes,
                      const ImageReadLimits &limits, PixelBuffer *out, std::string *error) {
  const int bpc = image.bitsPerComponent;
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) {
    *error = "samples of " + std::to_string(bpc) + " bits";
    return false;
  }
  const bool bitonal = c.components == 1 && !c.indexed && bpc == 1;
  const PixelModel model = bitonal ? PixelModel::Bitonal
                           : c.indexed ? PixelModel::Palette8
                           : c.components == 1 ? PixelModel::Grey8
                                               : PixelModel::Rgb24;
  std::vector<uint8_t> pixels;
  if (!codec::allocateRows(model, image.width, image.height, limits, &pixels, error)) return false;
  const size_t rowBytes = (size_t(image.width) * size_t(c.components) * size_t(bpc) + 7) / 8;
  bytes.resize(rowBytes * size_t(image.height), 0);
  if (bitonal) {
    // Set pixels are the black (or painted) ones: samples of 0, unless the
    // Decode array turns them round.
    for (int y = 0; y < image.height; ++y)
      for (size_t i = 0; i < rowBytes; ++i) {
        const uint8_t v = bytes[size_t(y) * rowBytes + i];
        pixels[size_t(y) * rowBytes + i] = image.decodeInverted ? v : uint8_t(~v);
      }
  } else {
    const size_t pixelBytes = model == PixelModel::Rgb24 ? 3 : 1;
    uint8_t values[4] = {};
    for (int y = 0; y < image.height; ++y) {
      const uint8_t *row = bytes.data() + size_t(y) * rowBytes;
      uint8_t *to = pixels.data() + size_t(y) * size_t(image.width) * pixelBytes;
      for (int x = 0; x < image.width; ++x) {
        for (int k = 0; k < c.components; ++k) {
          const uint8_t v = sample(row, size_t(x) * size_t(c.components) + size_t(k), bpc, !c.indexed);
          values[k] = image.decodeInverted && !c.indexed ? uint8_t(255 - v) : v;
        }
        if (model == PixelModel::Rgb24) {
          const std::array<uint8_t, 3> rgb = pdf::toRgb(values, c.components);
          std::copy(rgb.begin(), rgb.end(), to + 3 * x);
        } else {
          to[x] = values[0];
        }
      }
    }
  }
  PixelBuffer picture;
  if (!codec::adoptRows(model, image.width, image.height, std::move(pixels), &picture, error)) return false;
  if (bitonal) clearPadding(&picture);
  if (c.indexed) {
    std::vector<Rgba> palette;
    for (const auto &entry : c.palette) palette.push_back({entry[0], entry[1], entry[2]});
    if (picture.setPalette(std::move(palette)) != PixelStatus::Ok) {
      *error = "the palette cannot be kept";
      return false;
    }
  }
  *out = std::move(picture);
  return true;
}

} // namespace

struct PdfImageReader::State {
  pdf::Document document;
  PdfReadLimits limits;
  std::vector<pdf::ImageObject> objects;
  std::vector<PdfImageEntry> entries;
};

PdfImageReader::PdfImageReader() = default;
PdfImageReader::~PdfImageReader() = default;

bool PdfImageReader::open(const std::string &path, std::string *error, const PdfReadLimits &limits) {
  auto state = std::make_unique<State>();
  state->limits = limits;
  if (!state->document.open(path, error)) return false;
  state_ = std::move(state);
  return true;
}

bool PdfImageReader::openMemory(const uint8_t *data, size_t size, std::string *error, const PdfReadLimits &limits) {
  auto state = std::make_unique<State>();
  state->limits = limits;
  if (!state->document.openMemory(data, size, error)) return false;
  state_ = std::move(state);
  return true;
}

int PdfImageReader::pageCount() const { return state_ ? state_->document.pageCount() : 0; }

bool PdfImageReader::readPage(int page, std::string *error) {
  if (!state_) {
    *error = "no document is open";
    return false;
  }
  State &s = *state_;
  const size_t before = s.objects.size();
  const bool read = s.document.readPage(page, &s.objects, error);
  for (size_t i = before; i < s.objects.size(); ++i) {
    const pdf::ImageObject &o = s.objects[i];
    PdfImageEntry entry;
    entry.page = o.page;
    entry.width = o.width;
    entry.height = o.height;
    entry.bitsPerComponent = o.bitsPerComponent;
    entry.small = o.width > 0 && o.height > 0 && int64_t(o.width) * o.height < 16;
    s.entries.push_back(entry);
  }
  return read;
}

int PdfImageReader::imageCount() const { return state_ ? int(state_->entries.size()) : 0; }

const PdfImageEntry &PdfImageReader::image(int index) const { return state_->entries.at(size_t(index)); }

bool PdfImageReader::extract(int index, PdfImageData *out, std::string *error) const {
  if (!state_ || index < 0 || index >= imageCount()) {
    *error = "no image " + std::to_string(index);
    return false;
  }
  State &s = *state_;
  const pdf::ImageObject &image = s.objects[size_t(index)];
  if (!codec::sizeAllowed(PixelModel::Bitonal, image.width, image.height, s.limits.image, error)) return false;
  // Samples are bounded by the largest picture the size can make (four
  // components of 16 bits); the colour space then takes what it needs.
  const uint64_t rowBytes = (uint64_t(image.width) * 4 * 16 + 7) / 8;
  const uint64_t rawBound = std::min(rowBytes * uint64_t(image.height), s.limits.maxCodedBytes);
  pdf::StreamData data;
  if (!s.document.data(index, rawBound, s.limits.maxCodedBytes, &data, error)) return false;
  PdfImageData result;
  if (data.coding.empty()) {
    pdf::Colours colours;
    if (image.imageMask) colours.components = 1;
    else if (!s.document.colours(index, s.limits.maxCodedBytes, &colours, error)) return false;
    if (!samplesToPicture(image, colours, std::move(data.bytes), s.limits.image, &result.picture, error))
      return false;
    result.format = PdfImageTiff;
  } else if (data.coding == "DCTDecode") {
    // The JPEG data is kept as it is, once libjpeg has read it whole.
    FILE *in = data.bytes.empty() ? nullptr : fmemopen(data.bytes.data(), data.bytes.size(), "rb");
    PixelBuffer check;
    const bool ok = in != nullptr && codec::readJpeg(in, s.limits.image, &check, error);
    if (in) std::fclose(in);
    if (!ok) {
      if (error->empty()) *error = "the JPEG data cannot be read";
      return false;
    }
    result.format = PdfImageJpeg;
    result.bytes = std::move(data.bytes);
  } else if (data.coding == "CCITTFaxDecode") {
    if (data.fax.columns != image.width) {
      *error = "CCITT data of " + std::to_string(data.fax.columns) + " columns for an image " +
               std::to_string(image.width) + " wide";
      return false;
    }
    const CcittLayout layout{data.fax.columns, image.height, data.fax.k, data.fax.byteAlign, data.fax.endOfLine};
    if (!decodeCcitt(data.bytes.data(), data.bytes.size(), layout, s.limits.image, &result.picture, error))
      return false;
    // Black runs are set; what the page shows black follows the data's
    // polarity and the Decode array, as for samples.
    if (data.fax.blackIs1 != image.decodeInverted) invertBits(&result.picture);
    result.format = PdfImageTiff;
  } else if (data.coding == "JPXDecode") {
    static const uint8_t kCodeStream[] = {0xFF, 0x4F, 0xFF, 0x51};
    if (data.bytes.size() < 4) {
      *error = "the JPEG 2000 data is empty";
      return false;
    }
    result.format = std::memcmp(data.bytes.data(), kCodeStream, 4) == 0 ? PdfImageJ2k : PdfImageJp2;
    result.bytes = std::move(data.bytes);
  } else {
    *error = "JBIG2 data is not read here";
    return false;
  }
  *out = std::move(result);
  return true;
}

bool writePdfImage(const PdfImageData &data, const std::string &path, std::string *error) {
  if (data.format == PdfImageTiff) {
    ImageWriteOptions options;
    options.kind = ImageFileKind::Tiff;
    options.tiffCompression = data.picture.model() == PixelModel::Bitonal ? 4 : 5;
    return writeImageFile(data.picture, path, options, error);
  }
  OutputFile file;
  if (OpenOutputFile(path.c_str(), &file) == 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (std::fwrite(data.bytes.data(), 1, data.bytes.size(), file.file) != data.bytes.size()) {
    *error = path + ": " + std::strerror(errno);
    DiscardOutputFile(&file);
    return false;
  }
  if (CommitOutputFile(&file) == 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

} // namespace host
