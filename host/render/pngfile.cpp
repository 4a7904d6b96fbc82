// PNG files through libpng. libpng reports errors by a long jump, so the
// calls that may jump live in functions that own no C++ object; the buffers
// are taken between them, once the header's size has been checked.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "host/render/imagecodecs.h"

namespace host::codec {

namespace {

// State shared between our functions and libpng's error handler, which gets its address as the
// error pointer. The message is a plain array because a long jump must not pass over objects with
// destructors.
struct PngIo {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[160] = {};
};

// Must not return, as libpng does not expect to go on after an error. The text is cut to fit the
// message, and the jump goes to the setjmp last made on this png struct.
void onPngError(png_structp png, png_const_charp text) {
  auto *io = static_cast<PngIo *>(png_get_error_ptr(png));
  std::snprintf(io->message, sizeof io->message, "%s", text);
  png_longjmp(png, 1);
}

// An empty handler keeps warnings quiet; with a null one libpng would use its own, which prints to
// stderr.
void onPngWarning(png_structp, png_const_charp) {}

// Filled by readPngHeader. The palette and alpha pointers refer to memory libpng owns, so readPng
// copies the entries while its guard still holds the structs.
struct PngHeader {
  png_uint_32 width = 0, height = 0;
  PixelModel model = PixelModel::Rgb24;
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  png_colorp palette = nullptr;
  int paletteSize = 0;
  png_bytep alpha = nullptr; // palette transparency
  int alphaSize = 0;
};

// Reads the header and sets the transformations that bring every kind of PNG
// to one of the buffer's models, without taking memory for rows yet. False
// with io->message set on a bad file.
bool readPngHeader(PngIo *io, FILE *file, PngHeader *h) {
  // An error in any call below comes back here as a nonzero return. The locals are plain values,
  // so nothing is left unreleased.
  if (setjmp(png_jmpbuf(io->png))) return false;
  png_init_io(io->png, file);
  // Lifts libpng's own default limit on the sides. The bound is also the largest int, so readPng
  // can convert both sides to int.
  png_set_user_limits(io->png, 0x7fffffff, 0x7fffffff); // the host's own limits follow
  png_read_info(io->png, io->info);
  int depth = 0, colourType = 0;
  png_get_IHDR(io->png, io->info, &h->width, &h->height, &depth, &colourType, nullptr, nullptr, nullptr);
  const bool transparency = png_get_valid(io->png, io->info, PNG_INFO_tRNS) != 0;
  if (depth == 16) png_set_strip_16(io->png);
  // Has to be asked for before png_read_update_info, so that the passes of an interlaced file are
  // merged into full rows.
  png_set_interlace_handling(io->png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    // Spreads indices of 1, 2 or 4 bits to one a byte without scaling them, as Palette8 expects.
    png_set_packing(io->png);
    png_get_PLTE(io->png, io->info, &h->palette, &h->paletteSize);
    if (transparency) png_get_tRNS(io->png, io->info, &h->alpha, &h->alphaSize, nullptr);
    h->model = PixelModel::Palette8;
  } else if (colourType == PNG_COLOR_TYPE_GRAY && depth == 1 && !transparency) {
    // Bi-level: 0 is black in the file, a set pixel in the buffer.
    png_set_invert_mono(io->png);
    h->model = PixelModel::Bitonal;
  } else if (colourType == PNG_COLOR_TYPE_GRAY && !transparency) {
    // Unlike packing, this scales: a 2-bit sample of 1 becomes 85 and a 3 becomes 255.
    png_set_expand_gray_1_2_4_to_8(io->png);
    h->model = PixelModel::Grey8;
  } else if (colourType == PNG_COLOR_TYPE_RGB && !transparency) {
    h->model = PixelModel::Rgb24;
  } else {
    // What is left has alpha or a transparent colour. Together these calls give four bytes a
    // pixel: grey 100 with alpha 50 becomes 100, 100, 100, 50.
    png_set_expand(io->png);
    png_set_gray_to_rgb(io->png);
    png_set_tRNS_to_alpha(io->png);
    png_set_add_alpha(io->png, 0xff, PNG_FILLER_AFTER);
    h->model = PixelModel::Rgba32;
  }
  int unit = 0;
  // Without the chunk, or when it gives only the pixels' proportions, both values become 0, which
  // readPng takes as no resolution.
  if (png_get_pHYs(io->png, io->info, &h->xPerMetre, &h->yPerMetre, &unit) == 0 || unit != PNG_RESOLUTION_METER)
    h->xPerMetre = h->yPerMetre = 0;
  return true;
}

// Starts the rows (libpng takes its row buffers here, so only once the size
// has been checked) and reads them.
bool readPngRows(PngIo *io, png_bytepp rows, size_t rowBytes) {
  // The jump point set in readPngHeader died with that function's frame, so this one needs its own
  // before calling libpng.
  if (setjmp(png_jmpbuf(io->png))) return false;
  png_read_update_info(io->png, io->info);
  // libpng writes this many bytes through each row pointer. If the transformations gave longer
  // rows than the buffer was laid out for, it would write past them.
  if (png_get_rowbytes(io->png, io->info) != rowBytes) {
    std::snprintf(io->message, sizeof io->message, "rows of an unexpected size");
    return false;
  }
  png_read_image(io->png, rows);
  // Reads on to the closing chunk, so a file cut off after its last row is refused as well.
  png_read_end(io->png, nullptr);
  return true;
}

// Lives in readPng, outside the functions that are jumped out of, so it runs on every return.
struct PngReadGuard {
  PngIo *io;
  ~PngReadGuard() { png_destroy_read_struct(&io->png, &io->info, nullptr); }
};

} // namespace

// Reads the header, takes memory once the size is allowed, then reads the rows into it. The result
// is built in a local buffer, so *out changes only on success. The file is left open for the
// caller.
bool readPng(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  PngIo io;
  io.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, onPngError, onPngWarning);
  if (io.png) io.info = png_create_info_struct(io.png);
  PngReadGuard guard{&io};
  if (!io.png || !io.info) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  PngHeader h;
  if (!readPngHeader(&io, file, &h)) {
    *reason = std::string("bad PNG data: ") + io.message;
    return false;
  }
  std::vector<uint8_t> data;
  if (!allocateRows(h.model, h.width, h.height, limits, &data, reason)) return false;
  size_t rowBytes = 0, total = 0;
  PixelBuffer::checkedSize(h.model, h.width, h.height, &rowBytes, &total);
  std::vector<png_bytep> rows;
  std::vector<Rgba> palette;
  // Everything that may throw is done here, before libpng is entered again; readPngRows then gets
  // bare pointers only.
  try {
    rows.resize(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = data.data() + size_t(y) * rowBytes;
    if (h.model == PixelModel::Palette8) {
      palette.resize(size_t(h.paletteSize));
      // A PNG may give alpha for just the first entries: with 16 colours and 3 alpha values,
      // entries 3 to 15 are opaque.
      for (int i = 0; i < h.paletteSize; ++i)
        palette[i] = {h.palette[i].red, h.palette[i].green, h.palette[i].blue,
                      uint8_t(i < h.alphaSize ? h.alpha[i] : 255)};
    }
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  if (!readPngRows(&io, rows.data(), rowBytes)) {
    *reason = std::string("bad PNG data: ") + io.message;
    return false;
  }
  PixelBuffer read;
  if (!adoptRows(h.model, int(h.width), int(h.height), std::move(data), &read, reason)) return false;
  if (h.model == PixelModel::Palette8) read.setPalette(std::move(palette));
  // 11811 pixels a metre become 118.11 a centimetre, about 300 an inch.
  if (h.xPerMetre > 0 && h.yPerMetre > 0)
    read.setResolution(h.xPerMetre / 100.0, h.yPerMetre / 100.0, ResolutionUnit::Centimetre);
  *out = std::move(read);
  return true;
}

namespace {

struct PngWriteGuard {
  PngIo *io;
  ~PngWriteGuard() { png_destroy_write_struct(&io->png, &io->info); }
};

// All that writePngRows needs besides the pixels, worked out beforehand in plain arrays, so that
// function allocates nothing a jump could leak.
struct PngLayout {
  int depth = 8, colourType = PNG_COLOR_TYPE_RGB;
  png_color palette[256] = {};
  png_byte alpha[256] = {};
  int paletteSize = 0, alphaSize = 0;
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
};

// Takes pointers to objects its caller owns, so a long jump back to the setjmp passes over no
// destructor.
bool writePngRows(PngIo *io, FILE *file, const PixelBuffer *buffer, const PngLayout *layout) {
  if (setjmp(png_jmpbuf(io->png))) return false;
  png_init_io(io->png, file);
  png_set_IHDR(io->png, io->info, png_uint_32(buffer->width()), png_uint_32(buffer->height()), layout->depth,
               layout->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout->colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(io->png, io->info, layout->palette, layout->paletteSize);
    if (layout->alphaSize > 0) png_set_tRNS(io->png, io->info, layout->alpha, layout->alphaSize, nullptr);
  }
  // writePng sets both directions or neither, so one test is enough.
  if (layout->xPerMetre > 0)
    png_set_pHYs(io->png, io->info, layout->xPerMetre, layout->yPerMetre, PNG_RESOLUTION_METER);
  png_write_info(io->png, io->info);
  // libpng wants transformations set after png_write_info. Set bits are black in the buffer, while
  // 0 is black in the file.
  if (buffer->model() == PixelModel::Bitonal) png_set_invert_mono(io->png);
  for (int y = 0; y < buffer->height(); ++y) png_write_row(io->png, buffer->row(y));
  png_write_end(io->png, nullptr);
  return true;
}

} // namespace

bool writePng(FILE *file, const PixelBuffer &buffer, std::string *reason) {
  PngLayout layout;
  switch (buffer.model()) {
  case PixelModel::Bitonal:
    layout.depth = 1;
    layout.colourType = PNG_COLOR_TYPE_GRAY;
    break;
  case PixelModel::Grey8: layout.colourType = PNG_COLOR_TYPE_GRAY; break;
  case PixelModel::Palette8:
    layout.colourType = PNG_COLOR_TYPE_PALETTE;
    // Every index a row may hold has an entry, so a short palette is padded.
    layout.paletteSize = 256;
    for (int i = 0; i < 256; ++i) {
      const Rgba c = size_t(i) < buffer.palette().size() ? buffer.palette()[i] : Rgba{};
      layout.palette[i] = {c.r, c.g, c.b};
      layout.alpha[i] = c.a;
      // Ends just past the last entry that is not opaque: if only entry 5 is transparent, six
      // values are written. With all entries opaque it stays 0 and no transparency chunk is
      // written.
      if (c.a != 255) layout.alphaSize = i + 1;
    }
    break;
  case PixelModel::Rgb24: break;
  case PixelModel::Rgba32: layout.colourType = PNG_COLOR_TYPE_RGB_ALPHA; break;
  }
  const double mm = millimetresPerUnit(buffer.resolutionUnit());
  if (mm > 0 && buffer.xResolution() > 0 && buffer.yResolution() > 0) {
    // Adding 0.5 rounds to the nearest whole number: 300 an inch is 300 * 1000 / 25.4 = 11811.02,
    // stored as 11811.
    layout.xPerMetre = png_uint_32(buffer.xResolution() * 1000.0 / mm + 0.5);
    layout.yPerMetre = png_uint_32(buffer.yResolution() * 1000.0 / mm + 0.5);
  }
  PngIo io;
  io.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, onPngError, onPngWarning);
  if (io.png) io.info = png_create_info_struct(io.png);
  PngWriteGuard guard{&io};
  if (!io.png || !io.info) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  if (!writePngRows(&io, file, &buffer, &layout)) {
    *reason = std::string("cannot write the PNG: ") + io.message;
    return false;
  }
  // Data may still sit in stdio's buffer, so a full disk can show only at this flush.
  if (std::fflush(file) != 0 || std::ferror(file)) {
    *reason = "cannot write the PNG: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

} // namespace host::codec
