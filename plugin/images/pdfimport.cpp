// GPDFATTACH: the PDF's images written as numbered files named after the PDF
// in the image folder and attached. The PDF is untrusted: the host's reader
// bounds every size it gives; a name already taken gets the next free
// number instead of being overwritten.
#include "plugin/images/pdfimport.h"

#include <cstring>
#include <exception>

#include "host/app/facade.h"
#include "host/app/facadefiles.h"
#include "host/render/pdfimages.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/paths.h"

namespace {

// Asks for a PDF, writes its images out as numbered files and attaches each file to the drawing.
// GPDFATTACH calls PdfAttachImages, which joins folder and title into a base name, and
// PdfExtractImages does the work from there. An image that fails is reported and skipped, so one
// bad entry does not cost the others. The layer and the folder come from the current settings.
constexpr const char *kPdfFilter = "PDF(*.PDF)|*.PDF|All types(*.*)|*.*||";

RastLayerState &settings() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

void reportInBox(const std::string &text) {
  acutPrintf("%s\n", text.c_str());
  ShowMessageBox(text.c_str(), host::MB_OK);
}

// The PDF's own folder, ending in its separator; empty without one.
std::string folderOf(const std::string &path) {
  // The slash is kept: "/scans/plan.pdf" gives "/scans/", while "plan.pdf" gives an empty string.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void AskOpenFile(std::string *path, std::string *title, std::string *extension, const char *filter) {
  // Cleared before the dialog opens, so a cancel leaves nothing of the caller's earlier values.
  path->clear();
  title->clear();
  extension->clear();
  host::FileDialogRequest request;
  request.filters = filter;
  request.filterIndex = 1;
  request.fileMustExist = true;
  host::FileDialogResult result;
  if (acedFileDialog(request, &result) != host::RTNORM || result.path.empty()) return;
  *path = result.path;
  const size_t slash = path->find_last_of('/');
  const std::string name = slash == std::string::npos ? *path : path->substr(slash + 1);
  // The last dot splits the name: "plan.v2.pdf" gives "plan.v2" and ".pdf". A dot in first place
  // does not count, so ".pdf" is all title and has no extension.
  const size_t dot = name.find_last_of('.');
  *title = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (dot != std::string::npos && dot != 0) *extension = name.substr(dot);
}

void AskPdfOpenFile(std::string *path, std::string *title, std::string *extension) {
  AskOpenFile(path, title, extension, kPdfFilter);
}

void AppendPathSeparator(std::string *path) {
  // Leaves "/" as it is, along with an empty path.
  if (path->size() <= 1) return;
  // The backslash is tried first, so a path holding both kinds is ended with a backslash. "/scans"
  // becomes "/scans/", and "scans" stays as it is because it shows no separator to copy.
  for (char separator : {'\\', '/'}) {
    const size_t last = path->find_last_of(separator);
    // A folder at the root ("/scans") is a folder all the same.
    if (last == std::string::npos || (last < 1 && separator == '\\')) continue;
    if (last + 1 != path->size()) *path += separator;
    return;
  }
}

void PdfAttachImages() {
  std::string path, title, extension;
  AskPdfOpenFile(&path, &title, &extension);
  if (path.empty()) return;
  // Without an image folder the images go beside the PDF, not into
  // whatever folder the program was started in.
  std::string base = settings().folder;
  if (base.empty()) base = folderOf(path);
  AppendPathSeparator(&base);
  base += title;
  std::string message;
  PdfExtractImages(path, base, &message);
}

int PdfExtractImages(const std::string &pdfPath, const std::string &base, std::string *message) {
  message->clear();
  // A copy, so each image gets the same layer even if attaching changes the settings.
  const std::string layer = settings().imageLayer;
  try {
    host::PdfImageReader reader;
    std::string error;
    if (!reader.open(pdfPath, &error)) {
      *message = FormatText("PDF Open Error: %d;  message: %s ", 1, error);
      reportInBox(*message);
      return 2;
    }
    // A page that cannot be read is reported and passed over; images found on the other pages are
    // still extracted.
    for (int page = 1; page <= reader.pageCount(); ++page)
      if (!reader.readPage(page, &error)) {
        *message = FormatText("PDF Page Error: %d;   Page#: %d, message: %s ", 1, page, error);
        acutPrintf("%s\n", message->c_str());
      }
    if (reader.imageCount() == 0) {
      PromptLine(PromptText(1216));
      return 2;
    }
    int number = 1, written = 0;
    for (int n = 0; n < reader.imageCount(); ++n) {
      const host::PdfImageEntry &entry = reader.image(n);
      // Passed over before the number advances, so skipped entries leave no gap: with the second
      // of four entries small, the files end in _1, _2 and _3.
      if (entry.merged || entry.small) continue;
      // The number is used up here even if the image then fails, so a failure does leave a gap.
      const std::string stem = base + "_" + std::to_string(number++);
      host::PdfImageData data;
      const char *extension = nullptr;
      char target[PathBufferSize] = {};
      bool done = reader.extract(n, &data, &error);
      if (done) {
        extension = host::pdfImageExtension(data.format);
        const std::string name = stem + extension;
        // Strictly less, to leave room for the terminating null copied along with the name.
        done = name.size() < sizeof target;
        if (done) std::memcpy(target, name.c_str(), name.size() + 1);
        // A file of that name stays: the image takes the next free name.
        done = done && MakeUniqueFileName(target, extension + 1);
        // Set only when the name was the obstacle; the texts from extract and writePdfImage stay
        // as those calls left them.
        if (!done) error = name + ": no free name";
      }
      done = done && host::writePdfImage(data, target, &error);
      if (!done) {
        *message = FormatText("Image Write Error: %d; message: %s", 1, error);
        acutPrintf("%s\n", message->c_str());
        continue;
      }
      ++written;
      // MakeUniqueFileName may have changed target, so the file is attached under target and not
      // under name. The count has already gone up: success means files written, whatever attaching
      // returns.
      AttachImageFile(target, layer);
      acutPrintf("\n");
    }
    if (written == 0) {
      PromptLine(PromptText(1217));
      return 2;
    }
    return 0;
  } catch (const std::exception &e) {
    *message = FormatText("PDF reader exception error: %d;  message: %s ", 1, e.what());
    reportInBox(*message);
    return 2;
  }
}

int GPDFATTACH() {
  const int useDialogs = UseDialogBoxes();
  if (!DrawingReachable(useDialogs)) return 0;
  // PdfExtractImages reports the exceptions of its own reading loop; this catches those from the
  // dialog and from building the paths.
  try {
    PdfAttachImages();
    return 1;
  } catch (const std::exception &) {
    ReportLastOsError();
    PromptLine(PromptText(1073));
    return 0;
  }
}
