// GPDFSAVE and GPDFATTACH from scripts with the module loaded: pages in
// dictionary order with the author, the proposal and the chosen name, an
// image that cannot be copied, a target that cannot be written; images
// taken out of a PDF under free numbered names (an existing file is never
// replaced), an image that cannot be written, small images, damaged and
// empty PDFs. The documents are read back through the host's reader.
#include "plugin/images/tests/imagetest.h"

#include <fstream>
#include <iterator>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/help.h"
#include "host/app/modules.h"
#include "host/render/pdfimages.h"
#include "host/render/tests/drawingkit.h"
#include "host/render/tests/pdfpages.h"
#include "host/ui/boxes.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/pdfexport.h"
#include "plugin/images/pdfimport.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/entry.h"
#include "plugin/shell/paths.h"

namespace fs = std::filesystem;
using imagetest::scratch;

namespace {

// Binary mode keeps the bytes as they are, since callers compare whole files. A file that cannot
// be opened reads as empty.
std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A session with the module loaded, the image folder and author set.
struct Exchange {
  // The module comes in through its linked entry point, not from a shared library file.
  // RasterSettings is global and outlives a test, so folder and author are both written every
  // time, empty ones included, and only after loading, so that loading cannot change them again.
  // The script does not run yet: a test can still add commands or change the environment before
  // run().
  explicit Exchange(const std::string &script, const fs::path &folder = {}, const char *author = "")
      : s(script) {
    s.session.documents().newDocument();
    std::string error;
    EXPECT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
    std::snprintf(RasterSettings.folder, sizeof RasterSettings.folder, "%s", folder.string().c_str());
    std::snprintf(RasterSettings.pdfAuthor, sizeof RasterSettings.pdfAuthor, "%s", author);
  }
  // The destructor's body runs before the member s is destroyed, so text printed while the session
  // shuts down still has its output string to go to.
  ~Exchange() { s.session.shutdown(); }
  void run() { s.session.runScript(); }
  host::Database &db() { return s.session.documents().curDocument()->database(); }
  // Erased objects can still be among the database's ids, so they are left out of the count, as is
  // an id for which peek gives null.
  int live(const char *kind) {
    int n = 0;
    for (host::ObjectId id : db().allIds())
      if (const host::DbObject *o = db().peek(id); o && !o->isErased() && std::string(o->kindName()) == kind) ++n;
    return n;
  }
  // The dialogs of GATTACH and GPDFATTACH are recorded here too, in the order they were shown. The
  // index of a save dialog is therefore the number of file dialogs before it.
  const std::vector<host::FileDialogRecord> &fileDialogs() { return s.session.boxes().fileDialogs(); }
  // The export opens its finished document through the session's help, so a request here means a
  // PDF was shown to the user, and no request means nothing was opened.
  const std::vector<host::HelpRequest> &opened() { return s.session.help().requests(); }
  imagetest::ModuleSession s;
};

// The document's pages and images as the host's reader finds them.
struct Read {
  int pages = 0;
  std::vector<host::PdfImageData> images;
};

// Pages are numbered from 1 and images from 0. Every page is read before the images are counted,
// so the list covers the whole document. A failed step is reported, but the reading goes on with
// what there is.
Read readPdf(const fs::path &pdf) {
  Read r;
  host::PdfImageReader reader;
  std::string error;
  EXPECT_TRUE(reader.open(pdf.string(), &error)) << error;
  r.pages = reader.pageCount();
  for (int p = 1; p <= r.pages; ++p) EXPECT_TRUE(reader.readPage(p, &error)) << error;
  for (int i = 0; i < reader.imageCount(); ++i) {
    host::PdfImageData data;
    EXPECT_TRUE(reader.extract(i, &data, &error)) << error;
    r.images.push_back(std::move(data));
  }
  return r;
}

host::PixelBuffer colourPicture(int width, int height) {
  host::PixelBuffer rgb;
  rgb.create(host::PixelModel::Rgb24, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t *p = rgb.row(y) + 3 * x;
      // Red follows x and green follows y, so neighbouring pixels differ. The values fit a byte up
      // to 32 pixels a side: at x = 29 red is 232, while x = 32 would wrap round to 0.
      p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = uint8_t(200);
    }
  return rgb;
}

// The format comes from kind, not from the extension, so the caller has to keep the two in step.
std::string writeImage(const fs::path &path, const host::PixelBuffer &picture, host::ImageFileKind kind) {
  host::ImageWriteOptions options;
  options.kind = kind;
  std::string error;
  EXPECT_TRUE(host::writeImageFile(picture, path.string(), options, &error)) << error;
  return path.string();
}

} // namespace

TEST(PdfExport, ThreeImagesGiveThreePagesInDictionaryOrderWithTheAuthor) {
  const fs::path dir = scratch("pdf-export");
  const host::PixelBuffer bits = imagetest::bitonalPicture(120, 80, 200);
  const std::string tiff = imagetest::writeTiff(dir / "bits.tif", bits);
  const std::string png = writeImage(dir / "photo.png", colourPicture(30, 20), host::ImageFileKind::Png);
  const std::string jpeg = writeImage(dir / "scan.jpg", colourPicture(24, 16), host::ImageFileKind::Jpeg);
  // The files are attached in the alphabetical order of their names (bits, photo, scan), so the
  // expected page order is the same by name and by time of attaching. The target has no extension,
  // and the export is expected to make it out.pdf.
  Exchange e("GATTACH\n!file " + tiff + "\nGATTACH\n!file " + png + "\nGATTACH\n!file " + jpeg +
                 "\nGPDFSAVE\n!file " + (dir / "out").string() + "\n",
             dir, "Drafting Office");
  e.run();
  const fs::path pdf = dir / "out.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << e.s.out;
  // Proposed from the bitonal image's name in the image folder.
  ASSERT_EQ(e.fileDialogs().size(), 4u);
  EXPECT_EQ(e.fileDialogs()[3].request.name, "bits.pdf");
  EXPECT_EQ(e.fileDialogs()[3].request.folder, dir.string() + "/");
  const Read r = readPdf(pdf);
  EXPECT_EQ(r.pages, 3);
  ASSERT_EQ(r.images.size(), 3u);
  // The JPEG file travels as its own data.
  EXPECT_EQ(r.images[2].format, host::PdfImageJpeg);
  // Equal bytes show that the JPEG was not decoded and compressed again on its way into the PDF,
  // which would lose quality.
  EXPECT_EQ(std::string(r.images[2].bytes.begin(), r.images[2].bytes.end()), slurp(jpeg));
  host::PixelBuffer first = r.images[0].picture;
  first.setResolution(200, 200, host::ResolutionUnit::Inch);
  EXPECT_TRUE(first == bits);
  EXPECT_EQ(r.images[1].picture.width(), 30);
  EXPECT_EQ(r.images[1].picture.height(), 20);
  // The search goes over the raw bytes of the file, so the author has to stand there as plain
  // text, not inside a compressed stream.
  EXPECT_NE(slurp(pdf).find("Drafting Office"), std::string::npos);
  ASSERT_EQ(e.opened().size(), 1u);
  EXPECT_EQ(e.opened()[0].file, pdf.string());
}

TEST(PdfExport, WithoutAnImageFolderTheProposalIsNeverTheRoot) {
  const fs::path dir = scratch("pdf-proposal");
  const std::string tiff = imagetest::writeTiff(dir / "plan.tif", 40, 30, 100);
  // No folder is given, so the image folder setting is empty. The ^C cancels the save dialog: the
  // test needs the proposal it recorded, not a document.
  Exchange e("GATTACH\n!file " + tiff + "\nGPDFSAVE\n^C\n");
  e.run();
  ASSERT_EQ(e.fileDialogs().size(), 2u) << e.s.out;
  const std::string folder = e.fileDialogs()[1].request.folder;
  EXPECT_NE(folder, "/");
  // This has to be an ASSERT, because back() on an empty string is undefined. Together with the
  // checks around it, it asks for an existing folder that ends in a slash and is not the root.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  EXPECT_EQ(e.fileDialogs()[1].request.name, "plan.pdf");
}

TEST(PdfExport, TheChosenNameGetsPdfUnlessItsExtensionIsPdfInAnyCase) {
  const fs::path dir = scratch("pdf-names");
  const std::string tiff = imagetest::writeTiff(dir / "plan.tif", 40, 30, 100);
  std::string script = "GATTACH\n!file " + tiff + "\n";
  for (const char *answer : {"a", "b.PdF", "c.txt"}) script += "GPDFSAVE\n!file " + (dir / answer).string() + "\n";
  Exchange e(script, dir);
  e.run();
  // The name a has no extension and becomes a.pdf, b.PdF is kept as typed, and c.txt gets the
  // ending added after its own, giving c.txt.pdf.
  for (const char *made : {"a.pdf", "b.PdF", "c.txt.pdf"}) EXPECT_TRUE(fs::exists(dir / made)) << made;
  EXPECT_FALSE(fs::exists(dir / "c.txt"));
}

// The temporary copies cannot be written (no temporary folder, an image
// folder that does not exist): each image is told, the count at the end,
// and the document still opens with its notice page. The unloaded one is
// told as such and handed to the copy all the same.
TEST(PdfExport, ImagesThatCannotBeCopiedAreToldAndTheDocumentGetsTheNoticePage) {
  const fs::path dir = scratch("pdf-uncopied");
  const std::string kept = imagetest::writeTiff(dir / "kept.tif", 40, 30, 100);
  const std::string unloaded = imagetest::writeTiff(dir / "unloaded.tif", 40, 30, 100);
  Exchange e("GATTACH\n!file " + kept + "\nGATTACH\n!file " + unloaded + "\nUNLOAD\nGPDFSAVE\n!file " +
                 (dir / "out.pdf").string() + "\n",
             dir / "missing");
  // The lambda below captures nothing and reaches the session through this static pointer. It is
  // valid only while e lives, which covers the single run of the script.
  static Exchange *current = nullptr;
  current = &e;
  // The command is added before run(), so the script finds it when it gets to UNLOAD. It unloads
  // the last entry of the image dictionary, which has to be the second file attached for the
  // messages below to name the right image.
  acedRegCmds()->addCommand("PDFTEST", "UNLOAD", "UNLOAD", host::ACRX_CMD_MODAL, [] {
    host::ObjectId dictId;
    current->db().imageDictionary(&dictId, false);
    auto dict = current->db().open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    auto def = current->db().open<host::ImageDef>(dict->entries().back().second, host::OpenMode::ForWrite);
    def->unload();
    return host::RTNORM;
  });
  const char *tmp = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may no longer be good once setenv has
  // changed the variable.
  const std::string savedTmp = tmp ? tmp : "";
  setenv("TMPDIR", (dir / "no-such-folder").c_str(), 1);
  e.run();
  // The environment belongs to the whole test process, so it is put back straight after the run,
  // before a failing ASSERT could leave the test. A variable that was not set before is removed
  // again, not set to an empty string.
  if (tmp) setenv("TMPDIR", savedTmp.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_NE(e.s.out.find("The image is not loaded."), std::string::npos) << e.s.out;
  EXPECT_NE(e.s.out.find("The image could not be saved to " + kept), std::string::npos) << e.s.out;
  EXPECT_NE(e.s.out.find("The image could not be saved to " + unloaded), std::string::npos) << e.s.out;
  // The unloaded image counts once, although two messages concern it: one that it is not loaded
  // and one that its copy failed.
  EXPECT_NE(e.s.out.find("2 images could not be exported."), std::string::npos) << e.s.out;
  const Read r = readPdf(dir / "out.pdf");
  EXPECT_EQ(r.pages, 1);
  EXPECT_TRUE(r.images.empty());
  EXPECT_EQ(e.opened().size(), 1u);
}

TEST(PdfExport, ATargetThatCannotBeWrittenLeavesNoFileAndOpensNothing) {
  const fs::path dir = scratch("pdf-target");
  const std::string tiff = imagetest::writeTiff(dir / "plan.tif", 40, 30, 100);
  // A folder with the target's name cannot be opened as a file, whatever rights the test runs
  // with, so the failure does not depend on permissions.
  fs::create_directories(dir / "taken.pdf");
  Exchange e("GATTACH\n!file " + tiff + "\nGPDFSAVE\n!file " + (dir / "taken.pdf").string() + "\n!msgbox yes\n", dir);
  e.run();
  EXPECT_NE(e.s.out.find("PDF Open Error: "), std::string::npos) << e.s.out;
  EXPECT_TRUE(fs::is_directory(dir / "taken.pdf"));
  EXPECT_TRUE(e.opened().empty());
}

// An image's name that is no plain file name is never part of the path.
TEST(PdfExport, ImageNamesThatAreNoPlainFileNamesAreNotProposed) {
  const fs::path dir = scratch("pdf-badname");
  const std::string tiff = imagetest::writeTiff(dir / "plan.tif", 40, 30, 100);
  // The script is empty and is not run. The image is made and the proposal asked for by direct
  // calls.
  Exchange e("", dir);
  std::string name = "plan";
  const double at[2] = {0, 0};
  host::ObjectId id;
  ASSERT_EQ(CreateImageDefAndEntity(name, tiff, at, 1, 1, 0, 0, 3, 1, 0, &id, ""), 1) << e.s.out;
  EXPECT_EQ(ProposePdfPath(id, {}), dir.string() + "/plan.pdf");
  host::ObjectId dictId;
  ASSERT_EQ(e.db().imageDictionary(&dictId, false), host::Es::Ok);
  for (const char *bad : {"../up", "a/b", "tab\tname", ".."}) {
    SCOPED_TRACE(bad);
    {
      auto dict = e.db().open<host::Dictionary>(dictId, host::OpenMode::ForWrite);
      // The id is taken before the entry is removed, since afterwards the dictionary no longer
      // leads to the definition. The key is read from the entry as well, because after the first
      // round it is the previous bad name. The inner block closes the dictionary, which is open
      // for writing, before the proposal is made.
      const host::ObjectId defId = dict->entries().front().second;
      ASSERT_EQ(dict->remove(dict->entries().front().first), host::Es::Ok);
      ASSERT_EQ(dict->setAt(bad, defId), host::Es::Ok);
    }
    // Only the name falls back to rasterImages; the image folder is still used. For "../up" the
    // proposal is therefore not a file in the folder above.
    EXPECT_EQ(ProposePdfPath(id, {}), dir.string() + "/rasterImages.pdf");
  }
}

TEST(PdfExport, OnlyPlainNamesBecomeFileNames) {
  const struct {
    const char *name;
    // The expected result. Separators of both kinds and control characters, 0x7f among them, rule
    // a name out. Dots do so only when the whole name is "." or "..", so "..a" passes.
    int plain;
  } cases[] = {{"plan", 1},   {"plan.v2", 1}, {"", 0},      {".", 0},     {"..", 0},
               {"a/b", 0},    {"a\\b", 0},    {"a\tb", 0},  {"a\x7f", 0}, {"..a", 1}};
  for (const auto &c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

namespace {

// A PDF written by hand: one page drawing image objects of the given
// dictionaries and data (qpdf rebuilds the missing cross-reference table).
void handmadePdf(const fs::path &pdf, const std::vector<std::pair<std::string, std::string>> &images) {
  std::string names, objects, content;
  for (size_t i = 0; i < images.size(); ++i) {
    // Image objects are numbered from 10, clear of the fixed objects 1 to 4. The resource key is a
    // single letter counted from A, which allows for 26 images.
    const std::string id = std::to_string(10 + i), key = std::string(1, char('A' + i));
    names += "/" + key + " " + id + " 0 R ";
    // Each image is drawn 10 units wide at steps of 12, so they do not overlap: the third one
    // covers 24 to 34.
    content += "q 10 0 0 10 " + std::to_string(12 * i) + " 0 cm /" + key + " Do Q\n";
    objects += id + " 0 obj\n<< /Type /XObject /Subtype /Image " + images[i].first + " /Length " +
               std::to_string(images[i].second.size()) + " >>\nstream\n" + images[i].second + "\nendstream\nendobj\n";
  }
  std::ofstream(pdf, std::ios::binary)
      << "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      << "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      << "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /XObject << " << names
      << ">> >> /Contents 4 0 R >>\nendobj\n4 0 obj\n<< /Length " << content.size() << " >>\nstream\n"
      << content << "\nendstream\nendobj\n"
      << objects << "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

} // namespace

TEST(PdfImport, ImagesAreWrittenNumberedInTheImageFolderAndAttached) {
  const fs::path dir = scratch("pdf-import");
  const fs::path images = dir / "images";
  fs::create_directories(images);
  const host::PixelBuffer bits = imagetest::bitonalPicture(120, 80, 200);
  const std::string tiff = imagetest::writeTiff(dir / "bits.tif", bits);
  const std::string png = writeImage(dir / "photo.png", colourPicture(30, 20), host::ImageFileKind::Png);
  const std::string jpeg = writeImage(dir / "photo.jpg", colourPicture(30, 20), host::ImageFileKind::Jpeg);
  // The PDF comes from a test helper, not from GPDFSAVE, so a fault in the export cannot hide or
  // cause one in the import.
  rendertest::writePdfPages((dir / "plan.pdf").string(), {tiff, png, jpeg});
  // The image folder differs from the folder of the PDF, so the checks below also show that the
  // setting decides where the images go.
  Exchange e("GPDFATTACH\n!file " + (dir / "plan.pdf").string() + "\n", images);
  e.run();
  ASSERT_TRUE(fs::exists(images / "plan_1.tif")) << e.s.out;
  ASSERT_TRUE(fs::exists(images / "plan_2.tif")) << e.s.out;
  ASSERT_TRUE(fs::exists(images / "plan_3.jpg")) << e.s.out;
  EXPECT_EQ(e.live("IMAGE"), 3) << e.s.out;
  host::PixelBuffer read;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile((images / "plan_1.tif").string(), &read, &info, &error)) << error;
  EXPECT_EQ(info.tiffCompression, 4);
  read.setResolution(200, 200, host::ResolutionUnit::Inch);
  EXPECT_TRUE(read == bits);
  // The JPEG is expected to come out byte for byte with its own extension, while the PNG's
  // picture, which is no JPEG inside the PDF, is written as a TIFF.
  EXPECT_EQ(slurp(images / "plan_3.jpg"), slurp(jpeg));
}

TEST(PdfImport, AnExistingFileIsNeverReplaced) {
  const fs::path dir = scratch("pdf-import-taken");
  const std::string tiff = imagetest::writeTiff(dir / "bits.tif", 64, 48, 100);
  rendertest::writePdfPages((dir / "plan.pdf").string(), {tiff});
  {
    std::ofstream(dir / "plan_1.tif") << "keep";
  }
  Exchange e("GPDFATTACH\n!file " + (dir / "plan.pdf").string() + "\n", dir);
  e.run();
  EXPECT_EQ(slurp(dir / "plan_1.tif"), "keep");
  // The first image would be plan_1.tif, which is taken. It gets a further 1 after its number, not
  // the next number, so plan_2.tif is not used up by it.
  EXPECT_TRUE(fs::exists(dir / "plan_11.tif")) << e.s.out;
  EXPECT_EQ(e.live("IMAGE"), 1) << e.s.out;
}

TEST(PdfImport, AnImageThatCannotBeWrittenUsesUpItsNumberAndSmallOnesNone) {
  const fs::path dir = scratch("pdf-import-second");
  // The lengths have to match the dictionaries below: 8 x 8 grey pixels of one byte are 64, and
  // with three bytes a pixel 192.
  const std::string grey(64, '\x80'), rgb(192, '\x40');
  handmadePdf(dir / "plan.pdf",
              {{"/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8", grey},
               {"/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", "xxxx"},
               {"/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8", rgb},
               {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "abcd"}});
  Exchange e("GPDFATTACH\n!file " + (dir / "plan.pdf").string() + "\n", dir);
  e.run();
  EXPECT_TRUE(fs::exists(dir / "plan_1.tif")) << e.s.out;
  // The second image has data that is no JBIG2 stream and cannot be written, yet the third is
  // still called plan_3. The number follows the image's place among those tried, not the count of
  // files written.
  EXPECT_TRUE(fs::exists(dir / "plan_3.tif")) << e.s.out;
  EXPECT_FALSE(fs::exists(dir / "plan_2.tif"));
  // The 2 x 2 image has sound data of four bytes, so it is left out for its size and not because
  // it failed.
  EXPECT_FALSE(fs::exists(dir / "plan_4.tif"));
  EXPECT_NE(e.s.out.find("Image Write Error: "), std::string::npos) << e.s.out;
  EXPECT_EQ(e.live("IMAGE"), 2) << e.s.out;
}

TEST(PdfImport, DamagedAndImagelessPdfsWriteNothing) {
  const fs::path dir = scratch("pdf-import-bad");
  std::ofstream(dir / "bad.pdf") << "%PDF-1.4\nthis is no document\n";
  handmadePdf(dir / "empty.pdf", {});
  // The !msgbox line answers the message box of the damaged PDF, so that the script can go on to
  // the second command.
  Exchange e("GPDFATTACH\n!file " + (dir / "bad.pdf").string() + "\n!msgbox ok\nGPDFATTACH\n!file " +
                 (dir / "empty.pdf").string() + "\n",
             dir);
  e.run();
  EXPECT_NE(e.s.out.find("PDF Open Error: "), std::string::npos) << e.s.out;
  EXPECT_NE(e.s.out.find("The PDF file holds no images."), std::string::npos) << e.s.out;
  EXPECT_EQ(e.live("IMAGE"), 0);
  // The folder of the PDFs is also the image folder, so an image file written by mistake would
  // raise the count above the two PDFs.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The separator added is the kind the path already uses, and one at the end is not doubled.
// Without any separator, as in "C" or an empty string, the path stays as it is; for the empty one
// this matters, since a slash added there would turn no folder into the root. A backslash that is
// only the first character does not count, whereas a leading slash does.
TEST(PdfImport, AppendPathSeparator) {
  const struct {
    const char *in, *out;
  } cases[] = {{"", ""},          {"C", "C"},           {"/", "/"},         {"C:\\img", "C:\\img\\"},
               {"C:\\img\\", "C:\\img\\"}, {"C:/img", "C:/img/"}, {"/img", "/img/"}, {"/srv/scans/", "/srv/scans/"},
               {"\\img", "\\img"}};
  for (const auto &c : cases) {
    std::string path = c.in;
    AppendPathSeparator(&path);
    EXPECT_EQ(path, c.out) << c.in;
  }
}
