// Test support: a PDF of image files, one a page at its natural size,
// written by the host's PDF writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/pdfwriter.h"

namespace rendertest {

inline void writePdfPages(const std::string &pdf, const std::vector<std::string> &files,
                          const std::string &author = {}) {
  host::PdfWriter writer;
  ASSERT_TRUE(writer.beginDocument(pdf)) << writer.errorMessage();
  if (!author.empty()) writer.setInfo("Author", author);
  for (const std::string &file : files) {
    const int image = writer.loadImage(file);
    ASSERT_GT(image, 0) << writer.errorMessage();
    writer.beginPage(10, 10);
    writer.fitImage(image, 0, 0, true);
    writer.closeImage(image);
    writer.endPage();
  }
  ASSERT_TRUE(writer.endDocument()) << writer.errorMessage();
}

} // namespace rendertest
