// The control block: defaults, accessors, first error and warning, user data
// ownership, status texts.
#include <string>

#include "korvane/rio/tests/rio_test_support.h"

using namespace riotest;
using testsupport::ScratchHeap;

class RcbTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(RcbTest, NewBlockDefaults) {
  // Starts at a value other than RIO_OK, so the check below proves that the allocation sets the
  // status.
  rioStatus st = 5;
  RCB* rcb = rioAllocRCB(&st);
  ASSERT_NE(rcb, nullptr);
  EXPECT_EQ(st, RIO_OK);
  // The size of a new block is the largest int32_t, not 0, so an unset size cannot be recognised
  // by testing for zero.
  EXPECT_EQ(rioGetRasterColumns(rcb), 2147483647);
  EXPECT_EQ(rioGetRasterRows(rcb), 2147483647);
  EXPECT_STREQ(rioGetRasterCreator(rcb), "VYR ");
  EXPECT_EQ(rioGetRasterHeaderByte(rcb), 126);
  EXPECT_EQ(rioGetRasterError(rcb), 0);
  EXPECT_EQ(rioGetRasterWarning(rcb), 0);
  for (auto get : {rioGetRasterSrcdocid, rioGetRasterDstdocid, rioGetRasterTxtfilid,
                   rioGetRasterFigid, rioGetRasterSrcgph, rioGetRasterDoccls, rioGetRasterNotes})
    EXPECT_STREQ(get(rcb), "NONE");
  rioFreeRCB(rcb);
  // Makes the next allocation fail, to reach the path that returns null with RIO_NO_MEMORY. The
  // setting is put back to 0 at the end so that later allocations work again.
  heapFailAt(1);
  EXPECT_EQ(rioAllocRCB(&st), nullptr);
  EXPECT_EQ(st, RIO_NO_MEMORY);
  heapFailAt(0);
}

TEST_F(RcbTest, FirstErrorAndWarningSurvive) {
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  EXPECT_EQ(rioRecordError(rcb, RIO_BAD_HEADER), RIO_BAD_HEADER);
  // The call returns the status it was given even when an earlier one is already kept, so a caller
  // can return its result directly. The block still reports RIO_BAD_HEADER.
  EXPECT_EQ(rioRecordError(rcb, RIO_IO_ERROR), RIO_IO_ERROR);
  EXPECT_EQ(rioGetRasterError(rcb), RIO_BAD_HEADER);
  rioRecordWarning(rcb, RIO_BAD_DATA);
  rioRecordWarning(rcb, RIO_BAD_ROWS);
  EXPECT_EQ(rioGetRasterWarning(rcb), RIO_BAD_DATA);
  // One call clears the warning along with the error; a null block is accepted.
  rioClearRasterError(rcb);
  rioClearRasterError(nullptr);
  EXPECT_EQ(rioGetRasterError(rcb), 0);
  EXPECT_EQ(rioGetRasterWarning(rcb), 0);
  rioFreeRCB(rcb);
}

TEST_F(RcbTest, TextFieldsAreCutToTheirLength) {
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  std::string longText(200, 'x');
  // Each entry pairs a setter with its getter and the number of characters kept. The lengths
  // differ from field to field, so a change to one field's size must be matched here.
  const struct {
    rioStatus (*set)(RCB*, const char*);
    const char* (*get)(const RCB*);
    size_t keep;
  } fields[] = {
      {rioSetRasterSrcdocid, rioGetRasterSrcdocid, 118}, {rioSetRasterDstdocid, rioGetRasterDstdocid, 118},
      {rioSetRasterTxtfilid, rioGetRasterTxtfilid, 118}, {rioSetRasterFigid, rioGetRasterFigid, 121},
      {rioSetRasterSrcgph, rioGetRasterSrcgph, 120},     {rioSetRasterDoccls, rioGetRasterDoccls, 120},
      {rioSetRasterNotes, rioGetRasterNotes, 121},
  };
  for (const auto& f : fields) {
    // Cutting is silent: 200 characters go in, the setter answers RIO_OK, and the field keeps its
    // first 118, 120 or 121.
    EXPECT_EQ(f.set(rcb, longText.c_str()), RIO_OK);
    EXPECT_EQ(std::string(f.get(rcb)), longText.substr(0, f.keep));
    EXPECT_EQ(f.set(nullptr, "a"), RIO_BAD_RCB);
    // A null block reads as "NONE", the same text as a field that was never set.
    EXPECT_STREQ(f.get(nullptr), "NONE");
  }
  rioFreeRCB(rcb);
}

TEST_F(RcbTest, CreatorKeepsAtMostFourCharacters) {
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  // A short creator is stored as it is, without being padded to four characters.
  rioSetRasterCreator(rcb, "AB");
  EXPECT_STREQ(rioGetRasterCreator(rcb), "AB");
  rioSetRasterCreator(rcb, "ABCDEFG");
  EXPECT_STREQ(rioGetRasterCreator(rcb), "ABCD");
  // Without a block the creator is four blanks, unlike the other text fields, which give "NONE".
  EXPECT_STREQ(rioGetRasterCreator(nullptr), "    ");
  EXPECT_EQ(rioSetRasterCreator(nullptr, "X"), RIO_BAD_RCB);
  rioFreeRCB(rcb);
}

TEST_F(RcbTest, NumericAccessorsAndNullBlock) {
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  rioSetRasterColumns(rcb, 12);
  rioSetRasterRows(rcb, 34);
  // 300.5 has an exact binary form, so comparing the doubles for equality below is sound. It also
  // shows that the fraction is kept in the block.
  rioSetRasterColumnDPI(rcb, 300.5);
  rioSetRasterRowDPI(rcb, 150);
  rioSetRasterHeaderByte(rcb, 7);
  rioSetRasterXe(rcb, 1);
  rioSetRasterYe(rcb, 2);
  rioSetRasterPelPath(rcb, 90);
  rioSetRasterLineProgression(rcb, 270);
  rioSetRasterUserDataSize(rcb, 9);
  EXPECT_EQ(rioGetRasterColumns(rcb), 12);
  EXPECT_EQ(rioGetRasterRows(rcb), 34);
  EXPECT_EQ(rioGetRasterColumnDPI(rcb), 300.5);
  EXPECT_EQ(rioGetRasterRowDPI(rcb), 150);
  EXPECT_EQ(rioGetRasterHeaderByte(rcb), 7);
  EXPECT_EQ(rioGetRasterXe(rcb), 1);
  EXPECT_EQ(rioGetRasterYe(rcb), 2);
  EXPECT_EQ(rioGetRasterPelPath(rcb), 90);
  EXPECT_EQ(rioGetRasterLineProgression(rcb), 270);
  EXPECT_EQ(rioGetRasterUserDataSize(rcb), 9u);
  EXPECT_EQ(rioSetRasterColumns(nullptr, 1), RIO_BAD_RCB);
  EXPECT_EQ(rioSetRasterRowDPI(nullptr, 1), RIO_BAD_RCB);
  // Getters on a null block give 0 or a null pointer, while setters answer RIO_BAD_RCB.
  EXPECT_EQ(rioGetRasterColumns(nullptr), 0);
  EXPECT_EQ(rioGetRasterRowDPI(nullptr), 0.0);
  EXPECT_EQ(rioGetRasterSline(nullptr), nullptr);
  EXPECT_EQ(rioGetRasterUserData(nullptr), nullptr);
  // This block was allocated directly and not opened for reading or writing, so the bit order
  // cannot be switched on it.
  EXPECT_EQ(rioSetRasterReverseBitOrder(rcb), RIO_WRONG_MODE);
  EXPECT_EQ(rioSetRasterReverseBitOrder(nullptr), RIO_BAD_RCB);
  rioFreeRCB(rcb);
}

TEST_F(RcbTest, UserDataCopyReplacesAndIsTheCallersOnAWriter) {
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  const char text[] = "hello";
  // Size 6 covers the five letters and the terminating zero, which lets the next check compare it
  // as a C string.
  ASSERT_EQ(rioSetRasterUserDataCopy(rcb, 6, text), RIO_OK);
  EXPECT_STREQ(static_cast<char*>(rioGetRasterUserData(rcb)), "hello");
  EXPECT_EQ(rioGetRasterUserDataSize(rcb), 6u);
  ASSERT_EQ(rioSetRasterUserDataCopy(rcb, 3, "abc"), RIO_OK);  // the old copy is released
  // The pointer is fetched before the block is freed, as it is the sole way left to reach the
  // data. Three bytes were copied without a terminator, hence memcmp below.
  void* data = rioGetRasterUserData(rcb);
  rioFreeRCB(rcb);  // not a copy RCB: the block stays
  EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
  // The test now owns the copy and releases it with free.
  std::free(data);
}

TEST_F(RcbTest, StatusTexts) {
  EXPECT_STREQ(rioStatusText(0), "successful operation");
  EXPECT_STREQ(rioStatusText(-1), "EOP in input data");
  EXPECT_STREQ(rioStatusText(-11), "bad header data");
  EXPECT_STREQ(rioStatusText(-16), "read or write function not implemented");
  EXPECT_STREQ(rioStatusText(-18), "internal or debugging error");
  // Codes -6 and -17 lie inside the range of known statuses but have no text of their own, so they
  // read like an out-of-range code.
  EXPECT_STREQ(rioStatusText(-6), "unknown error");
  EXPECT_STREQ(rioStatusText(-17), "unknown error");
  EXPECT_STREQ(rioStatusText(-99), "unknown error");
  // Positive statuses are system error numbers and take their text from strerror.
  EXPECT_STREQ(rioStatusText(2), strerror(2));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The label goes to stderr and the status text to stdout, so both streams are captured. A null
  // label prints no prefix at all.
  rioPrintStatus("load", -8);
  rioPrintStatus(nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "load: ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stream I/O error\nsuccessful operation\n");
}

TEST_F(RcbTest, NameTablesEndWithMinusOne) {
  size_t shortCount = 0, longCount = 0;
  // The entry with id -1 ends the table and is not counted. Adding or removing a format name
  // changes the counts expected below.
  for (const rioFormatName* n = rioFormatShortNames; n->id != -1; ++n) ++shortCount;
  for (const rioFormatName* n = rioFormatLongNames; n->id != -1; ++n) ++longCount;
  EXPECT_EQ(shortCount, 24u);
  EXPECT_EQ(longCount, 25u);
  EXPECT_STREQ(rioFormatLongNames[0].name, "VYR Runlength (RNL) L");
}
