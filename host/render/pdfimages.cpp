// The images of a PDF through qpdf: pages and their resources (inline images
// made objects first, forms followed), each image's filters split into
// qpdf's general ones and a final picture coding, and the decoded samples
// turned into a pixel buffer by their colour space.
#include "host/render/pdfimages.h"

// qpdf's headers then leave its old pointer type out.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/render/ccittdata.h"
#include "host/render/imagecodecs.h"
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

// Thrown by the collecting pipeline to stop a filter that gives more than
// the image may have.
struct Full {};

// Collects decoded bytes up to a bound; past it the decoding is stopped.
class Collector : public Pipeline {
public:
  Collector(uint64_t bound, std::vector<uint8_t> *out) : Pipeline("collector", nullptr), bound_(bound), out_(out) {}
  void write(unsigned char const *data, size_t len) override {
    const size_t room = size_t(bound_ - out_->size());
    out_->insert(out_->end(), data, data + std::min(len, room));
    if (len > room) {
      full = true;
      throw Full{};
    }
  }
  void finish() override {}
  bool full = false;

private:
  uint64_t bound_;
  std::vector<uint8_t> *out_;
};

std::string filterName(const std::string &name) {
  static const std::pair<const char *, const char *> kShort[] = {
      {"/Fl", "/FlateDecode"},     {"/LZW", "/LZWDecode"},   {"/A85", "/ASCII85Decode"},
      {"/AHx", "/ASCIIHexDecode"}, {"/RL", "/RunLengthDecode"}, {"/DCT", "/DCTDecode"},
      {"/CCF", "/CCITTFaxDecode"}};
  for (const auto &[abbreviation, full] : kShort)
    if (name == abbreviation) return full;
  return name;
}

bool generalFilter(const std::string &name) {
  return name == "/FlateDecode" || name == "/LZWDecode" || name == "/ASCII85Decode" || name == "/ASCIIHexDecode" ||
         name == "/RunLengthDecode";
}

int intValue(QPDFObjectHandle dict, const char *key, int fallback) {
  QPDFObjectHandle v = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
  if (!v.isInteger()) return fallback;
  const long long n = v.getIntValue();
  return n < -(1 << 30) || n > (1 << 30) ? fallback : int(n);
}

bool boolValue(QPDFObjectHandle dict, const char *key) {
  QPDFObjectHandle v = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
  return v.isBool() && v.getBoolValue();
}

// A colour space as the samples need it: components and, for an indexed
// one, its palette.
struct Colours {
  int components = 0;
  bool cmyk = false;
  bool indexed = false;
  std::vector<Rgba> palette;
};

bool baseSpace(QPDFObjectHandle space, Colours *c, std::string *error) {
  if (space.isName()) {
    const std::string n = space.getName();
    if (n == "/DeviceGray" || n == "/G" || n == "/CalGray") c->components = 1;
    else if (n == "/DeviceRGB" || n == "/RGB" || n == "/CalRGB") c->components = 3;
    else if (n == "/DeviceCMYK" || n == "/CMYK") c->components = 4, c->cmyk = true;
  } else if (space.isArray() && space.getArrayNItems() >= 1 && space.getArrayItem(0).isName()) {
    const std::string n = space.getArrayItem(0).getName();
    QPDFObjectHandle arg = space.getArrayNItems() >= 2 ? space.getArrayItem(1) : QPDFObjectHandle::newNull();
    if (n == "/CalGray") c->components = 1;
    else if (n == "/CalRGB") c->components = 3;
    else if (n == "/ICCBased" && arg.isStream()) {
      const int components = intValue(arg.getDict(), "/N", 0);
      if (components == 1 || components == 3 || components == 4) c->components = components;
      c->cmyk = components == 4;
    }
  }
  if (c->components == 0) *error = "a colour space not read here";
  return c->components != 0;
}

Rgba toRgb(const uint8_t *v, const Colours &c) {
  if (c.components == 1) return {v[0], v[0], v[0]};
  if (c.components == 3) return {v[0], v[1], v[2]};
  auto channel = [k = 255 - v[3]](uint8_t x) { return uint8_t((255 - x) * k / 255); };
  return {channel(v[0]), channel(v[1]), channel(v[2])};
}

bool colourSpace(QPDFObjectHandle space, Colours *c, uint64_t maxBytes, std::string *error) {
  if (!space.isArray() || space.getArrayNItems() != 4 || !space.getArrayItem(0).isName() ||
      (space.getArrayItem(0).getName() != "/Indexed" && space.getArrayItem(0).getName() != "/I"))
    return baseSpace(space, c, error);
  Colours base;
  if (!baseSpace(space.getArrayItem(1), &base, error)) return false;
  QPDFObjectHandle hival = space.getArrayItem(2), lookup = space.getArrayItem(3);
  if (!hival.isInteger() || hival.getIntValue() < 0 || hival.getIntValue() > 255) {
    *error = "an indexed colour space without its highest index";
    return false;
  }
  const size_t entries = size_t(hival.getIntValue()) + 1, needed = entries * size_t(base.components);
  std::vector<uint8_t> table;
  if (lookup.isString()) {
    const std::string s = lookup.getStringValue();
    table.assign(s.begin(), s.end());
  } else if (lookup.isStream()) {
    Collector into(std::min<uint64_t>(needed, maxBytes), &table);
    try {
      lookup.pipeStreamData(&into, 0, qpdf_dl_generalized, true, false);
    } catch (const Full &) {
    }
  }
  if (table.size() < needed) {
    *error = "an indexed colour space whose table is short";
    return false;
  }
  c->components = 1;
  c->indexed = true;
  for (size_t i = 0; i < entries; ++i) c->palette.push_back(toRgb(&table[i * size_t(base.components)], base));
  return true;
}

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

void invertBits(PixelBuffer *picture) {
  const int spare = int(picture->rowBytes() * 8) - picture->width();
  const uint8_t last = uint8_t(0xFF << spare);
  for (int y = 0; y < picture->height(); ++y) {
    uint8_t *row = picture->row(y);
    for (size_t i = 0; i < picture->rowBytes(); ++i) row[i] = uint8_t(~row[i]);
    row[picture->rowBytes() - 1] &= last;
  }
}

// Whether the image's Decode array turns its one component round.
bool decodeInverted(QPDFObjectHandle dict) {
  QPDFObjectHandle d = dict.getKey("/Decode");
  return d.isArray() && d.getArrayNItems() >= 2 && d.getArrayItem(0).isNumber() &&
         d.getArrayItem(0).getNumericValue() > d.getArrayItem(1).getNumericValue();
}

} // namespace

struct PdfImageReader::State {
  QPDF pdf;
  PdfReadLimits limits;
  std::vector<QPDFPageObjectHelper> pages;
  std::vector<QPDFObjectHandle> objects;
  std::vector<PdfImageEntry> entries;
  std::set<QPDFObjGen> seen;

  bool start(std::string *error) {
    try {
      pages = QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception &e) {
      *error = e.what();
      return false;
    }
    return true;
  }

  // The image's data through its filters up to a final picture coding, which
  // is named in *coding (empty when there is none).
  // Raw samples past rawBound are dropped; coded data past the limit refused.
  bool data(QPDFObjectHandle image, uint64_t rawBound, std::vector<uint8_t> *out, std::string *coding,
            QPDFObjectHandle *codingParms, std::string *error);
  bool samples(QPDFObjectHandle image, const PdfImageEntry &entry, std::vector<uint8_t> &&bytes,
               PdfImageData *out, std::string *error) const;
};

PdfImageReader::PdfImageReader() = default;
PdfImageReader::~PdfImageReader() = default;

void PdfImageReader::close() { state_.reset(); }

bool PdfImageReader::open(const std::string &path, std::string *error, const PdfReadLimits &limits) {
  auto state = std::make_unique<State>();
  state->limits = limits;
  try {
    state->pdf.setSuppressWarnings(true);
    state->pdf.processFile(path.c_str());
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  if (!state->start(error)) return false;
  state_ = std::move(state);
  return true;
}

bool PdfImageReader::openMemory(const uint8_t *data, size_t size, std::string *error, const PdfReadLimits &limits) {
  auto state = std::make_unique<State>();
  state->limits = limits;
  try {
    state->pdf.setSuppressWarnings(true);
    state->pdf.processMemoryFile("memory", reinterpret_cast<const char *>(data), size);
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  if (!state->start(error)) return false;
  state_ = std::move(state);
  return true;
}

int PdfImageReader::pageCount() const { return state_ ? int(state_->pages.size()) : 0; }

bool PdfImageReader::readPage(int page, std::string *error) {
  if (!state_ || page < 1 || page > pageCount()) {
    *error = "no page " + std::to_string(page);
    return false;
  }
  State &s = *state_;
  try {
    QPDFPageObjectHelper &helper = s.pages[size_t(page - 1)];
    helper.externalizeInlineImages(0);
    helper.forEachImage(true, [&](QPDFObjectHandle &object, QPDFObjectHandle &, const std::string &) {
      const QPDFObjGen id = object.getObjGen();
      if (id.isIndirect() && !s.seen.insert(id).second) return;
      QPDFObjectHandle dict = object.getDict();
      PdfImageEntry entry;
      entry.page = page;
      entry.width = std::max(0, intValue(dict, "/Width", 0));
      entry.height = std::max(0, intValue(dict, "/Height", 0));
      entry.bitsPerComponent = boolValue(dict, "/ImageMask") ? 1 : intValue(dict, "/BitsPerComponent", 0);
      entry.small = entry.width > 0 && entry.height > 0 && int64_t(entry.width) * entry.height < 16;
      s.entries.push_back(entry);
      s.objects.push_back(object);
    });
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  return true;
}

int PdfImageReader::imageCount() const { return state_ ? int(state_->entries.size()) : 0; }

const PdfImageEntry &PdfImageReader::image(int index) const { return state_->entries.at(size_t(index)); }

bool PdfImageReader::State::data(QPDFObjectHandle image, uint64_t rawBound, std::vector<uint8_t> *out,
                                 std::string *coding, QPDFObjectHandle *codingParms, std::string *error) {
  QPDFObjectHandle dict = image.getDict();
  QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
  std::vector<QPDFObjectHandle> filters, parmList;
  if (filter.isName()) {
    filters.push_back(filter);
    parmList.push_back(parms);
  } else if (filter.isArray()) {
    for (int i = 0; i < filter.getArrayNItems(); ++i) {
      filters.push_back(filter.getArrayItem(i));
      parmList.push_back(parms.isArray() && i < parms.getArrayNItems() ? parms.getArrayItem(i)
                                                                       : QPDFObjectHandle::newNull());
    }
  } else if (!filter.isNull()) {
    *error = "a filter that is no name";
    return false;
  }
  for (size_t i = 0; i < filters.size(); ++i) {
    const std::string name = filters[i].isName() ? filterName(filters[i].getName()) : std::string();
    if (generalFilter(name)) continue;
    if (i + 1 != filters.size() ||
        (name != "/DCTDecode" && name != "/CCITTFaxDecode" && name != "/JPXDecode" && name != "/JBIG2Decode")) {
      *error = "the filter " + (name.empty() ? std::string("without a name") : name.substr(1)) + " is not read here";
      return false;
    }
    *coding = name;
    *codingParms = parmList[i];
  }
  QPDFObjectHandle source = image;
  if (!coding->empty() && filters.size() > 1) {
    // The general filters before the picture coding, on a copy of the data.
    std::shared_ptr<Buffer> raw = image.getRawStreamData();
    if (raw->getSize() > limits.maxCodedBytes) {
      *error = "the image's data is larger than the host takes";
      return false;
    }
    source = QPDFObjectHandle::newStream(&pdf, raw);
    QPDFObjectHandle prefix = QPDFObjectHandle::newArray(), prefixParms = QPDFObjectHandle::newArray();
    for (size_t i = 0; i + 1 < filters.size(); ++i) {
      prefix.appendItem(filters[i]);
      prefixParms.appendItem(parmList[i]);
    }
    source.getDict().replaceKey("/Filter", prefix);
    source.getDict().replaceKey("/DecodeParms", prefixParms);
  } else if (!coding->empty()) {
    std::shared_ptr<Buffer> raw = image.getRawStreamData();
    if (raw->getSize() > limits.maxCodedBytes) {
      *error = "the image's data is larger than the host takes";
      return false;
    }
    out->assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
    return true;
  }
  Collector into(coding->empty() ? rawBound : limits.maxCodedBytes, out);
  bool attempted = false, piped = false;
  try {
    piped = source.pipeStreamData(&into, &attempted, 0, qpdf_dl_generalized, true, false);
  } catch (const Full &) {
  }
  if (into.full) {
    // Raw samples past the picture's end are dropped; coded data so long is refused.
    if (coding->empty()) return true;
    *error = "the image's data is larger than the host takes";
    return false;
  }
  if (!piped || !attempted) {
    *error = "the image's data cannot be decoded";
    return false;
  }
  return true;
}

bool PdfImageReader::State::samples(QPDFObjectHandle image, const PdfImageEntry &entry, std::vector<uint8_t> &&bytes,
                                    PdfImageData *out, std::string *error) const {
  QPDFObjectHandle dict = image.getDict();
  const bool mask = boolValue(dict, "/ImageMask");
  Colours c;
  if (mask) c.components = 1;
  else if (!colourSpace(dict.getKey("/ColorSpace"), &c, limits.maxCodedBytes, error)) return false;
  const int bpc = entry.bitsPerComponent;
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
  if (!codec::allocateRows(model, entry.width, entry.height, limits.image, &pixels, error)) return false;
  const size_t rowBytes = (size_t(entry.width) * size_t(c.components) * size_t(bpc) + 7) / 8;
  bytes.resize(rowBytes * size_t(entry.height), 0);
  const bool inverted = decodeInverted(dict);
  if (bitonal) {
    // Set pixels are the black (or painted) ones: samples of 0, unless the
    // Decode array turns them round.
    const size_t outBytes = (size_t(entry.width) + 7) / 8;
    for (int y = 0; y < entry.height; ++y)
      for (size_t i = 0; i < outBytes; ++i)
        pixels[size_t(y) * outBytes + i] = uint8_t(inverted ? bytes[size_t(y) * rowBytes + i]
                                                            : ~bytes[size_t(y) * rowBytes + i]);
  } else {
    const size_t pixelBytes = model == PixelModel::Rgb24 ? 3 : 1;
    std::vector<uint8_t> values(size_t(c.components));
    for (int y = 0; y < entry.height; ++y) {
      const uint8_t *row = bytes.data() + size_t(y) * rowBytes;
      uint8_t *to = pixels.data() + size_t(y) * size_t(entry.width) * pixelBytes;
      for (int x = 0; x < entry.width; ++x) {
        for (int k = 0; k < c.components; ++k) {
          const uint8_t v = sample(row, size_t(x) * size_t(c.components) + size_t(k), bpc, !c.indexed);
          values[size_t(k)] = inverted && !c.indexed ? uint8_t(255 - v) : v;
        }
        if (model == PixelModel::Rgb24) {
          const Rgba rgb = toRgb(values.data(), c);
          to[3 * x] = rgb.r, to[3 * x + 1] = rgb.g, to[3 * x + 2] = rgb.b;
        } else {
          to[x] = values[0];
        }
      }
    }
  }
  PixelBuffer picture;
  if (!codec::adoptRows(model, entry.width, entry.height, std::move(pixels), &picture, error)) return false;
  if (bitonal) {
    const int spare = int(picture.rowBytes() * 8) - entry.width;
    for (int y = 0; y < entry.height; ++y) picture.row(y)[picture.rowBytes() - 1] &= uint8_t(0xFF << spare);
  }
  if (c.indexed && picture.setPalette(c.palette) != PixelStatus::Ok) {
    *error = "the palette cannot be kept";
    return false;
  }
  out->format = PdfImageTiff;
  out->picture = std::move(picture);
  return true;
}

bool PdfImageReader::extract(int index, PdfImageData *out, std::string *error) const {
  if (!state_ || index < 0 || index >= imageCount()) {
    *error = "no image " + std::to_string(index);
    return false;
  }
  State &s = *state_;
  const PdfImageEntry &entry = s.entries[size_t(index)];
  QPDFObjectHandle image = s.objects[size_t(index)];
  if (!codec::sizeAllowed(PixelModel::Bitonal, entry.width, entry.height, s.limits.image, error)) return false;
  try {
    std::string coding;
    QPDFObjectHandle parms;
    std::vector<uint8_t> bytes;
    // Raw samples are bounded by the largest picture the size can make (four
    // components of 16 bits); samples() takes what its colour space needs.
    const uint64_t rowBytes = (uint64_t(entry.width) * 4 * 16 + 7) / 8;
    const uint64_t rawBound = std::min(rowBytes * uint64_t(entry.height), s.limits.maxCodedBytes);
    if (!s.data(image, rawBound, &bytes, &coding, &parms, error)) return false;
    if (coding.empty()) return s.samples(image, entry, std::move(bytes), out, error);
    PdfImageData result;
    if (coding == "/DCTDecode") {
      // The JPEG data is kept as it is, once libjpeg has read it whole.
      FILE *in = fmemopen(bytes.data(), bytes.size() ? bytes.size() : 1, "rb");
      PixelBuffer check;
      const bool ok = in && !bytes.empty() && codec::readJpeg(in, s.limits.image, &check, error);
      if (in) std::fclose(in);
      if (!ok) {
        if (error->empty()) *error = "the JPEG data cannot be read";
        return false;
      }
      result.format = PdfImageJpeg;
      result.bytes = std::move(bytes);
    } else if (coding == "/CCITTFaxDecode") {
      CcittLayout layout;
      layout.k = intValue(parms, "/K", 0);
      layout.columns = intValue(parms, "/Columns", 1728);
      layout.rows = entry.height;
      layout.byteAlign = boolValue(parms, "/EncodedByteAlign");
      layout.endOfLine = boolValue(parms, "/EndOfLine");
      if (layout.columns != entry.width) {
        *error = "CCITT data of " + std::to_string(layout.columns) + " columns for an image " +
                 std::to_string(entry.width) + " wide";
        return false;
      }
      if (!decodeCcitt(bytes.data(), bytes.size(), layout, s.limits.image, &result.picture, error)) return false;
      if (boolValue(parms, "/BlackIs1") != decodeInverted(image.getDict())) invertBits(&result.picture);
      result.format = PdfImageTiff;
    } else if (coding == "/JPXDecode") {
      static const uint8_t kCodeStream[] = {0xFF, 0x4F, 0xFF, 0x51};
      if (bytes.size() < 4) {
        *error = "the JPEG 2000 data is empty";
        return false;
      }
      result.format = std::memcmp(bytes.data(), kCodeStream, 4) == 0 ? PdfImageJ2k : PdfImageJp2;
      result.bytes = std::move(bytes);
    } else {
      *error = "JBIG2 data is not read here";
      return false;
    }
    *out = std::move(result);
    return true;
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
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
