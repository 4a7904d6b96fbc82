// Image files: which reader a file goes to (by its first bytes, never by its
// name), the checked allocation every reader shares, and writing beside the
// target before renaming over it.
#include "host/render/imagefile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "host/render/imagecodecs.h"
#include "korvane/rio/outputfile.h"
#include "korvane/rio/rioformat.h"

namespace host {

namespace codec {

bool sizeAllowed(PixelModel model, int64_t width, int64_t height, const ImageReadLimits &limits,
                 std::string *reason) {
  size_t rowBytes = 0, total = 0;
  // This comes before the limit test because a height of zero would divide by zero there, and a
  // negative size would turn into a huge unsigned number.
  if (width <= 0 || height <= 0) {
    *reason = "the file gives an image size of " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  // The limit is divided by the height instead of multiplying the two sizes, so nothing can
  // overflow however large the file's numbers are. With the default limit of 2^31 pixels and a
  // height of 65536, widths up to 32768 pass and 32769 is refused.
  if (uint64_t(width) > limits.maxPixels / uint64_t(height) ||
      PixelBuffer::checkedSize(model, width, height, &rowBytes, &total) != PixelStatus::Ok) {
    *reason = "the image of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is larger than the host takes";
    return false;
  }
  return true;
}

bool allocateRows(PixelModel model, int64_t width, int64_t height, const ImageReadLimits &limits,
                  std::vector<uint8_t> *data, std::string *reason) {
  size_t rowBytes = 0, total = 0;
  if (!sizeAllowed(model, width, height, limits, reason)) return false;
  // sizeAllowed keeps its byte counts to itself, so the total is worked out again here. The status
  // can be ignored because the same arguments have just passed the same check.
  PixelBuffer::checkedSize(model, width, height, &rowBytes, &total);
  try {
    // A size within the limits can still be more than the machine has free, so a failed allocation
    // becomes a reason instead of an exception.
    data->assign(total, 0);
  } catch (const std::bad_alloc &) {
    *reason = pixelStatusText(PixelStatus::NoMemory);
    return false;
  }
  return true;
}

bool adoptRows(PixelModel model, int width, int height, std::vector<uint8_t> &&data, PixelBuffer *out,
               std::string *reason) {
  const PixelStatus status = out->adopt(model, width, height, std::move(data));
  // The reason is touched only on failure; after a success it still holds what the caller had in
  // it.
  if (status != PixelStatus::Ok) *reason = pixelStatusText(status);
  return status == PixelStatus::Ok;
}

} // namespace codec

namespace {

// Closes the file on every way out, including a return on failure or an exception from a reader.
// unique_ptr does not call its deleter for null, so fclose gets only open files.
struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

// Tests run from firm signatures to loose ones, and each checks n before it looks at a byte, since
// a short file fills only part of head. What matches nothing is called Bilevel rather than
// Unknown, which leaves the raster file layer to accept or refuse it.
ImageFileKind sniff(const unsigned char *head, size_t n) {
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n >= 8 && std::memcmp(head, png, 8) == 0) return ImageFileKind::Png;
  if (n >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) return ImageFileKind::Jpeg;
  // "II" marks little-endian and "MM" big-endian files, so the version number's two bytes swap
  // places; 42 is classic TIFF and 43 is BigTIFF.
  if (n >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))))
    return ImageFileKind::Tiff;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return ImageFileKind::Bmp;
  // 66 bytes are needed to reach the plane count at offset 65. A file of one plane of one bit is
  // turned away here so that it can fall through to Bilevel.
  if (n >= 66 && head[0] == 0x0a && head[1] <= 5 && head[2] <= 1 && !codec::isBitonalPcx(head, n))
    return ImageFileKind::Pcx;
  // Asked after the kinds with signatures, because a Targa header is recognised only by its fields
  // being plausible.
  if (codec::looksLikeTga(head, n)) return ImageFileKind::Tga;
  return ImageFileKind::Bilevel;
}

// The file opened for reading and the kind its first bytes tell; false with
// the reason when it cannot be read.
bool openAndSniff(const std::string &path, std::unique_ptr<FILE, FileCloser> *file, ImageFileInfo *found,
                  std::string *reason) {
  // Asked before the open, which would wait on a pipe for a writer.
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (stat(path.c_str(), &st) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = "not a regular file";
    return false;
  }
  file->reset(std::fopen(path.c_str(), "rb"));
  if (!*file) {
    *reason = std::strerror(errno);
    return false;
  }
  unsigned char head[128] = {};
  const size_t n = std::fread(head, 1, sizeof head, file->get());
  if (n == 0) {
    *reason = "the file is empty";
    return false;
  }
  // The reader chosen next has to start at the first byte, and sniffing has consumed up to 128 of
  // them.
  std::rewind(file->get());
  found->kind = sniff(head, n);
  return true;
}

} // namespace

bool probeImageFile(const std::string &path, ImageFileInfo *info, std::string *error) {
  std::unique_ptr<FILE, FileCloser> file;
  ImageFileInfo found;
  std::string reason;
  bool ok = false;
  try {
    ok = openAndSniff(path, &file, &found, &reason);
    // Only these two kinds have more to tell than their kind. For the others the first bytes
    // settle the result, and the remaining fields keep their defaults.
    if (ok && found.kind == ImageFileKind::Tiff) ok = codec::probeTiff(file.get(), &found, &reason);
    if (ok && found.kind == ImageFileKind::Bilevel) ok = codec::probeBilevel(file.get(), &found, &reason);
  } catch (const std::bad_alloc &) {
    ok = false;
    reason = pixelStatusText(PixelStatus::NoMemory);
  }
  if (!ok) {
    *error = path + ": " + reason;
    return false;
  }
  *info = found;
  return true;
}

bool readImageFile(const std::string &path, PixelBuffer *out, ImageFileInfo *info, std::string *error,
                   const ImageReadLimits &limits) {
  auto fail = [&](const std::string &reason) {
    *error = path + ": " + reason;
    return false;
  };
  std::unique_ptr<FILE, FileCloser> file;
  ImageFileInfo found;
  {
    std::string reason;
    if (!openAndSniff(path, &file, &found, &reason)) return fail(reason);
  }
  // Readers fill this local buffer, so one that fails halfway leaves the caller's picture alone.
  PixelBuffer read;
  std::string reason;
  bool ok = false;
  // The readers take their big rooms with checks of their own; a small
  // allocation failing anywhere else fails the read the same way.
  try {
    switch (found.kind) {
    case ImageFileKind::Png: ok = codec::readPng(file.get(), limits, &read, &reason); break;
    case ImageFileKind::Jpeg: ok = codec::readJpeg(file.get(), limits, &read, &reason); break;
    case ImageFileKind::Tiff: ok = codec::readTiff(file.get(), limits, &read, &found, &reason); break;
    case ImageFileKind::Bmp: ok = codec::readBmp(file.get(), limits, &read, &reason); break;
    case ImageFileKind::Tga: ok = codec::readTga(file.get(), limits, &read, &reason); break;
    case ImageFileKind::Pcx: ok = codec::readPcx(file.get(), limits, &read, &reason); break;
    // Takes Bilevel, since sniff never answers Unknown. Like the TIFF reader, this one also gets
    // found, to add its details to the kind.
    default: ok = codec::readBilevel(file.get(), limits, &read, &found, &reason); break;
    }
  } catch (const std::bad_alloc &) {
    ok = false;
    reason = pixelStatusText(PixelStatus::NoMemory);
  }
  if (!ok) return fail(reason);
  *out = std::move(read);
  // info may be null here, whereas probeImageFile needs a real one.
  if (info) *info = found;
  return true;
}

bool writeImageFile(const PixelBuffer &buffer, const std::string &path, const ImageWriteOptions &options,
                    std::string *error) {
  auto fail = [&](const std::string &reason) {
    *error = path + ": " + reason;
    return false;
  };
  // These refusals come before the output file is opened, so a request that cannot be met touches
  // nothing on disk.
  if (buffer.empty()) return fail("the image is empty");
  if (options.kind == ImageFileKind::Bilevel && buffer.model() != PixelModel::Bitonal)
    return fail("only a bitonal image is written in a bi-level format");
  if (options.kind == ImageFileKind::Unknown) return fail("no file format was chosen");
  OutputFile file;
  // Zero means failure for the output file calls. errno is turned into text before fail builds its
  // message, as that could change it.
  if (OpenOutputFile(path.c_str(), &file) == 0) return fail(std::strerror(errno));
  std::string reason;
  bool ok = false;
  // Caught here so that running out of memory reaches the same DiscardOutputFile call as a
  // writer's own failure.
  try {
    switch (options.kind) {
    case ImageFileKind::Png: ok = codec::writePng(file.file, buffer, &reason); break;
    case ImageFileKind::Tiff: ok = codec::writeTiff(file.file, buffer, options, &reason); break;
    case ImageFileKind::Jpeg: ok = codec::writeJpeg(file.file, buffer, &reason); break;
    case ImageFileKind::Bmp: ok = codec::writeBmp(file.file, buffer, &reason); break;
    case ImageFileKind::Tga: ok = codec::writeTga(file.file, buffer, &reason); break;
    case ImageFileKind::Pcx:
      // The format number is fixed for a bitonal PCX; options.rasterFormat counts only for the
      // Bilevel kind.
      ok = buffer.model() == PixelModel::Bitonal ? codec::writeBilevel(file.file, buffer, RIO_FMT_PCX, &reason)
                                                  : codec::writePcx(file.file, buffer, &reason);
      break;
    default: ok = codec::writeBilevel(file.file, buffer, options.rasterFormat, &reason); break;
    }
  } catch (const std::bad_alloc &) {
    ok = false;
    reason = pixelStatusText(PixelStatus::NoMemory);
  }
  if (!ok) {
    DiscardOutputFile(&file);
    return fail(reason);
  }
  // The target is replaced only at this point, after the writer has reported success.
  if (CommitOutputFile(&file) == 0) return fail(std::strerror(errno));
  return true;
}

} // namespace host
