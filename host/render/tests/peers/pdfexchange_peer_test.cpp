// The host's PDF writer and image reader against poppler: pdftoppm renders
// each page of our export with its picture pixel for pixel at the picture's
// resolution, pdfimages finds the codings we meant (Group 4, JPEG as it
// was, lossless colour), and pdfimages agrees with our reader on the images
// of PDFs made by ImageMagick, ghostscript and our own writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "host/render/imagefile.h"
#include "host/render/pdfimages.h"
#include "host/render/tests/netpbm.h"
#include "host/render/tests/pdfpages.h"

namespace {

using host::PixelBuffer;
using host::PixelModel;
using rendertest::Netpbm;
using rendertest::runTool;
using rendertest::slurp;

// A scratch file of the running test's own: the tests run side by side.
std::string scratch(const std::string &name) {
  return rendertest::scratch(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name);
}

// A bitonal drawing large enough that writers keep it as an image object.
Netpbm drawing(int width, int height) {
  Netpbm m{4, width, height, {}};
  m.samples.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      m.samples[size_t(y) * width + x] = x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                                         (x * 7 + y * 3) % 23 == 0 || (x / 9 + y / 5) % 11 == 0;
  return m;
}

std::string writeFile(const std::string &name, const PixelBuffer &picture, host::ImageFileKind kind,
                      int compression = 1) {
  host::ImageWriteOptions options;
  options.kind = kind;
  options.tiffCompression = compression;
  const std::string path = scratch(name);
  std::string error;
  EXPECT_TRUE(host::writeImageFile(picture, path, options, &error)) << error;
  return path;
}

PixelBuffer withDpi(PixelBuffer picture, double dpi) {
  picture.setResolution(dpi, dpi, host::ResolutionUnit::Inch);
  return picture;
}

std::string toolOutput(const std::vector<std::string> &command) {
  const std::string out = scratch("tool-output.txt");
  EXPECT_TRUE(runTool(command, out)) << command[0];
  return slurp(out);
}

// pdfimages -list: one row a drawn image (page, width, height, colour,
// bits, coding).
struct Listed {
  int page, width, height;
  std::string colour;
  int bits;
  std::string coding;
};

std::vector<Listed> listImages(const std::string &pdf) {
  std::istringstream in(toolOutput({"/usr/bin/pdfimages", "-list", pdf}));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::vector<Listed> rows;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Listed l;
    int number, components;
    std::string type;
    if (words >> l.page >> number >> type >> l.width >> l.height >> l.colour >> components >> l.bits >> l.coding)
      rows.push_back(l);
  }
  return rows;
}

TEST(PdfWriterPeer, PdftoppmRendersEachPagePixelForPixelAtItsResolution) {
  const Netpbm bits = drawing(413, 229), colour = rendertest::referenceColour();
  const std::string bitonalFile = writeFile("export-bits.tif", withDpi(rendertest::toBuffer(bits), 300),
                                            host::ImageFileKind::Tiff, 4);
  const std::string colourFile =
      writeFile("export-colour.tif", withDpi(rendertest::toBuffer(colour), 144), host::ImageFileKind::Tiff, 5);
  const std::string jpegFile = writeFile("export-photo.jpg", rendertest::toBuffer(colour), host::ImageFileKind::Jpeg);
  const std::string pdf = scratch("export.pdf");
  rendertest::writePdfPages(pdf, {bitonalFile, colourFile, jpegFile}, "Plan Room (2nd floor)");

  const std::vector<Listed> listed = listImages(pdf);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].coding, "ccitt");
  EXPECT_EQ(listed[0].bits, 1);
  EXPECT_EQ(listed[1].coding, "image"); // compressed without loss
  EXPECT_EQ(listed[2].coding, "jpeg");
  EXPECT_NE(toolOutput({"/usr/bin/pdfinfo", pdf}).find("Plan Room (2nd floor)"), std::string::npos);

  // poppler smooths a picture drawn below four times its size, so each
  // page is rendered at four times its picture's resolution, where every
  // pixel of the picture must come out as a solid 4 x 4 block of its colour.
  struct Page {
    int number;
    int dpi;
    const Netpbm *expected;
  } pages[] = {{1, 300, &bits}, {2, 144, &colour}};
  for (const Page &p : pages) {
    SCOPED_TRACE(p.number);
    const std::string prefix = scratch("render");
    ASSERT_TRUE(runTool({"/usr/bin/pdftoppm", "-r", std::to_string(4 * p.dpi), "-f", std::to_string(p.number), "-l",
                         std::to_string(p.number), "-singlefile", "-aa", "no", "-aaVector", "no", pdf, prefix}));
    Netpbm rendered;
    ASSERT_TRUE(rendertest::readNetpbm(prefix + ".ppm", &rendered));
    ASSERT_GE(rendered.width, 4 * p.expected->width);
    ASSERT_GE(rendered.height, 4 * p.expected->height);
    // The page is its picture's size rounded up to whole points.
    EXPECT_LT(rendered.width, 4 * p.expected->width + 4 * p.dpi / 72 + 1);
    EXPECT_LT(rendered.height, 4 * p.expected->height + 4 * p.dpi / 72 + 1);
    int wrong = 0;
    for (int y = 0; y < p.expected->height; ++y)
      for (int x = 0; x < p.expected->width; ++x)
        for (int k = 0; k < 16; ++k)
          wrong += rendered.colour(4 * x + k % 4, 4 * y + k / 4) != p.expected->colour(x, y);
    EXPECT_EQ(wrong, 0);
  }
  // The JPEG page carries the file's own data.
  const std::string extracted = scratch("export-extracted");
  ASSERT_TRUE(runTool({"/usr/bin/pdfimages", "-j", "-f", "3", "-l", "3", pdf, extracted}));
  EXPECT_EQ(slurp(extracted + "-000.jpg"), slurp(jpegFile));
}

// Our reader against pdfimages on one PDF: the same images, sizes and
// pixels (JPEG data byte for byte).
void agreeWithPdfimages(const std::string &pdf) {
  const std::vector<Listed> listed = listImages(pdf);
  host::PdfImageReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(pdf, &error)) << error;
  for (int page = 1; page <= reader.pageCount(); ++page) ASSERT_TRUE(reader.readPage(page, &error)) << error;
  ASSERT_EQ(reader.imageCount(), int(listed.size()));
  const std::string prefix = scratch("peer-images");
  ASSERT_TRUE(runTool({"/usr/bin/pdfimages", "-j", pdf, prefix}));
  for (int i = 0; i < reader.imageCount(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    EXPECT_EQ(reader.image(i).width, listed[size_t(i)].width);
    EXPECT_EQ(reader.image(i).height, listed[size_t(i)].height);
    EXPECT_EQ(reader.image(i).page, listed[size_t(i)].page);
    host::PdfImageData data;
    ASSERT_TRUE(reader.extract(i, &data, &error)) << error;
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", i);
    if (data.format == host::PdfImageJpeg) {
      EXPECT_EQ(listed[size_t(i)].coding, "jpeg");
      EXPECT_EQ(std::string(data.bytes.begin(), data.bytes.end()), slurp(prefix + number + ".jpg"));
      continue;
    }
    ASSERT_EQ(data.format, host::PdfImageTiff);
    const char *extension = listed[size_t(i)].bits == 1 && listed[size_t(i)].colour == "gray" ? ".pbm"
                            : listed[size_t(i)].colour == "gray"                              ? ".pgm"
                                                                                              : ".ppm";
    Netpbm theirs;
    ASSERT_TRUE(rendertest::readNetpbm(prefix + number + extension, &theirs)) << extension;
    EXPECT_EQ(rendertest::largestDifference(data.picture, theirs), 0);
  }
}

TEST(PdfImageReaderPeer, AgreesWithPdfimagesOnImageMagickPdfs) {
  const Netpbm bits = drawing(413, 229);
  const std::string pbm = scratch("im-bits.pbm"), ppm = scratch("im-colour.ppm");
  ASSERT_TRUE(rendertest::writeNetpbm(pbm, bits));
  ASSERT_TRUE(rendertest::writeNetpbm(ppm, rendertest::referenceColour()));
  // The system's policy refuses ImageMagick's "PDF" coder; "EPDF" is the
  // same writer under another name.
  struct Made {
    const char *name;
    std::string source;
    const char *compression;
  } made[] = {{"group4", pbm, "Group4"}, {"jpeg", ppm, "JPEG"}, {"zip", ppm, "Zip"}};
  for (const Made &m : made) {
    SCOPED_TRACE(m.name);
    const std::string pdf = scratch(std::string("im-") + m.name + ".pdf");
    ASSERT_TRUE(runTool({"/usr/bin/convert", m.source, "-compress", m.compression, "EPDF:" + pdf}));
    agreeWithPdfimages(pdf);
  }
}

// Ghostscript codes a PostScript picture as CCITT data (a small one becomes
// an inline image of the page), and renders it as a Group 4 TIFF.
TEST(PdfImageReaderPeer, AgreesWithPdfimagesOnGhostscriptPdfs) {
  for (const Netpbm &bits : {drawing(413, 229), rendertest::referenceBits()}) {
    SCOPED_TRACE(bits.width);
    std::string hex;
    char byte[3];
    for (int y = 0; y < bits.height; ++y)
      for (int x = 0; x < bits.width; x += 8) {
        int v = 0;
        for (int b = 0; b < 8; ++b)
          v = v << 1 | (x + b < bits.width && !bits.samples[size_t(y) * bits.width + x + b]);
        std::snprintf(byte, sizeof byte, "%02x", v);
        hex += byte;
      }
    const std::string w = std::to_string(bits.width), h = std::to_string(bits.height);
    const std::string ps = scratch("gs.ps"), pdf = scratch("gs.pdf");
    rendertest::spill(ps, "%!PS\n<< /PageSize [" + w + " " + h + "] >> setpagedevice\n" + w + " " + h + " scale\n" +
                              w + " " + h + " 1 [" + w + " 0 0 -" + h + " 0 " + h + "] <" + hex +
                              "> image\nshowpage\n");
    ASSERT_TRUE(runTool({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-o", pdf, ps}));
    ASSERT_EQ(listImages(pdf).size(), 1u);
    EXPECT_EQ(listImages(pdf)[0].coding, "ccitt");
    agreeWithPdfimages(pdf);
    // The same page rendered by ghostscript as a Group 4 TIFF, put into a
    // PDF by our writer.
    const std::string tiff = scratch("gs.tif"), fromTiff = scratch("gs-tiff.pdf");
    ASSERT_TRUE(runTool({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffg4", "-r72", "-o", tiff, ps}));
    rendertest::writePdfPages(fromTiff, {tiff});
    ASSERT_EQ(listImages(fromTiff).size(), 1u);
    EXPECT_EQ(listImages(fromTiff)[0].coding, "ccitt");
    agreeWithPdfimages(fromTiff);
  }
}

TEST(PdfImageReaderPeer, AgreesWithPdfimagesOnOurExport) {
  const std::string bitonalFile = writeFile("own-bits.tif", withDpi(rendertest::toBuffer(drawing(413, 229)), 300),
                                            host::ImageFileKind::Tiff, 4);
  const std::string colourFile = writeFile("own-colour.png", rendertest::toBuffer(rendertest::referenceColour()),
                                           host::ImageFileKind::Png);
  const std::string jpegFile =
      writeFile("own-photo.jpg", rendertest::toBuffer(rendertest::referenceColour()), host::ImageFileKind::Jpeg);
  const std::string pdf = scratch("own.pdf");
  rendertest::writePdfPages(pdf, {bitonalFile, colourFile, jpegFile});
  agreeWithPdfimages(pdf);
}

} // namespace
