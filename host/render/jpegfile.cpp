// JPEG files through libjpeg. Its errors end in a long jump, so the calls
// that may jump live in functions that own no C++ object. Written files take
// 90 % of the full quality; bitonal and grey pictures go out grey, the others
// as RGB without alpha.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <algorithm>

#include <jpeglib.h>

#include "host/render/codecbytes.h"

namespace host::codec {

namespace {

// The state shared by a decoding pass and the error callback, which finds it through client_data.
// Keeping it in the caller's frame lets message and created survive the long jump, and jump is
// armed anew by each function that calls the library.
struct JpegIo {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool created = false;
};

// libjpeg expects error_exit never to return. The text is formatted before the jump, because
// readJpeg reports message once the failed step has returned false.
void onJpegError(j_common_ptr cinfo) {
  auto *io = reinterpret_cast<JpegIo *>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, io->message);
  std::longjmp(io->jump, 1);
}

// Replaces the library's own printing of warnings and traces. Since it neither jumps nor records
// anything, data that libjpeg can patch over still gives a picture instead of a failure.
void onJpegMessage(j_common_ptr, int) {}

bool readJpegHeader(JpegIo *io, FILE *file) {
  if (setjmp(io->jump)) return false;
  jpeg_create_decompress(&io->cinfo);
  // Set only once the create call has returned, so that a jump out of that call leaves the guard
  // nothing to destroy.
  io->created = true;
  // Progressive files keep every coefficient of the image while decoding;
  // their memory is bounded like the buffer's (there is no backing store,
  // so more fails instead of being taken).
  io->cinfo.mem->max_memory_to_use = long(2 * PixelBuffer::kMaxBytes);
  jpeg_stdio_src(&io->cinfo, file);
  jpeg_read_header(&io->cinfo, TRUE);
  const J_COLOR_SPACE in = io->cinfo.jpeg_color_space;
  // libjpeg turns YCCK into CMYK but has no step from CMYK to RGB, so four-component files are
  // taken as CMYK and converted in readJpegRows.
  io->cinfo.out_color_space = in == JCS_GRAYSCALE ? JCS_GRAYSCALE
                              : in == JCS_CMYK || in == JCS_YCCK ? JCS_CMYK
                                                                  : JCS_RGB;
  // Fills output_width and output_height without starting the decoder, so readJpeg can apply its
  // limits and allocate the rows first.
  jpeg_calc_output_dimensions(&io->cinfo);
  return true;
}

// Scan lines into rows; CMYK lines go through scratch (four bytes a pixel)
// and become RGB, as the inverted CMYK such files hold.
bool readJpegRows(JpegIo *io, uint8_t *data, size_t rowBytes, uint8_t *scratch) {
  // The jump must be armed again here: the buffer set by readJpegHeader belongs to a frame that
  // has already returned.
  if (setjmp(io->jump)) return false;
  jpeg_start_decompress(&io->cinfo);
  const JDIMENSION width = io->cinfo.output_width;
  while (io->cinfo.output_scanline < io->cinfo.output_height) {
    // The row address is taken before the read, because jpeg_read_scanlines advances
    // output_scanline.
    uint8_t *row = data + size_t(io->cinfo.output_scanline) * rowBytes;
    JSAMPROW target = scratch ? scratch : row;
    jpeg_read_scanlines(&io->cinfo, &target, 1);
    if (scratch)
      for (JDIMENSION x = 0; x < width; ++x) {
        // The samples are inverted, so 255 in the fourth byte means no black and leaves the colour
        // as it is. A sample of 200 with k = 128 gives (25600 + 127) / 255 = 100.
        const unsigned k = scratch[4 * x + 3];
        for (int c = 0; c < 3; ++c) row[3 * x + c] = uint8_t((scratch[4 * x + c] * k + 127) / 255);
      }
  }
  jpeg_finish_decompress(&io->cinfo);
  return true;
}

// Must be declared after the JpegIo it points to, so that it runs while cinfo still exists. Long
// jumps land in the helpers, which then return normally, so this destructor runs on each way out
// of readJpeg.
struct JpegGuard {
  JpegIo *io;
  ~JpegGuard() {
    if (io->created) jpeg_destroy_decompress(&io->cinfo);
  }
};

} // namespace

// Works in two library steps, header then rows, with the allocation between them where C++
// exceptions are allowed. *out is assigned only at the end, so a failed read leaves it as it was.
bool readJpeg(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, std::string *reason) {
  JpegIo io;
  // The error manager has to be in place before the create call, which can itself report an error;
  // creating keeps err and client_data while clearing the rest.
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
    // Only CMYK needs the four-byte line; for the others a null scratch makes readJpegRows decode
    // straight into the rows.
    if (cmyk) scratch.resize(size_t(width) * 4);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  // Rows are packed without padding: 5 RGB pixels take 15 bytes.
  if (!readJpegRows(&io, data.data(), size_t(width) * (grey ? 1 : 3), cmyk ? scratch.data() : nullptr)) {
    *reason = std::string("bad JPEG data: ") + io.message;
    return false;
  }
  PixelBuffer read;
  if (!adoptRows(model, int(width), int(height), std::move(data), &read, reason)) return false;
  // Unit 0 states only the shape of a pixel, not a size, so no resolution is set then.
  if (io.cinfo.density_unit == 1 || io.cinfo.density_unit == 2)
    read.setResolution(io.cinfo.X_density, io.cinfo.Y_density,
                       io.cinfo.density_unit == 1 ? ResolutionUnit::Inch : ResolutionUnit::Centimetre);
  *out = std::move(read);
  return true;
}

namespace {

// The writing counterpart of JpegIo, with the same rules for jump, message and created.
struct JpegOut {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool created = false;
};

void onJpegWriteError(j_common_ptr cinfo) {
  auto *out = reinterpret_cast<JpegOut *>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, out->message);
  std::longjmp(out->jump, 1);
}

// Every row goes through line (width * components bytes), filled by the
// caller's converter between the library's calls.
bool writeJpegRows(JpegOut *out, FILE *file, const PixelBuffer *buffer, uint8_t *line,
                   void (*fill)(const PixelBuffer &, int, uint8_t *)) {
  if (setjmp(out->jump)) return false;
  jpeg_create_compress(&out->cinfo);
  out->created = true;
  jpeg_stdio_dest(&out->cinfo, file);
  // Must agree with the test in writeJpeg, which sizes line and picks fill: three components over
  // a line sized for one would overrun it.
  const bool grey = buffer->model() == PixelModel::Bitonal || buffer->model() == PixelModel::Grey8;
  out->cinfo.image_width = JDIMENSION(buffer->width());
  out->cinfo.image_height = JDIMENSION(buffer->height());
  out->cinfo.input_components = grey ? 1 : 3;
  out->cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and density come after
  // because this call would overwrite them.
  jpeg_set_defaults(&out->cinfo);
  jpeg_set_quality(&out->cinfo, 90, TRUE);
  // Adding a half before the cut to an integer rounds: 299.72 becomes 300.22 and is stored as 300.
  // Values that would round to 0 or exceed 16 bits leave the library's default density.
  const double xdpi = dotsPerInch(*buffer, true) + 0.5, ydpi = dotsPerInch(*buffer, false) + 0.5;
  if (xdpi >= 1 && ydpi >= 1 && xdpi < 65536 && ydpi < 65536) {
    out->cinfo.density_unit = 1;
    out->cinfo.X_density = UINT16(xdpi);
    out->cinfo.Y_density = UINT16(ydpi);
  }
  jpeg_start_compress(&out->cinfo, TRUE);
  for (int y = 0; y < buffer->height(); ++y) {
    fill(*buffer, y, line);
    JSAMPROW row = line;
    jpeg_write_scanlines(&out->cinfo, &row, 1);
  }
  // Writes out what the encoder still holds, so it can fail like the calls before it and stays
  // under the same setjmp.
  jpeg_finish_compress(&out->cinfo);
  return true;
}

void fillGrey(const PixelBuffer &buffer, int y, uint8_t *line) {
  if (buffer.model() == PixelModel::Grey8) {
    std::copy(buffer.row(y), buffer.row(y) + buffer.width(), line);
    return;
  }
  const uint8_t *row = buffer.row(y);
  // The leftmost pixel is the highest bit and a set bit is black: x = 10 reads byte 1 shifted
  // right by 5.
  for (int x = 0; x < buffer.width(); ++x) line[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
}

struct JpegOutGuard {
  JpegOut *out;
  ~JpegOutGuard() {
    if (out->created) jpeg_destroy_compress(&out->cinfo);
  }
};

} // namespace

bool writeJpeg(FILE *file, const PixelBuffer &buffer, std::string *reason) {
  // Checked before the library is set up, so an oversized picture gets a plain reason and writes
  // nothing.
  if (buffer.width() > JPEG_MAX_DIMENSION || buffer.height() > JPEG_MAX_DIMENSION) {
    *reason = "the format holds at most " + std::to_string(JPEG_MAX_DIMENSION) + " pixels a side";
    return false;
  }
  const bool grey = buffer.model() == PixelModel::Bitonal || buffer.model() == PixelModel::Grey8;
  std::vector<uint8_t> line;
  try {
    line.resize(size_t(buffer.width()) * (grey ? 1 : 3));
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  JpegOut out;
  out.cinfo.err = jpeg_std_error(&out.err);
  out.err.error_exit = onJpegWriteError;
  out.err.emit_message = onJpegMessage;
  out.cinfo.client_data = &out;
  JpegOutGuard guard{&out};
  if (!writeJpegRows(&out, file, &buffer, line.data(), grey ? fillGrey : rowAsRgb)) {
    *reason = std::string("cannot write the JPEG: ") + out.message;
    return false;
  }
  return flushedCleanly(file, "JPEG", reason);
}

} // namespace host::codec
