// The PDF writer without outside tools, read back by the host's reader: a
// bitonal picture wider than cairo's image surfaces go, the page sized from
// the picture's resolution, a document dropped unfinished or refused its
// file leaving what was there, and operations out of their order.
#include <gtest/gtest.h>

#include "host/render/imagefile.h"
#include "host/render/pdfimages.h"
#include "host/render/pdfwriter.h"
#include "host/render/tests/drawingkit.h"
#include "host/render/tests/netpbm.h"
#include "host/render/tests/pdfpages.h"

namespace {

// Writes PDFs with the host's writer and checks them through the host's PDF image reader, the
// bytes of the file, error numbers and thrown errors. The helper makes a Group 4 TIFF of scattered
// black pixels at a given resolution, from which the writer has to derive the page size. The other
// tests leave a document unfinished, aim one at a folder that does not exist, and break the order
// of beginDocument, beginPage, endPage and endDocument.
std::string bitonalFile(const std::string &name, int width, int height, double dpi) {
  host::PixelBuffer b;
  b.create(host::PixelModel::Bitonal, width, height);
  // The step depends on the position and is at least 1, so the gaps vary along a row and between
  // rows. Row 0 sets pixels 0, 1, 3, 7, 15, 31, 63, 127 and 158.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; x += 1 + (x + y) % 97) b.setBit(x, y, true);
  b.setResolution(dpi, dpi, host::ResolutionUnit::Inch);
  host::ImageWriteOptions options;
  options.kind = host::ImageFileKind::Tiff;
  options.tiffCompression = 4;
  const std::string path = rendertest::scratch(name);
  std::string error;
  EXPECT_TRUE(host::writeImageFile(b, path, options, &error)) << error;
  return path;
}

TEST(PdfWriter, ABitonalPictureWiderThanImageSurfacesTravelsWhole) {
  const std::string file = bitonalFile("wide.tif", 40000, 24, 400);
  const std::string pdf = rendertest::scratch("wide.pdf");
  rendertest::writePdfPages(pdf, {file});

  host::PdfImageReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(pdf, &error)) << error;
  ASSERT_TRUE(reader.readPage(1, &error)) << error;
  ASSERT_EQ(reader.imageCount(), 1);
  host::PdfImageData data;
  ASSERT_TRUE(reader.extract(0, &data, &error)) << error;
  host::PixelBuffer original;
  host::ImageFileInfo info;
  ASSERT_TRUE(host::readImageFile(file, &original, &info, &error)) << error;
  // The extracted picture is given the 400 dpi of the original, so that the comparison turns on
  // the pixels and not on a differing resolution.
  data.picture.setResolution(400, 400, host::ResolutionUnit::Inch);
  EXPECT_TRUE(data.picture == original);
  // 40000 pixels at 400 dpi: 100 inches, 7200 points; 24 pixels: 4.32 points.
  const std::string bytes = rendertest::slurp(pdf);
  // The page height of 4.32 points appears rounded up to 5 in the box. The 10 by 10 given to
  // beginPage must not survive, as the page takes the size of the picture.
  EXPECT_NE(bytes.find("/MediaBox [ 0 0 7200 5 ]"), std::string::npos);
}

TEST(PdfWriter, AFailedOrDroppedDocumentLeavesTheFileThatWasThere) {
  const std::string pdf = rendertest::scratch("kept.pdf");
  rendertest::spill(pdf, "the old document");
  {
    // The writer leaves this scope without endDocument, so its destructor has to drop the document
    // and not put it in place of the old file.
    host::PdfWriter writer;
    ASSERT_TRUE(writer.beginDocument(pdf));
    writer.beginPage(100, 100);
    writer.fitTextLine("never finished", 10, 10, "Helvetica", 12);
    writer.endPage();
  }
  EXPECT_EQ(rendertest::slurp(pdf), "the old document");
  host::PdfWriter writer;
  // Trouble with files is reported by the return value and an error number, while calls out of
  // order throw.
  EXPECT_FALSE(writer.beginDocument(rendertest::scratch("no-such-folder/new.pdf")));
  EXPECT_EQ(writer.errorNumber(), host::PdfFileError);
  EXPECT_FALSE(writer.errorMessage().empty());
  EXPECT_EQ(writer.loadImage(rendertest::scratch("no-such-image.tif")), -1);
  EXPECT_EQ(writer.errorNumber(), host::PdfImageError);
}

TEST(PdfWriter, OperationsOutOfOrderAreThrown) {
  host::PdfWriter writer;
  EXPECT_THROW(writer.beginPage(10, 10), host::PdfWriterError);
  EXPECT_THROW(writer.endDocument(), host::PdfWriterError);
  ASSERT_TRUE(writer.beginDocument(rendertest::scratch("order.pdf")));
  EXPECT_THROW(writer.endPage(), host::PdfWriterError);
  // No page is open here, and 7 is not a handle that loadImage has given out.
  EXPECT_THROW(writer.fitImage(7, 0, 0, true), host::PdfWriterError);
  // Refused although a document is open: the caller may not set the producer entry.
  EXPECT_THROW(writer.setInfo("Producer", "x"), host::PdfWriterError);
  writer.beginPage(10, 10);
  EXPECT_THROW(writer.beginPage(10, 10), host::PdfWriterError);
  writer.endPage();
  // The refused calls must leave the writer usable, so the document with its one empty page can
  // still be finished.
  EXPECT_TRUE(writer.endDocument());
}

} // namespace
