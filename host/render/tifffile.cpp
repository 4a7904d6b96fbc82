// TIFF files through libtiff. The common layouts (bi-level, 8-bit grey,
// palette, RGB and RGBA, in strips or tiles, any compression the library
// decodes) are read as they are; every other one through the library's RGBA
// reader. Messages of the library are kept per file, never printed.
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "host/render/imagecodecs.h"

namespace host::codec {

namespace {

// Moves pictures between TIFF files and PixelBuffer, with libtiff working on a duplicate of the
// caller's descriptor. TiffFile owns the library handle and the first error message, which the
// entry points hand back as their reason. readTiff chooses a pixel model from the tags, fills rows
// through readDirect or the library's RGBA conversion, turns them upright with orient and passes
// them to adoptRows. writeTiff needs setLayout to set the tags before any pixels go out, and
// counts as done only once the directory is written and the handle has closed without an error.
// The duplicate shares its file offset with the stream, so the stream's position does not survive
// a call.
struct TiffMessages {
  std::string first;
};

// Keeps only the first message, since later ones are often consequences of it, cut to 255
// characters. Returning 1 tells the library the error is dealt with, so its global handler does
// not run.
int onTiffError(TIFF *, void *user, const char *module, const char *format, va_list args) {
  auto *messages = static_cast<TiffMessages *>(user);
  if (messages->first.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = module ? std::string(module) + ": " + text : std::string(text);
  }
  return 1;
}

// Warnings are dropped without a trace, so they never make closeFile() report failure.
int onTiffWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// A TIFF handle over a duplicate of the stream's descriptor, so closing it
// leaves the caller's stream open.
class TiffFile {
public:
  // Any failure on the way leaves tif_ null, so callers must test get() before using the handle.
  TiffFile(FILE *file, const char *mode) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffError, &messages_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffWarning, nullptr);
    // Limits each single allocation inside the library, so absurd sizes in a damaged file end in
    // an error rather than a huge request.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(PixelBuffer::kMaxBytes));
    // The library bypasses stdio, so bytes still buffered in the stream have to reach the
    // descriptor first.
    std::fflush(file);
    const int fd = dup(fileno(file));
    if (fd >= 0) {
      // The duplicate starts wherever the stream's descriptor stood, while a TIFF is addressed
      // from its first byte.
      lseek(fd, 0, SEEK_SET);
      tif_ = TIFFFdOpenExt(fd, "image", mode, options);
      // The library takes over the descriptor only when the open succeeds; from then on TIFFClose
      // closes it.
      if (!tif_) close(fd);
    }
    TIFFOpenOptionsFree(options);
  }
  ~TiffFile() { closeFile(); }
  // A copy would close the same handle twice, and the error handler holds the address of this
  // object's messages_.
  TiffFile(const TiffFile &) = delete;
  TiffFile &operator=(const TiffFile &) = delete;
  // False when the library failed on the way (its message kept).
  bool closeFile() {
    if (!tif_) return false;
    // Closing can still write pending data and returns nothing, so a late failure shows only as a
    // message from the handler.
    TIFFClose(tif_);
    tif_ = nullptr;
    return messages_.first.empty();
  }
  TIFF *get() const { return tif_; }
  // Still valid after closeFile(), which leaves the message in place.
  std::string message(const char *fallback) const {
    return messages_.first.empty() ? fallback : messages_.first;
  }

private:
  TIFF *tif_ = nullptr;
  TiffMessages messages_;
};

// T must be exactly the type libtiff stores for the tag, because the pointer passes through
// variable arguments unchecked. The fallback applies when the tag is absent and the library has no
// default for it.
template <typename T> T field(TIFF *tif, ttag_t tag, T fallback) {
  T value{};
  return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

// Bits past the width in the last byte of each row of a bitonal buffer are
// kept clear so that comparisons and writers see only the picture.
void clearPadding(std::vector<uint8_t> &data, size_t rowBytes, int width) {
  // For a width of 10 in 2-byte rows, 6 bits are spare and the mask is 0xc0, keeping the two
  // picture bits of the last byte.
  const int spare = int(rowBytes * 8) - width;
  if (spare <= 0) return;
  const uint8_t keep = uint8_t(0xff << spare);
  for (size_t at = rowBytes - 1; at < data.size(); at += rowBytes) data[at] &= keep;
}

// Decodes into data, which must already hold height rows of rowBytes each. Tiles go through a
// scratch tile and are cut to the picture; strips are decoded straight into place.
bool readDirect(TIFF *tif, std::vector<uint8_t> &data, size_t rowBytes, uint32_t width, uint32_t height,
                int bitsPerPixel, const TiffFile &file, std::string *reason) {
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    // A tile width divisible by 8 puts each tile's left edge on a whole byte even at one bit a
    // pixel. The last test keeps the row copies below inside the tile buffer.
    if (tw == 0 || th == 0 || tw % 8 != 0 || tileBytes <= 0 || tileRow <= 0 ||
        uint64_t(tileRow) * th > uint64_t(tileBytes)) {
      *reason = "the TIFF tiles have a size the host does not read";
      return false;
    }
    std::vector<uint8_t> tile;
    try {
      tile.resize(size_t(tileBytes));
    } catch (const std::bad_alloc &) {
      *reason = pixelStatusText(PixelStatus::NoMemory);
      return false;
    }
    for (uint32_t y = 0; y < height; y += th)
      for (uint32_t x = 0; x < width; x += tw) {
        if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), tileBytes) < 0) {
          *reason = file.message("a TIFF tile cannot be read");
          return false;
        }
        const size_t from = size_t(uint64_t(x) * bitsPerPixel / 8);
        // Tiles at the right edge reach past the picture. With 300 RGB pixels a row and tiles 256
        // wide, the second tile starts at byte 768 and only 900 - 768 = 132 bytes are copied.
        const size_t count = std::min(size_t(tileRow), rowBytes - from);
        for (uint32_t r = 0; r < th && y + r < height; ++r)
          std::memcpy(data.data() + size_t(y + r) * rowBytes + from, tile.data() + size_t(r) * tileRow, count);
      }
    return true;
  }
  // Strips land directly in data, so a different row length would shift the rows or run past the
  // end.
  if (TIFFScanlineSize(tif) != tmsize_t(rowBytes)) {
    *reason = "the TIFF rows are not of the size their kind gives";
    return false;
  }
  // The tag's default is the largest 32-bit value, meaning one strip for the whole picture; it is
  // brought down to the height, which also keeps y += perStrip from wrapping.
  uint32_t perStrip = field<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, height);
  if (perStrip == 0 || perStrip > height) perStrip = height;
  for (uint32_t y = 0; y < height; y += perStrip) {
    // The last strip may be shorter: 100 rows in strips of 64 are read as 64 and 36.
    const uint32_t rows = std::min(perStrip, height - y);
    if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), data.data() + size_t(y) * rowBytes,
                             tmsize_t(size_t(rows) * rowBytes)) < 0) {
      *reason = file.message("a TIFF strip cannot be read");
      return false;
    }
  }
  return true;
}

// The picture as it is meant to be seen from rows stored in another
// orientation: mirrored (2), turned half round (3), upside down (4) or
// turned a quarter, sides swapped (5 to 8). *width and *height become the
// upright size; false with a reason when the room cannot be had.
bool orient(std::vector<uint8_t> &data, uint32_t *width, uint32_t *height, PixelModel model,
            uint16_t orientation, const ImageReadLimits &limits, std::string *reason) {
  // Top-left rows are upright already, and values outside the defined range are treated the same
  // way.
  if (orientation <= ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) return true;
  const uint32_t w = *width, h = *height;
  const bool turned = orientation >= ORIENTATION_LEFTTOP;
  const uint32_t ow = turned ? h : w, oh = turned ? w : h;
  std::vector<uint8_t> upright;
  // The turned copy exists beside the original, so memory briefly holds the picture twice.
  if (!allocateRows(model, ow, oh, limits, &upright, reason)) return false;
  // Strides are derived from the sizes, which covers padded bitonal rows but requires data to hold
  // exactly h rows with nothing after them.
  const size_t inRow = data.size() / h, outRow = upright.size() / oh;
  const int bits = PixelBuffer::bitsPerPixel(model);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Finds where the stored pixel (x, y) goes. With w = 3, h = 2 and right-top, (0, 0) goes to
      // (1, 0), the upper right corner, and (2, 1) goes to (0, 2).
      uint32_t ox = x, oy = y;
      switch (orientation) {
      case ORIENTATION_TOPRIGHT: ox = w - 1 - x; break;
      case ORIENTATION_BOTRIGHT: ox = w - 1 - x, oy = h - 1 - y; break;
      case ORIENTATION_BOTLEFT: oy = h - 1 - y; break;
      case ORIENTATION_LEFTTOP: ox = y, oy = x; break;
      case ORIENTATION_RIGHTTOP: ox = h - 1 - y, oy = x; break;
      case ORIENTATION_RIGHTBOT: ox = h - 1 - y, oy = w - 1 - x; break;
      default: ox = y, oy = w - 1 - x; break; // left-bottom
      }
      if (bits == 1) {
        // Only set bits are carried over, so upright has to start out zeroed.
        if ((data[size_t(y) * inRow + (x >> 3)] >> (7 - (x & 7))) & 1)
          upright[size_t(oy) * outRow + (ox >> 3)] |= uint8_t(0x80 >> (ox & 7));
      } else {
        const size_t n = size_t(bits / 8);
        std::memcpy(&upright[size_t(oy) * outRow + ox * n], &data[size_t(y) * inRow + x * n], n);
      }
    }
  data.swap(upright);
  *width = ow;
  *height = oh;
  return true;
}

} // namespace

namespace {

// The compression and layout a file was written with.
void describe(TIFF *tif, ImageFileInfo *info) {
  info->tiffCompression = field<uint16_t>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  // The tile test comes first, as the number of strips says nothing useful about a tiled file.
  info->organisation = TIFFIsTiled(tif)               ? TiffOrganisation::Tiles
                       : TIFFNumberOfStrips(tif) == 1 ? TiffOrganisation::OneStrip
                                                      : TiffOrganisation::Strips;
}

} // namespace

bool probeTiff(FILE *file, ImageFileInfo *info, std::string *reason) {
  // The same open mode as in readTiff, so both report the same organisation for a file.
  TiffFile tf(file, "rc");
  if (!tf.get()) {
    *reason = tf.message("not a TIFF file the host reads");
    return false;
  }
  // Only the directory has been read at this point; no pixels are decoded for a probe.
  describe(tf.get(), info);
  return true;
}

bool readTiff(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, ImageFileInfo *info,
              std::string *reason) {
  // No strip chopping: the organisation reported is the file's own.
  TiffFile tf(file, "rc");
  TIFF *tif = tf.get();
  if (!tif) {
    *reason = tf.message("not a TIFF file the host reads");
    return false;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const uint16_t samples = field<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const uint16_t bits = field<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const uint16_t format = field<uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  const uint16_t planar = field<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  uint16_t photometric = 0;
  // Without the tag the meaning is guessed from the sample count: three or more are taken as RGB,
  // fewer as min-is-white.
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  uint16_t extraCount = 0;
  // Points into the library's own storage: not to be freed, and good only while the handle is
  // open.
  uint16_t *extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const bool alpha = extraCount > 0 && extra && extra[0] != EXTRASAMPLE_UNSPECIFIED;

  // Done before any pixels are read, so info is filled even when the picture itself then fails.
  describe(tif, info);

  const uint16_t orientation = field<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // With a single sample, separate planes and interleaved samples are the same bytes, so either
  // setting passes.
  const bool plain = format == SAMPLEFORMAT_UINT && (planar == PLANARCONFIG_CONTIG || samples == 1);
  const bool greyish = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  bool direct = true, invert = false;
  PixelModel model = PixelModel::Rgba32;
  if (plain && samples == 1 && bits == 1 && greyish) {
    model = PixelModel::Bitonal;
    // Bitonal buffers hold 1 for black, so files in which 0 is black are flipped.
    invert = photometric == PHOTOMETRIC_MINISBLACK;
  } else if (plain && samples == 1 && bits == 8 && greyish) {
    model = PixelModel::Grey8;
    // Grey buffers hold 0 for black, the opposite sense to bitonal ones, so here the min-is-white
    // files are flipped.
    invert = photometric == PHOTOMETRIC_MINISWHITE;
  } else if (plain && samples == 1 && bits == 8 && photometric == PHOTOMETRIC_PALETTE) {
    model = PixelModel::Palette8;
  } else if (plain && bits == 8 && photometric == PHOTOMETRIC_RGB && samples == 3) {
    model = PixelModel::Rgb24;
  } else if (plain && bits == 8 && photometric == PHOTOMETRIC_RGB && samples == 4 && extraCount == 1 &&
             extra && extra[0] == EXTRASAMPLE_UNASSALPHA) {
    // Only unassociated alpha is copied as stored; premultiplied alpha or a fourth sample of
    // unspecified meaning takes the branch below.
    model = PixelModel::Rgba32;
  } else {
    // Everything else, such as 16-bit samples, separate colour planes or CMYK, is left to the
    // library to convert to 8-bit RGBA.
    direct = false;
    model = alpha ? PixelModel::Rgba32 : PixelModel::Rgb24;
  }

  std::vector<uint8_t> data;
  // The RGBA reader always fills four bytes a pixel.
  if (!allocateRows(direct ? model : PixelModel::Rgba32, width, height, limits, &data, reason)) return false;
  // These sizes belong to the final model. On the RGBA path to Rgb24, total is therefore smaller
  // than what was just allocated.
  size_t rowBytes = 0, total = 0;
  PixelBuffer::checkedSize(model, width, height, &rowBytes, &total);
  if (direct) {
    if (!readDirect(tif, data, rowBytes, width, height, PixelBuffer::bitsPerPixel(model), tf, reason))
      return false;
    // This flips the padding bits as well, so clearPadding has to come after it.
    if (invert)
      for (uint8_t &b : data) b = uint8_t(~b);
    if (model == PixelModel::Bitonal) clearPadding(data, rowBytes, int(width));
    if (!orient(data, &width, &height, model, orientation, limits, reason)) return false;
  } else {
    char why[1024] = {};
    // Asks beforehand whether the conversion is possible; the library writes its explanation into
    // why, which the interface requires to be 1024 bytes long.
    if (!TIFFRGBAImageOK(tif, why)) {
      *reason = std::string("the TIFF's kind is not read here: ") + why;
      return false;
    }
    auto *pixels = reinterpret_cast<uint32_t *>(data.data());
    // Asked for in the file's own orientation, the rows come as stored and
    // are turned upright below like those read directly.
    if (!TIFFReadRGBAImageOriented(tif, width, height, pixels, orientation, 0)) {
      *reason = tf.message("the TIFF image cannot be read");
      return false;
    }
    // Packed words to bytes r, g, b (, a) in place: the write position never
    // passes the read position.
    const size_t count = size_t(width) * height;
    const size_t step = model == PixelModel::Rgba32 ? 4 : 3;
    for (size_t i = 0; i < count; ++i) {
      // The word is copied out before anything is written, because the ranges overlap: at three
      // bytes a pixel, pixel 1 is read from bytes 4 to 7 and written to bytes 3 to 5.
      const uint32_t p = pixels[i];
      uint8_t *to = data.data() + i * step;
      to[0] = uint8_t(TIFFGetR(p));
      to[1] = uint8_t(TIFFGetG(p));
      to[2] = uint8_t(TIFFGetB(p));
      if (step == 4) to[3] = uint8_t(TIFFGetA(p));
    }
    // Cuts off the leftover quarter when packing to three bytes. It must precede orient, which
    // works out its row length from data.size().
    data.resize(total);
    if (!orient(data, &width, &height, model, orientation, limits, reason)) return false;
  }

  std::vector<Rgba> palette;
  if (model == PixelModel::Palette8) {
    // The three arrays belong to the library and have 256 entries each, since this model is chosen
    // only for 8-bit samples.
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1) {
      *reason = "the palette TIFF has no colour map";
      return false;
    }
    try {
      palette.resize(256);
    } catch (const std::bad_alloc &) {
      *reason = pixelStatusText(PixelStatus::NoMemory);
      return false;
    }
    // Map values are 16 bits wide and the high byte is kept. This undoes the scaling in setLayout:
    // 200 * 257 = 51400, and 51400 >> 8 = 200.
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(r[i] >> 8), uint8_t(g[i] >> 8), uint8_t(b[i] >> 8), 255};
  }
  float xres = 0, yres = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
  const uint16_t unit = field<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

  PixelBuffer read;
  if (!adoptRows(model, int(width), int(height), std::move(data), &read, reason)) return false;
  if (model == PixelModel::Palette8) read.setPalette(std::move(palette));
  // Values missing from the file stay 0, and then no resolution is set on the buffer.
  if (xres > 0 && yres > 0)
    read.setResolution(xres, yres,
                       unit == RESUNIT_CENTIMETER ? ResolutionUnit::Centimetre
                       : unit == RESUNIT_NONE     ? ResolutionUnit::None
                                                  : ResolutionUnit::Inch);
  *out = std::move(read);
  return true;
}

namespace {

// These schemes code one-bit pixels only. The answer is used both to refuse other models and to
// choose the strip length.
bool ccitt(int compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// Sets the tags that fix the size and format of the pixel data, so it must run before the first
// tile or row is written. Once one tag is refused, ok stays false and the later ones are skipped.
bool setLayout(TIFF *tif, const PixelBuffer &buffer, const ImageWriteOptions &options) {
  const PixelModel model = buffer.model();
  const int samples = model == PixelModel::Rgb24 ? 3 : model == PixelModel::Rgba32 ? 4 : 1;
  // Min-is-white matches the buffer's 1 for black, so bitonal rows are written without inversion.
  const uint16_t photometric = model == PixelModel::Bitonal    ? PHOTOMETRIC_MINISWHITE
                               : model == PixelModel::Grey8    ? PHOTOMETRIC_MINISBLACK
                               : model == PixelModel::Palette8 ? PHOTOMETRIC_PALETTE
                                                               : PHOTOMETRIC_RGB;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(buffer.width())) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(buffer.height())) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, model == PixelModel::Bitonal ? 1 : 8) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, options.tiffCompression);
  // Declares what the fourth sample means; with this tag readTiff can take such a file back by its
  // direct path.
  if (model == PixelModel::Rgba32) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = ok && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (model == PixelModel::Palette8) {
    // Zeroed first, so a palette with fewer than 256 colours is filled up with black.
    uint16_t r[256] = {}, g[256] = {}, b[256] = {};
    for (size_t i = 0; i < 256 && i < buffer.palette().size(); ++i) {
      // Multiplying by 257 spreads 8 bits over the full 16: 255 becomes 65535.
      r[i] = uint16_t(buffer.palette()[i].r * 257);
      g[i] = uint16_t(buffer.palette()[i].g * 257);
      b[i] = uint16_t(buffer.palette()[i].b * 257);
    }
    ok = ok && TIFFSetField(tif, TIFFTAG_COLORMAP, r, g, b);
  }
  const double mm = millimetresPerUnit(buffer.resolutionUnit());
  if (buffer.xResolution() > 0 && buffer.yResolution() > 0) {
    double x = buffer.xResolution(), y = buffer.yResolution();
    uint16_t unit = RESUNIT_NONE;
    if (buffer.resolutionUnit() == ResolutionUnit::Centimetre) {
      unit = RESUNIT_CENTIMETER;
    } else if (mm > 0) {
      // TIFF knows only inches and centimetres, so other units of known length are converted to
      // pixels per inch: 10 pixels per unit of 1 mm become 10 * 25.4 / 1 = 254. A unit without a
      // length is written as none.
      unit = RESUNIT_INCH;
      x = x * 25.4 / mm;
      y = y * 25.4 / mm;
    }
    ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(x)) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(y)) && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
  }
  // writeTiles steps by the same 256, so the two must change together. TIFF requires tile sides to
  // be multiples of 16.
  if (options.organisation == TiffOrganisation::Tiles)
    return ok && TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256) && TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
  // Fax coding starts each strip afresh, so its strips are made long (about
  // a megabyte of pixels): the library's small default strips make a G4
  // page a quarter larger.
  const uint32_t faxRows = uint32_t(std::clamp<size_t>((size_t(1) << 20) / std::max<size_t>(buffer.rowBytes(), 1), 1,
                                                       size_t(buffer.height())));
  // For fax coding with rows of 310 bytes, faxRows is 1048576 / 310 = 3382, so a page of 3508 rows
  // becomes two strips. A picture with fewer rows than that gets a single strip.
  const uint32_t perStrip = options.organisation == TiffOrganisation::OneStrip ? uint32_t(buffer.height())
                            : ccitt(options.tiffCompression)                     ? faxRows
                                                                                 : TIFFDefaultStripSize(tif, 0);
  return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, perStrip);
}

// Relies on the tile size set by setLayout. It returns false without a message when memory runs
// out, and writeTiff then supplies its general text.
bool writeTiles(TIFF *tif, const PixelBuffer &buffer) {
  const tmsize_t tileBytes = TIFFTileSize(tif);
  const tmsize_t tileRow = TIFFTileRowSize(tif);
  std::vector<uint8_t> tile;
  try {
    tile.resize(size_t(tileBytes));
  } catch (const std::bad_alloc &) {
    return false;
  }
  const int bits = PixelBuffer::bitsPerPixel(buffer.model());
  for (int y = 0; y < buffer.height(); y += 256)
    for (int x = 0; x < buffer.width(); x += 256) {
      // Clears what the previous tile left, so the area beyond the right and bottom edges is
      // written as zeros.
      std::fill(tile.begin(), tile.end(), uint8_t(0));
      const size_t from = size_t(x) * bits / 8;
      // A bitonal row of 300 pixels has 38 bytes; the tile at x = 256 starts at byte 32 and takes
      // the remaining 6.
      const size_t count = std::min(size_t(tileRow), buffer.rowBytes() - from);
      for (int r = 0; r < 256 && y + r < buffer.height(); ++r)
        std::memcpy(tile.data() + size_t(r) * tileRow, buffer.row(y + r) + from, count);
      if (TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, uint32_t(x), uint32_t(y), 0, 0), tile.data(),
                               tileBytes) < 0)
        return false;
    }
  return true;
}

} // namespace

bool writeTiff(FILE *file, const PixelBuffer &buffer, const ImageWriteOptions &options, std::string *reason) {
  // This and the codec test come before the file is opened, because opening for writing puts a new
  // header into it at once.
  if (ccitt(options.tiffCompression) && buffer.model() != PixelModel::Bitonal) {
    *reason = "CCITT compression is for bitonal images only";
    return false;
  }
  // The library may know a compression scheme by number and still have been built without its
  // codec.
  if (!TIFFIsCODECConfigured(uint16_t(options.tiffCompression))) {
    *reason = "TIFF compression " + std::to_string(options.tiffCompression) + " is not available";
    return false;
  }
  TiffFile tf(file, "w");
  TIFF *tif = tf.get();
  if (!tif) {
    *reason = tf.message("cannot start the TIFF file");
    return false;
  }
  bool ok = setLayout(tif, buffer, options);
  if (ok && options.organisation == TiffOrganisation::Tiles) {
    ok = writeTiles(tif, buffer);
  } else {
    std::vector<uint8_t> row;
    try {
      row.resize(buffer.rowBytes());
    } catch (const std::bad_alloc &) {
      ok = false;
    }
    // The library may code a row in place, so it gets a copy.
    for (int y = 0; ok && y < buffer.height(); ++y) {
      std::memcpy(row.data(), buffer.row(y), row.size());
      // Rows go out strictly from the top, as compressed strips cannot be written out of order.
      ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
  }
  ok = ok && TIFFWriteDirectory(tif) == 1;
  // Closes even after a failure, and before the message is fetched, so errors raised by the final
  // writes are included. tif must not be used from here on.
  const bool closed = tf.closeFile();
  if (!ok || !closed) {
    *reason = tf.message("cannot write the TIFF file");
    return false;
  }
  return true;
}

} // namespace host::codec
