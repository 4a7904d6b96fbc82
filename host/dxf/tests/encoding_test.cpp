// Text between the database (UTF-8) and the file: the Western code page's
// bytes and \U+XXXX escapes in 2000-format files, UTF-8 in later ones.
#include "host/dxf/encoding.h"

#include <gtest/gtest.h>

namespace {

using host::dxf::decodeText;
using host::dxf::encodeText;

TEST(DxfEncoding, CodePageBytesAndEscapes) {
  const struct {
    const char *utf8, *file;
  } cases[] = {
      {"plain", "plain"},
      {"Größe", "Gr\xF6\xDF" "e"},
      {"€ – “x”", "\x80 \x96 \x93x\x94"},
      {"≤ Ω", "\\U+2264 \\U+03A9"},
      {"𝄞", "\\U+D834\\U+DD1E"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(encodeText(c.utf8), c.file) << c.utf8;
    EXPECT_EQ(decodeText(c.file, false), c.utf8) << c.utf8;
  }
}

TEST(DxfEncoding, LaterFilesAreUtf8AndMayStillEscape) {
  EXPECT_EQ(decodeText("Größe \\U+2264", true), "Größe ≤");
  // Malformed input reads as replacement characters, never as garbage bytes.
  EXPECT_EQ(decodeText("a\xC3", true), "a\xEF\xBF\xBD");
  EXPECT_EQ(decodeText("\\U+DC00x", false), "\xEF\xBF\xBDx");
  EXPECT_EQ(decodeText("\\U+12G4", false), "\\U+12G4");
}

} // namespace
