// The image format tables and type mappings: look-ups by extension, index,
// type and position, and how each file type reaches the image writers.
#include <gtest/gtest.h>

#include "plugin/images/imageformats.h"

// A failed look-up gives 0 from TypeByExt but -1 from IndexByExt, because 0 is a valid row index.
// TIF and tiff are separate entries with different types, 1 and 5, so matching ignores case but
// not spelling.
TEST(ImageFormatTable, LooksUpByExtensionWithoutCase) {
  const ImageFormatTable &saveAs = *GetSaveAsFormats();
  EXPECT_EQ(saveAs.count, 20u);
  EXPECT_EQ(saveAs.TypeByExt("TIF"), 1);
  EXPECT_EQ(saveAs.TypeByExt("tiff"), 5);
  EXPECT_EQ(saveAs.TypeByExt("jpg"), 0);
  // A null extension is accepted and counts as not found.
  EXPECT_EQ(saveAs.TypeByExt(nullptr), 0);
  const ImageFormatTable &open = *GetOpenFormats();
  EXPECT_EQ(open.count, 24u);
  EXPECT_EQ(open.IndexByExt("pict"), 7);
  EXPECT_EQ(open.IndexByExt("xyz"), -1);
  EXPECT_EQ(open.TypeByIndex(13), 12);
  // Index 14 lies within the 24 rows, so a 0 from TypeByIndex does not by itself mean the index is
  // past the end.
  EXPECT_EQ(open.TypeByIndex(14), 0);
}

TEST(ImageFormatTable, JpegColourTableEndsWithJpeg) {
  const ImageFormatTable &jpeg = *GetColorSaveFormatsJpeg();
  EXPECT_EQ(jpeg.count, 7u);
  EXPECT_EQ(jpeg.IndexByExt("jpg"), 5);
  EXPECT_EQ(jpeg.TypeByExt("jpg"), 13);
  // An extension found in one colour table may be absent from the other, as pcx is here.
  EXPECT_EQ(jpeg.IndexByExt("pcx"), -1);
  EXPECT_STREQ(jpeg.ExtByIndex(5), "jpg");
  // Position 5 is jpg in one table and pcx in the other, so an index is only good for the table it
  // came from.
  EXPECT_STREQ(GetColorSaveFormats()->ExtByIndex(5), "pcx");
  // With 7 rows the last index is 6. Past it the answer is a null pointer, which callers must
  // check before using it as a string.
  EXPECT_EQ(jpeg.ExtByIndex(9), nullptr);
  std::string text;
  // DescByType and ExtByType return 1 and fill the string when the type has a row, and 0 when it
  // has none, as with 21 below.
  EXPECT_EQ(jpeg.DescByType(13, &text), 1);
  EXPECT_EQ(text, "JFIF JPEG");
  EXPECT_EQ(jpeg.ExtByType(15, &text), 1);
  EXPECT_EQ(text, "bmp");
  EXPECT_EQ(jpeg.DescByType(21, &text), 0);
  EXPECT_EQ(jpeg.IndexByType(22), 4);
  EXPECT_EQ(jpeg.IndexByType(99), -1);
}

TEST(ImageFormatTable, PositionsOutsideTheRowsGiveMinusOne) {
  const ImageFormatTable &bitonal = *GetBitonalSaveFormats();
  EXPECT_EQ(bitonal.count, 4u);
  EXPECT_EQ(bitonal.TypeAt(0), 10);
  EXPECT_EQ(bitonal.TypeAt(3), 6);
  // TypeAt answers -1 on both sides of the valid range 0 to 3, unlike TypeByExt, where 0 means not
  // found.
  EXPECT_EQ(bitonal.TypeAt(4), -1);
  EXPECT_EQ(bitonal.TypeAt(-1), -1);
  // A default-built table has no rows, and each look-up must still give its own not-found value.
  const ImageFormatTable empty;
  EXPECT_EQ(empty.TypeByExt("tif"), 0);
  EXPECT_EQ(empty.IndexByExt("tif"), -1);
  EXPECT_EQ(empty.TypeAt(0), -1);
}

TEST(ImageFileType, SettingsAndCodecsMapBothWays) {
  // Each pair is a setting and its file type. Settings 3 and 0 both give type 1.
  const int tiff[][2] = {{1, 4}, {2, 5}, {3, 1}, {4, 6}, {5, 7}, {0, 1}};
  for (const auto &c : tiff) EXPECT_EQ(FileTypeForTiffSetting(c[0]), c[1]) << c[0];
  const int output[][2] = {{6, 12}, {10, 5}, {23, 4}, {22, 1}};
  for (const auto &c : output) EXPECT_EQ(FileTypeForOutputFormat(c[0]), c[1]) << c[0];
  const int codec[][2] = {{0, 13}, {1, 14}, {2, 1}, {3, 15}, {4, 12}, {5, 16}, {6, 17},
                          {7, 18}, {8, 19}, {9, 22}, {10, 21}, {11, 23}, {12, 20}, {13, 0}};
  for (const auto &c : codec) {
    EXPECT_EQ(CodecIndexToFileType(c[0]), c[1]) << c[0];
    // Codec 13 maps to type 0, which is no file type, so the way back is not checked for it.
    if (c[1] != 0) {
      EXPECT_EQ(FileTypeToCodecIndex(c[1]), c[0]) << c[1];
    }
  }
  // The way back is not one to one: types without a codec of their own give 2, the codec of type
  // 1. Type 7 thus becomes codec 2, and going forward again yields 1, not 7.
  EXPECT_EQ(FileTypeToCodecIndex(7), 2);
  EXPECT_EQ(FileTypeToCodecIndex(40), 2);
}

TEST(ImageFileType, TiffTypesChooseCompressionAndOrganisation) {
  using host::TiffOrganisation;
  struct Case {
    // Types 5, 6 and 7 share compression 4 and differ only in organisation, so both fields are
    // needed to tell them apart.
    int type, compression;
    TiffOrganisation organisation;
  } cases[] = {
      {1, 1, TiffOrganisation::Strips},  {4, 3, TiffOrganisation::Strips}, {5, 4, TiffOrganisation::Strips},
      {6, 4, TiffOrganisation::OneStrip}, {7, 4, TiffOrganisation::Tiles}, {8, 5, TiffOrganisation::Strips},
      {9, 8, TiffOrganisation::Strips},  {10, 32773, TiffOrganisation::Strips},
      // Compressions the writer has no encoder for fall back to none.
      {2, 1, TiffOrganisation::Strips},  {11, 1, TiffOrganisation::Strips}, {0, 1, TiffOrganisation::Strips},
  };
  for (const Case &c : cases) {
    // Fresh options for each case, so a value left by the previous type cannot satisfy the checks.
    host::ImageWriteOptions options;
    ASSERT_TRUE(ImageWriteOptionsForType(c.type, "a.tif", &options)) << c.type;
    EXPECT_EQ(options.kind, host::ImageFileKind::Tiff) << c.type;
    EXPECT_EQ(options.tiffCompression, c.compression) << c.type;
    EXPECT_EQ(options.organisation, c.organisation) << c.type;
  }
}

TEST(ImageFileType, ColourFormatsHaveTheirWriters) {
  using host::ImageFileKind;
  const std::pair<int, ImageFileKind> cases[] = {{13, ImageFileKind::Jpeg}, {14, ImageFileKind::Png},
                                                 {15, ImageFileKind::Bmp},  {21, ImageFileKind::Pcx},
                                                 {22, ImageFileKind::Tga},  {12, ImageFileKind::Bilevel}};
  for (const auto &[type, kind] : cases) {
    host::ImageWriteOptions options;
    // The file name is the same for each type, so the kind can only come from the type number.
    ASSERT_TRUE(ImageWriteOptionsForType(type, "a.img", &options)) << type;
    EXPECT_EQ(options.kind, kind) << type;
  }
  host::ImageWriteOptions options;
  // These types do have codec indexes, for example 5 for type 16, but no writer, so the call must
  // refuse them.
  for (int type : {16, 17, 18, 20, 23}) EXPECT_FALSE(ImageWriteOptionsForType(type, "a.img", &options)) << type;
}

TEST(ImageFileType, ReadFilesGiveTheirType) {
  using host::ImageFileKind;
  using host::TiffOrganisation;
  struct Case {
    ImageFileKind kind;
    // Compression 4 gives type 7, 6 or 5 by organisation. Compression 7 has no type of its own
    // here and falls back to 1, so writing such a file by its type uses compression 1.
    int compression;
    TiffOrganisation organisation;
    // A bi-level file is told apart by its raster format: 6 gives type 12, while 20 gives 21, the
    // same type as the Pcx kind.
    int rasterFormat, type, canWrite;
  } cases[] = {
      {ImageFileKind::Tiff, 4, TiffOrganisation::Tiles, 0, 7, 1},
      {ImageFileKind::Tiff, 4, TiffOrganisation::OneStrip, 0, 6, 1},
      {ImageFileKind::Tiff, 4, TiffOrganisation::Strips, 0, 5, 1},
      {ImageFileKind::Tiff, 1, TiffOrganisation::Strips, 0, 1, 1},
      {ImageFileKind::Tiff, 5, TiffOrganisation::Strips, 0, 8, 1},
      {ImageFileKind::Tiff, 7, TiffOrganisation::Strips, 0, 1, 1},
      {ImageFileKind::Png, 0, TiffOrganisation::None, 0, 14, 1},
      {ImageFileKind::Bilevel, 0, TiffOrganisation::None, 6, 12, 1},
      {ImageFileKind::Bilevel, 0, TiffOrganisation::None, 20, 21, 1},
      {ImageFileKind::Jpeg, 0, TiffOrganisation::None, 0, 13, 1},
      {ImageFileKind::Bmp, 0, TiffOrganisation::None, 0, 15, 1},
      {ImageFileKind::Tga, 0, TiffOrganisation::None, 0, 22, 1},
      {ImageFileKind::Pcx, 0, TiffOrganisation::None, 0, 21, 1},
      {ImageFileKind::Unknown, 0, TiffOrganisation::None, 0, 0, 0},
  };
  for (const Case &c : cases) {
    host::ImageFileInfo info;
    info.kind = c.kind;
    info.tiffCompression = c.compression;
    info.organisation = c.organisation;
    info.rasterFormat = c.rasterFormat;
    // Starts at a value that is neither 0 nor 1, so a call that leaves it unset fails the check.
    int canWrite = -1;
    EXPECT_EQ(FileTypeOfReadFile(info, "x.tif", &canWrite), c.type) << c.compression;
    EXPECT_EQ(canWrite, c.canWrite) << c.type;
  }
}
