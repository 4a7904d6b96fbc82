// JPEG files through libjpeg. Its errors end in a long jump, so the calls
// that may jump live in functions that own no C++ object.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "host/render/imagecodecs.h"

namespace host::codec {

namespace {

struct JpegIo {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool created = false;
};

void onJpegError(j_common_ptr cinfo) {
  auto *io = reinterpret_cast<JpegIo *>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, io->message);
  std::longjmp(io->jump, 1);
}

void onJpegMessage(j_common_ptr, int) {}

bool readJpegHeader(JpegIo *io, FILE *file) {
  if (setjmp(io->jump)) return false;
  jpeg_create_decompress(&io->cinfo);
  io->created = true;
  jpeg_stdio_src(&io->cinfo, file);
  jpeg_read_header(&io->cinfo, TRUE);
  const J_COLOR_SPACE in = io->cinfo.jpeg_color_space;
  io->cinfo.out_color_space = in == JCS_GRAYSCALE ? JCS_GRAYSCALE
                              : in == JCS_CMYK || in == JCS_YCCK ? JCS_CMYK
                                                                  : JCS_RGB;
  jpeg_calc_output_dimensions(&io->cinfo);
  return true;
}

// Scan lines into rows; CMYK lines go through scratch (four bytes a pixel)
// and become RGB, as the inverted CMYK such files hold.
bool readJpegRows(JpegIo *io, uint8_t *data, size_t rowBytes, uint8_t *scratch) {
  if (setjmp(io->jump)) return false;
  jpeg_start_decompress(&io->cinfo);
  const JDIMENSION width = io->cinfo.output_width;
  while (io->cinfo.output_scanline < io->cinfo.output_height) {
    uint8_t *row = data + size_t(io->cinfo.output_scanline) * rowBytes;
    JSAMPROW target = scratch ? scratch : row;
    jpeg_read_scanlines(&io->cinfo, &target, 1);
    if (scratch)
      for (JDIMENSION x = 0; x < width; ++x) {
        const unsigned k = scratch[4 * x + 3];
        for (int c = 0; c < 3; ++c) row[3 * x + c] = uint8_t((scratch[4 * x + c] * k + 127) / 255);
      }
  }
  jpeg_finish_decompress(&io->cinfo);
  return true;
}

struct JpegGuard {
  JpegIo *io;
  ~JpegGuard() {
    if (io->created) jpeg_destroy_decompress(&io->cinfo);
  }
};

} // namespace

bool readJpeg(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  JpegIo io;
  io.cinfo.err = jpeg_std_error(&io.err);
  io.err.error_exit = onJpegError;
  io.err.emit_message = onJpegMessage;
  io.cinfo.client_data = &io;
  JpegGuard guard{&io};
  if (!readJpegHeader(&io, file)) {
    *reason = std::string("bad JPEG data: ") + io.message;
    return false;
  }
  const bool grey = io.cinfo.out_color_space == JCS_GRAYSCALE;
  const bool cmyk = io.cinfo.out_color_space == JCS_CMYK;
  const PixelModel model = grey ? PixelModel::Grey8 : PixelModel::Rgb24;
  const int64_t width = io.cinfo.output_width, height = io.cinfo.output_height;
  std::vector<uint8_t> data, scratch;
  if (!allocateRows(model, width, height, limits, &data, reason)) return false;
  try {
    if (cmyk) scratch.resize(size_t(width) * 4);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  if (!readJpegRows(&io, data.data(), size_t(width) * (grey ? 1 : 3), cmyk ? scratch.data() : nullptr)) {
    *reason = std::string("bad JPEG data: ") + io.message;
    return false;
  }
  PixelBuffer read;
  if (!adoptRows(model, int(width), int(height), std::move(data), &read, reason)) return false;
  if (io.cinfo.density_unit == 1 || io.cinfo.density_unit == 2)
    read.setResolution(io.cinfo.X_density, io.cinfo.Y_density,
                       io.cinfo.density_unit == 1 ? ResolutionUnit::Inch : ResolutionUnit::Centimetre);
  *out = std::move(read);
  return true;
}

} // namespace host::codec
