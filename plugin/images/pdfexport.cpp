// GPDFSAVE: every image definition of the drawing copied into a temporary
// file and placed on a page of its own in a new PDF, which is then opened
// for the user. JPEG files that are shown as they are go onto their page
// directly, so their data travels unchanged.
#include "plugin/images/pdfexport.h"

#include <strings.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

#include "host/app/facade.h"
#include "host/app/facadefiles.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "host/render/imagefile.h"
#include "host/render/pdfwriter.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageformats.h"
#include "plugin/images/imageselect.h"
#include "plugin/images/imagesave.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/paths.h"

namespace {

// Builds a PDF from the image definitions of the drawing, one page at a time, through the single
// writer held in pdfDocument. GPDFSAVE runs the steps in their required order: propose a path, ask
// for the file, begin the document, add the pages, end it. PdfBeginDocument creates the writer and
// PdfEndDocument drops it; the page functions in between return an error code when there is none.
// PdfAddAllImages sends an unmodified JPEG straight to PdfAddImagePage and takes other images
// through a temporary file written by CopyDefImageToFile. The page count it gathers decides
// whether PdfEndDocument adds the notice page.
constexpr const char *kPdfFilter = "PDF(*.PDF)|*.PDF|All types(*.*)|*.*||";
constexpr const char *kCreator = "Plenvo Zedide Application";
constexpr const char *kNotice = "No images were written to this file.";
constexpr int kBitonalTiffType = 6;
constexpr int kColourTiffType = 1;

// The document being written; null between exports.
std::unique_ptr<host::PdfWriter> pdfDocument;

// Looked up anew on each call, so the result follows a change of the current layer; the general
// settings serve when no layer is current.
RastLayerState &settings() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

void reportInBox(const std::string &text) {
  acutPrintf("%s\n", text.c_str());
  ShowMessageBox(text.c_str(), host::MB_OK);
}

// The folder a proposal starts from, ending in its separator.
std::string proposalFolder() {
  std::string folder = settings().folder;
  if (folder.empty()) {
    char drawing[PathBufferSize];
    if (GetSysvarStringInto("DWGPREFIX", drawing, sizeof drawing)) folder = drawing;
  }
  if (folder.empty()) {
    // When getcwd fails, for instance because the path does not fit the buffer, the folder stays
    // empty and the proposal is a bare file name.
    char here[PathBufferSize];
    if (getcwd(here, sizeof here) != nullptr) folder = here;
  }
  // An empty folder gets no separator, because a lone "/" would move the proposal to the root.
  // "/scans" becomes "/scans/".
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// The definition's pixels: its own when loaded, else read from its file.
std::shared_ptr<host::PixelBuffer> imageOf(const host::ImageDef &def) {
  if (def.isLoaded()) return def.pixels();
  auto read = std::make_shared<host::PixelBuffer>();
  std::string error;
  host::ImageFileInfo info;
  // The reader's error text is dropped here; null is the only sign of failure, and
  // CopyDefImageToFile prints its own message for it.
  if (!host::readImageFile(def.activeFile, read.get(), &info, &error)) return nullptr;
  return read;
}

// A colour definition shown as its JPEG file holds it.
bool unchangedJpeg(const host::ImageDef &def) {
  host::ImageFileInfo info;
  std::string error;
  // The loaded test must come before pixels() is dereferenced. A modified image is refused because
  // its file does not hold the changes, and the file is probed last, once the cheaper tests have
  // passed.
  return def.isLoaded() && !def.modified && def.pixels()->model() != host::PixelModel::Bitonal &&
         host::probeImageFile(def.activeFile, &info, &error) && info.kind == host::ImageFileKind::Jpeg;
}

} // namespace

std::string ProposePdfPath(host::ObjectId bitonalId, host::ObjectId colorId) {
  std::string name;
  // The order of the list gives the bitonal image's name preference over the colour image's.
  for (host::ObjectId id : {bitonalId, colorId}) {
    if (id.isNull()) continue;
    name = GetImageDictNameOfImage(id);
    if (IsPlainFileName(name.c_str())) break;
    // Without this a rejected name from the last pass would end up in the path instead of
    // "rasterImages".
    name.clear();
  }
  return proposalFolder() + (name.empty() ? std::string("rasterImages") : name) + ".pdf";
}

int AskPdfSaveFile(std::string *path, std::string *title) {
  host::FileDialogRequest request;
  request.save = true;
  request.filters = kPdfFilter;
  request.filterIndex = 1;
  // "/scans/plan.pdf" opens the dialog in "/scans/" with "plan.pdf" as the name; without a slash
  // the whole proposal is the name.
  const size_t slash = path->find_last_of('/');
  request.folder = slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
  request.name = slash == std::string::npos ? *path : path->substr(slash + 1);
  request.overwritePrompt = true;
  host::FileDialogResult result;
  // On cancel both strings keep what the caller passed in.
  if (acedFileDialog(request, &result) != host::RTNORM || result.path.empty()) return 0;
  *path = result.path;
  // A dot counts as the start of an extension only inside the file name, not in a folder such as
  // "/a.b/plan".
  const size_t nameStart = path->find_last_of('/') == std::string::npos ? 0 : path->find_last_of('/') + 1;
  const size_t dot = path->find_last_of('.');
  const bool pdf = dot != std::string::npos && dot >= nameStart && strcasecmp(path->c_str() + dot, ".pdf") == 0;
  *title = path->substr(nameStart);
  // The title was taken before this, so it lacks the added extension: for "/scans/plan.tif" the
  // path becomes "/scans/plan.tif.pdf" and the title stays "plan.tif". "plan.PDF" is left as it
  // is.
  if (!pdf) *path += ".pdf";
  return 1;
}

int PdfBeginDocument(const char *path, const char *author) {
  // The nothrow form turns lack of memory for the writer into a null pointer, which the next test
  // reports.
  pdfDocument.reset(new (std::nothrow) host::PdfWriter);
  if (!pdfDocument) {
    ReportLastOsError();
    PromptLine(PromptText(1073));
    return 0;
  }
  try {
    if (!pdfDocument->beginDocument(path)) {
      reportInBox(FormatText("PDF Open Error: %s", pdfDocument->errorMessage()));
      // The writer goes only after its message has been read. Once it is null, the page functions
      // treat the document as not open.
      pdfDocument.reset();
      return 0;
    }
    pdfDocument->setInfo("Creator", kCreator);
    if (author != nullptr && *author != '\0') pdfDocument->setInfo("Author", author);
  } catch (const host::PdfWriterError &e) {
    reportInBox(FormatText("PDF writer exception occurred %d : %s", e.number(), e.what()));
    pdfDocument.reset();
    return 0;
  }
  return 1;
}

int CopyDefImageToFile(host::ObjectId defId, const char *path, int type) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  // Running out of memory on one image ends only that copy, so PdfAddAllImages can count it as
  // failed and go on to the next.
  try {
    auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForWrite);
    if (!def) return 0;
    const std::shared_ptr<host::PixelBuffer> image = imageOf(*def);
    if (!image) {
      acutPrintf("\nopenImage failed\n");
      return 0;
    }
    if (!IsImageValid(image.get())) {
      acutPrintf("\n pImage not valid\n");
      return 0;
    }
    return WriteImageFile(*def, *image, path, type);
  } catch (const std::bad_alloc &) {
    acutPrintf("\n pImage is NULL - can't copy image - Out of memory\n");
    return 0;
  }
}

int PdfAddImagePage(const char *path) {
  if (!pdfDocument) return 2;
  try {
    // Loading comes before beginPage, so an image that cannot be read leaves no empty page behind.
    const int image = pdfDocument->loadImage(path);
    if (image == -1) {
      PrintText("PDF writer load_image error occurred: %d;   message: %s\n", pdfDocument->errorNumber(),
                pdfDocument->errorMessage().c_str());
      return 3;
    }
    pdfDocument->beginPage(10, 10);
    pdfDocument->fitImage(image, 0, 0, true);
    pdfDocument->closeImage(image);
    pdfDocument->endPage();
    return 0;
  } catch (const host::PdfWriterError &e) {
    PrintText("PDF writer exception error: %d;  message: %s ", e.number(), e.what());
    return 2;
  }
}

int PdfAddAllImages(int *pages) {
  *pages = 0;
  char temp[PathBufferSize] = {};
  const std::string fallback = std::string(settings().folder) + "/";
  // One temporary name serves the whole run; it is removed after each use, and if none could be
  // made, each image that needs it counts as failed.
  MakeTempImageName(temp, "tif", fallback.c_str());
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (db == nullptr || db->imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  // The ids are copied out first, so the dictionary is closed again before the definitions are
  // opened one after another.
  std::vector<host::ObjectId> ids;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    if (!dict) return 0;
    for (const auto &entry : dict->entries()) ids.push_back(entry.second);
  }
  if (ids.empty()) return 0;
  int failures = 0;
  for (host::ObjectId id : ids) {
    std::string file;
    int type = kColourTiffType;
    bool direct = false;
    {
      // The read access ends with this block, before CopyDefImageToFile opens the same definition
      // for writing. A definition that cannot be opened or names no file is passed over and counts
      // neither as a page nor as a failure.
      auto def = db->open<host::ImageDef>(id, host::OpenMode::ForRead);
      if (!def) continue;
      if (!def->isLoaded()) PromptLine(PromptText(888));
      if (def->activeFile.empty()) continue;
      file = def->activeFile;
      direct = unchangedJpeg(*def);
      const std::shared_ptr<host::PixelBuffer> image = def->isLoaded() ? def->pixels() : nullptr;
      host::ImageFileInfo info;
      std::string error;
      // Loaded pixels decide by their model; otherwise the file is probed. TIFF compressions 2 to
      // 4 are the CCITT schemes for one-bit data, so an unloaded TIFF with compression 4 is copied
      // as the bitonal type and one with 5 as the colour type.
      const bool bitonal = image ? image->model() == host::PixelModel::Bitonal
                                 : host::probeImageFile(file, &info, &error) &&
                                       (info.kind == host::ImageFileKind::Bilevel ||
                                        (info.kind == host::ImageFileKind::Tiff && info.tiffCompression >= 2 &&
                                         info.tiffCompression <= 4));
      if (bitonal) type = kBitonalTiffType;
    }
    if (direct) {
      // A page that fails is not added to failures, which counts only the images that could not be
      // copied.
      if (PdfAddImagePage(file.c_str()) == 0) ++*pages;
      continue;
    }
    if (temp[0] != '\0' && CopyDefImageToFile(id, temp, type)) {
      if (PdfAddImagePage(temp) == 0) ++*pages;
      RemoveFileIfExists(temp);
    } else {
      PromptLine(FormatText(PromptText(887), file).c_str());
      ++failures;
    }
  }
  if (failures > 0) PromptLine(FormatText(PromptText(1214), failures).c_str());
  // The result is 1 even when no page was added; the caller has to look at *pages.
  return 1;
}

int PdfWriteEmptyPage() {
  if (!pdfDocument) return -1;
  try {
    pdfDocument->beginPage(500, 800);
    pdfDocument->fitTextLine(kNotice, 50, 50, "Helvetica", 24);
    pdfDocument->endPage();
    return 0;
  } catch (const host::PdfWriterError &e) {
    reportInBox(FormatText("PDF writer exception occurred %d : %s", e.number(), e.what()));
    return 2;
  }
}

int PdfEndDocument(int pages) {
  if (!pdfDocument) return -1;
  // A document without image pages gets the notice page before it is closed.
  if (pages == 0) PdfWriteEmptyPage();
  int result = 0;
  try {
    if (!pdfDocument->endDocument()) result = pdfDocument->errorNumber();
  } catch (const host::PdfWriterError &e) {
    result = e.number();
  }
  if (result != 0)
    PrintText("PDF writer close exception occurred: %d;  message: %s\n", result, pdfDocument->errorMessage().c_str());
  // The writer is dropped after a failure too, but only once its message has been printed.
  pdfDocument.reset();
  return result;
}

int GPDFSAVE() {
  const int useDialogs = UseDialogBoxes();
  if (!DrawingReachable(useDialogs)) return 0;
  host::ObjectId bitonalId, colorId;
  int bitonalCount = 0, colorCount = 0;
  if (!CountImagesByKind(&bitonalId, &colorId, &bitonalCount, &colorCount)) {
    PrintText(PromptText(1102), 1102);
    return 0;
  }
  SaveModifiedImages();
  std::string path = ProposePdfPath(bitonalId, colorId), title;
  // Cancelling returns 0, whereas a PDF that cannot be opened returns 1, its reason having been
  // shown already.
  if (!AskPdfSaveFile(&path, &title) || path.empty()) return 0;
  if (!PdfBeginDocument(path.c_str(), settings().pdfAuthor)) return 1;
  int pages = 0;
  // The result is not needed: with no images pages stays 0, and PdfEndDocument acts on that.
  PdfAddAllImages(&pages);
  // A document that could not be finished left whatever file was there:
  // showing that one would pass it off as the export.
  if (PdfEndDocument(pages) != 0) PromptLine(PromptText(1215));
  else OpenWithShell(path.c_str());
  return 1;
}
