// The PDF writer over cairo's PDF surface. Pictures become image surfaces
// with their coded data attached as mime data (Group 4 for bitonal
// pictures, the file's bytes for JPEG files), which the surface embeds as
// they are.
#include "host/render/pdfwriter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/render/ccittdata.h"
#include "korvane/rio/outputfile.h"

namespace host {

namespace {

// cairo's image surfaces end at this many pixels a side.
constexpr int kMaxSurfaceSide = 32767;

// The closure is the FILE that beginDocument hands to cairo. A short write becomes an error status
// that stays with the surface, so a full disk may first be reported by a later call, at the latest
// by the status endDocument reads.
cairo_status_t writeTo(void *closure, const unsigned char *data, unsigned int length) {
  FILE *file = static_cast<FILE *>(closure);
  return std::fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Attaches a copy of the bytes to the surface; false when memory is short.
bool attach(cairo_surface_t *surface, const char *type, const void *bytes, size_t size) {
  // At least one byte is asked for, since malloc(0) may return null and would look like a lack of
  // memory.
  void *copy = std::malloc(size ? size : 1);
  if (!copy) return false;
  std::memcpy(copy, bytes, size);
  // Once this succeeds the copy belongs to the surface, which frees it through std::free. On
  // failure it is still ours and is freed below.
  if (cairo_surface_set_mime_data(surface, type, static_cast<unsigned char *>(copy), size, std::free, copy) !=
      CAIRO_STATUS_SUCCESS) {
    std::free(copy);
    return false;
  }
  return true;
}

// Writes the picture into the pixels of a CAIRO_FORMAT_RGB24 surface. Rows are found by cairo's
// stride, in bytes, which may be wider than the pixels need.
void fillColour(const PixelBuffer &picture, unsigned char *data, int stride) {
  const std::vector<Rgba> &palette = picture.palette();
  for (int y = 0; y < picture.height(); ++y) {
    const uint8_t *row = picture.row(y);
    auto *to = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < picture.width(); ++x) {
      Rgba c;
      switch (picture.model()) {
      case PixelModel::Grey8:
        c = {row[x], row[x], row[x]};
        break;
      case PixelModel::Palette8:
        // An index past the palette's end takes the default colour instead of reading outside the
        // vector.
        c = row[x] < palette.size() ? palette[row[x]] : Rgba{};
        break;
      case PixelModel::Rgb24:
        c = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        break;
      case PixelModel::Rgba32: {
        // Over white, as the picture shows on a page.
        const uint8_t *p = row + 4 * x;
        // Blends with a white background, where adding 127 rounds to the nearest value: v = 100
        // with a = 51 gives (5100 + 52020 + 127) / 255 = 224. Alpha 0 gives 255 and alpha 255
        // gives v itself.
        auto over = [a = p[3]](uint8_t v) { return uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
        c = {over(p[0]), over(p[1]), over(p[2])};
        break;
      }
      case PixelModel::Bitonal:
        c = picture.colour(x, y);
        break;
      }
      // cairo's RGB24 pixel is a 32-bit word in the machine's byte order with its top byte unused:
      // red 200, green 100, blue 50 become 0x00C86432.
      to[x] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
  }
}

// Pixels an inch of one direction; 72 (a point a pixel) without a resolution.
double perInch(double resolution, ResolutionUnit unit) {
  const double mm = millimetresPerUnit(unit);
  // For a unit of 10 mm, 118.11 pixels a unit make 118.11 * 25.4 / 10, about 300 an inch. The
  // result is always above zero here, so loadImage can divide by it.
  return resolution > 0 && mm > 0 ? resolution * 25.4 / mm : 72.0;
}

} // namespace

// What one open document owns. beginDocument fills it before making it the writer's, and
// endDocument takes it out again, so every early way out ends in the destructor.
struct PdfWriter::Document {
  OutputFile file;
  cairo_surface_t *surface = nullptr;
  cairo_t *cr = nullptr;
  bool pageOpen = false;
  // Height in points of the current page. Callers measure y upwards from the bottom and cairo
  // downwards from the top, so fitImage and fitTextLine subtract from this.
  double pageHeight = 0;

  // The order matters: finishing the surface still writes through writeTo, so the file has to stay
  // open until the surface is gone. Only then is the unfinished output discarded.
  ~Document() {
    if (cr) cairo_destroy(cr);
    if (surface) {
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
    }
    if (file.file) DiscardOutputFile(&file);
  }
};

// A loaded picture. The placed size is kept apart from the surface because a bitonal picture's
// surface is a single pixel and says nothing about its size.
struct PdfWriter::Image {
  cairo_surface_t *surface = nullptr;
  double width = 0, height = 0; // points
  ~Image() {
    if (surface) cairo_surface_destroy(surface);
  }
};

PdfWriter::PdfWriter() = default;

PdfWriter::~PdfWriter() {
  images_.clear();
  document_.reset();
}

// Returns false so that a caller can record the failure and return in one statement; loadImage
// follows it with a comma and -1 to give its own failure value.
bool PdfWriter::fail(int number, const std::string &message) {
  errorNumber_ = number;
  errorMessage_ = message;
  return false;
}

// Gives the open document or throws with the operation's name, so the drawing methods need no null
// check of their own.
PdfWriter::Document &PdfWriter::document(const char *operation) {
  if (!document_) throw PdfWriterError(PdfUsageError, std::string(operation) + ": no document is open");
  return *document_;
}

// Works on a local Document that becomes the writer's only when everything has succeeded. After a
// failure no new document is open, and the local one cleans up after itself; a document that was
// open already is left alone.
bool PdfWriter::beginDocument(const std::string &path) {
  if (document_) return fail(PdfUsageError, "a document is open already");
  auto doc = std::make_unique<Document>();
  if (OpenOutputFile(path.c_str(), &doc->file) == 0)
    return fail(PdfFileError, path + ": " + std::strerror(errno));
  // The 10 by 10 points only give the surface a size to start with; beginPage sets the real one
  // before a page is drawn.
  doc->surface = cairo_pdf_surface_create_for_stream(writeTo, doc->file.file, 10, 10);
  // When the surface failed, cr stays null, which the next test takes as failure too.
  if (cairo_surface_status(doc->surface) == CAIRO_STATUS_SUCCESS) doc->cr = cairo_create(doc->surface);
  if (!doc->cr || cairo_status(doc->cr) != CAIRO_STATUS_SUCCESS)
    return fail(PdfMemoryError, cairo_status_to_string(cairo_surface_status(doc->surface)));
  doc->pageHeight = 10;
  document_ = std::move(doc);
  // Only this clears the last error. A loadImage or endDocument that succeeds leaves an earlier
  // number and message in place, so callers must go by the result first.
  errorNumber_ = PdfNoError;
  errorMessage_.clear();
  return true;
}

void PdfWriter::setInfo(const std::string &key, const std::string &value) {
  static const std::pair<const char *, cairo_pdf_metadata_t> kKeys[] = {
      {"Creator", CAIRO_PDF_METADATA_CREATOR}, {"Author", CAIRO_PDF_METADATA_AUTHOR},
      {"Title", CAIRO_PDF_METADATA_TITLE},     {"Subject", CAIRO_PDF_METADATA_SUBJECT},
      {"Keywords", CAIRO_PDF_METADATA_KEYWORDS}};
  Document &doc = document("setInfo");
  // Keys are compared exactly, case included: "title" matches nothing and ends in the throw below.
  for (const auto &[name, field] : kKeys)
    if (key == name) {
      cairo_pdf_surface_set_metadata(doc.surface, field, value.c_str());
      return;
    }
  throw PdfWriterError(PdfUsageError, "setInfo: no information key " + key);
}

// Decodes the file, sizes the picture in points and builds the surface fitImage paints. It needs
// no open document. The handle is given out last, so a failed load uses up no number and leaves
// nothing in images_.
int PdfWriter::loadImage(const std::string &path, const ImageReadLimits &limits) {
  PixelBuffer picture;
  ImageFileInfo info;
  std::string error;
  if (!readImageFile(path, &picture, &info, &error, limits)) return fail(PdfImageError, error), -1;
  const bool bitonal = picture.model() == PixelModel::Bitonal;
  if (!bitonal && (picture.width() > kMaxSurfaceSide || picture.height() > kMaxSurfaceSide))
    return fail(PdfImageError, path + ": more than " + std::to_string(kMaxSurfaceSide) + " pixels a side"), -1;
  auto image = std::make_unique<Image>();
  // Each direction uses its own resolution, so pixels that are not square keep their shape: 300
  // pixels at 150 an inch are 144 points wide, while 300 rows at 75 an inch are 288 points high.
  image->width = picture.width() * 72.0 / perInch(picture.xResolution(), picture.resolutionUnit());
  image->height = picture.height() * 72.0 / perInch(picture.yResolution(), picture.resolutionUnit());
  // A bitonal picture is its coded data alone: the surface takes the
  // picture's size from the data's parameters and embeds the data, so one
  // opaque pixel stands for the picture (no pixel copy, no limit of the
  // surface's size).
  image->surface = bitonal ? cairo_image_surface_create(CAIRO_FORMAT_A1, 1, 1)
                           : cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width(), picture.height());
  if (cairo_surface_status(image->surface) != CAIRO_STATUS_SUCCESS)
    return fail(PdfMemoryError, path + ": " + cairo_status_to_string(cairo_surface_status(image->surface))), -1;
  // cairo asks for a flush before the pixels are touched directly, and for mark_dirty afterwards.
  cairo_surface_flush(image->surface);
  unsigned char *data = cairo_image_surface_get_data(image->surface);
  const int stride = cairo_image_surface_get_stride(image->surface);
  if (bitonal) {
    // Sets a whole byte, so the one pixel is opaque whichever end of the byte cairo counts its
    // bits from.
    data[0] = 0xFF;
    // Marking the pixels changed drops mime data: first the pixels, then the data.
    cairo_surface_mark_dirty(image->surface);
    std::vector<uint8_t> coded;
    if (!encodeG4(picture, &coded, &error)) return fail(PdfMemoryError, path + ": " + error), -1;
    // The parameters must describe exactly what encodeG4 produced: K=-1 names Group 4, and
    // BlackIs1=false says that decoded 0 bits are black.
    const std::string params = "Columns=" + std::to_string(picture.width()) +
                               " Rows=" + std::to_string(picture.height()) + " K=-1 BlackIs1=false";
    if (!attach(image->surface, CAIRO_MIME_TYPE_CCITT_FAX, coded.data(), coded.size()) ||
        !attach(image->surface, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS, params.data(), params.size()))
      return fail(PdfMemoryError, path + ": out of memory"), -1;
  } else {
    fillColour(picture, data, stride);
    // As for bitonal pictures, this has to come before attach, or the JPEG data would be dropped
    // again.
    cairo_surface_mark_dirty(image->surface);
    if (info.kind == ImageFileKind::Jpeg) {
      std::ifstream in(path, std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // The iterators read the stream's buffer directly and leave its flags alone. A file that
      // could not be opened has its fail flag set without the end flag, and is caught here.
      if (!in.good() && !in.eof()) return fail(PdfImageError, path + ": cannot be read again"), -1;
      if (!attach(image->surface, CAIRO_MIME_TYPE_JPEG, bytes.data(), bytes.size()))
        return fail(PdfMemoryError, path + ": out of memory"), -1;
    }
  }
  const int handle = nextImage_++;
  images_[handle] = std::move(image);
  return handle;
}

void PdfWriter::closeImage(int image) {
  // Drops the writer's own reference. cairo counts references, so a surface that cairo itself
  // still holds for a page outlives its handle.
  if (images_.erase(image) == 0) throw PdfWriterError(PdfUsageError, "closeImage: no image " + std::to_string(image));
}

void PdfWriter::beginPage(double width, double height) {
  Document &doc = document("beginPage");
  if (doc.pageOpen) throw PdfWriterError(PdfUsageError, "beginPage: a page is open");
  // Written as a negated test so that a NaN, which compares false with everything, is refused
  // along with zero and negative sizes.
  if (!(width > 0 && height > 0)) throw PdfWriterError(PdfUsageError, "beginPage: the page has no size");
  // cairo takes a new page size only before anything is drawn on the page, so this comes ahead of
  // all drawing.
  cairo_pdf_surface_set_size(doc.surface, width, height);
  doc.pageHeight = height;
  doc.pageOpen = true;
}

void PdfWriter::fitImage(int image, double x, double y, bool adjustPage) {
  Document &doc = document("fitImage");
  const auto found = images_.find(image);
  // Both checks come before any change to the page, so a wrong handle leaves the page as it was.
  if (!doc.pageOpen || found == images_.end())
    throw PdfWriterError(PdfUsageError, "fitImage: no open page or no image " + std::to_string(image));
  const Image &picture = *found->second;
  if (adjustPage) {
    // Whole points: the surface clips every drawing to its size rounded down,
    // which would cut a picture's last pixels off; the picture keeps the top
    // left corner and the page grows by less than a point.
    const double width = std::ceil(x + picture.width - 1e-9), height = std::ceil(y + picture.height - 1e-9);
    cairo_pdf_surface_set_size(doc.surface, width, height);
    // This makes y equal to height - picture.height, so the top edge lands at 0 in cairo's
    // coordinates. With y = 0 and a picture 100.4 points high, the page becomes 101 and y becomes
    // 0.6. The 1e-9 above keeps rounding noise just over a whole number from adding a point.
    y += height - (y + picture.height);
    doc.pageHeight = height;
  }
  cairo_t *cr = doc.cr;
  cairo_save(cr);
  // Moves the origin to the picture's top left corner: on a page 842 points high, a picture 200
  // high at y = 100 starts 542 points from the top.
  cairo_translate(cr, x, doc.pageHeight - y - picture.height);
  const int columns = cairo_image_surface_get_width(picture.surface);
  const int rows = cairo_image_surface_get_height(picture.surface);
  // From here on one unit is one surface pixel. A picture 144 points wide on 300 columns is scaled
  // by 0.48; a bitonal one has one column, so its single pixel is stretched over the whole placed
  // width.
  cairo_scale(cr, picture.width / columns, picture.height / rows);
  cairo_set_source_surface(cr, picture.surface, 0, 0);
  // Pixels stay pixels: a viewer shows them as they are, not smoothed.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, columns, rows);
  cairo_fill(cr);
  cairo_restore(cr);
  // A cairo context keeps its first error and ignores later drawing, so one test after the restore
  // covers all the calls above.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    throw PdfWriterError(PdfMemoryError, std::string("fitImage: ") + cairo_status_to_string(cairo_status(cr)));
}

void PdfWriter::fitTextLine(const std::string &text, double x, double y, const std::string &fontName,
                            double fontSize) {
  Document &doc = document("fitTextLine");
  if (!doc.pageOpen) throw PdfWriterError(PdfUsageError, "fitTextLine: no open page");
  cairo_t *cr = doc.cr;
  cairo_save(cr);
  cairo_select_font_face(cr, fontName.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, fontSize);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // cairo_show_text starts at the current point, which is the baseline's left end.
  cairo_move_to(cr, x, doc.pageHeight - y);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    throw PdfWriterError(PdfMemoryError, std::string("fitTextLine: ") + cairo_status_to_string(cairo_status(cr)));
}

void PdfWriter::endPage() {
  Document &doc = document("endPage");
  if (!doc.pageOpen) throw PdfWriterError(PdfUsageError, "endPage: no open page");
  cairo_show_page(doc.cr);
  // Cleared before the status test, so the page counts as closed even when this throws.
  doc.pageOpen = false;
  if (cairo_status(doc.cr) != CAIRO_STATUS_SUCCESS)
    throw PdfWriterError(PdfFileError, std::string("endPage: ") + cairo_status_to_string(cairo_status(doc.cr)));
}

bool PdfWriter::endDocument() {
  if (!document_) throw PdfWriterError(PdfUsageError, "endDocument: no document is open");
  // Taking the document out first means that none is open afterwards, whether this succeeds or
  // fails, and beginDocument can be called again.
  std::unique_ptr<Document> doc = std::move(document_);
  cairo_destroy(doc->cr);
  doc->cr = nullptr;
  // Finishing writes the rest of the PDF through writeTo, so the status is read after it and
  // before the surface is destroyed.
  cairo_surface_finish(doc->surface);
  const cairo_status_t status = cairo_surface_status(doc->surface);
  cairo_surface_destroy(doc->surface);
  // The null pointers here and above keep Document's destructor from releasing the context and
  // surface a second time. After a bad status it still discards the file, and the target is not
  // replaced.
  doc->surface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS)
    return fail(status == CAIRO_STATUS_NO_MEMORY ? PdfMemoryError : PdfFileError,
                doc->file.target + ": " + cairo_status_to_string(status));
  if (CommitOutputFile(&doc->file) == 0) {
    // Keeps the destructor from discarding a file that the failed commit has already dealt with.
    doc->file.file = nullptr;
    return fail(PdfFileError, doc->file.target + ": " + std::strerror(errno));
  }
  return true;
}

} // namespace host
