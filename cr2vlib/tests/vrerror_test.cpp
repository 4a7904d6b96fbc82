// The error log's entries byte for byte, the thresholds and the handlers.
#include "cr2vlib/vrerror.h"

#include <gtest/gtest.h>

#include <string>

#include "cr2vlib/tests/vrtest.h"

namespace {

using vrtest::InScratchFolder;
using vrtest::RecordReports;
using vrtest::reports;

class ErrorLog : public InScratchFolder {};

TEST_F(ErrorLog, BelowEveryThresholdNothingHappens) {
  RecordReports rec;
  vrLogError("cr2vlib/source/x", 1, 1, 7, "quiet", nullptr, 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "qel.err"));
  EXPECT_TRUE(reports().empty());
}

TEST_F(ErrorLog, WarningIsLoggedWithoutHandler) {
  RecordReports rec;
  // Any value but the 7 passed below would do: it shows that a level 3 entry leaves the last error
  // code alone.
  vrLastErrorCode = 5;
  vrLogError("cr2vlib/source/vrdbutil", 179, 3, 7, "vrVrObjectEmpty", nullptr, 0);
  EXPECT_EQ(log(),
            "Tue Dec 15 17:25:00 2026 in cr2vlib/source/vrdbutil, line 179 (warning level)\n"
            "     vrVrObjectEmpty\n");
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(vrLastErrorCode, 5);
}

TEST_F(ErrorLog, EntriesForEveryLevelName) {
  RecordReports rec;
  // Level 9 shares the name of level 6. Entries are appended in call order, and the expected text
  // grows the same way.
  const struct {
    int level;
    const char* name;
  } cases[] = {{2, "advisory"}, {4, "severe warning"}, {5, "error"}, {6, "fatal error"},
               {9, "fatal error"}};
  std::string expected;
  for (const auto& c : cases) {
    vrLogError("f", 7, c.level, 6, "m", nullptr, 0);
    expected += std::string("Tue Dec 15 17:25:00 2026 in f, line 7 (") + c.name +
                " level)\n     m\n";
  }
  EXPECT_EQ(log(), expected);
  // Levels 4, 5, 6 and 9 reach the handler and level 2 does not, which makes four reports from
  // five calls.
  EXPECT_EQ(reports().size(), 4u);
  EXPECT_EQ(vrLastErrorCode, 6);
}

TEST_F(ErrorLog, NullMessageAndSingleDigitDay) {
  RecordReports rec;
  vrSetLogClock([]() -> std::time_t { return 1772845200; });  // 2026-03-07 01:00:00
  vrLogError("g", 3, 6, 6, nullptr, nullptr, 0);
  EXPECT_EQ(log(), "Sat Mar  7 01:00:00 2026 in g, line 3 (fatal error level)\n"
                   "     Unspecified error\n");
  ASSERT_EQ(reports().size(), 1u);
  // The replacement text goes into the log only; the recorded report has an empty message.
  EXPECT_EQ(reports()[0].message, "");
}

TEST_F(ErrorLog, ShortDumpPaddedToWords) {
  RecordReports rec;
  // Bytes a0 to a9 fill two words and half of a third. Each word is printed with its
  // highest-addressed byte first, so a0 a1 a2 a3 reads a3a2a1a0, and the two absent bytes of the
  // last word read as zeros in 0000a9a8.
  unsigned char bytes[10];
  for (int i = 0; i < 10; ++i) bytes[i] = static_cast<unsigned char>(i + 0xA0);
  vrLogError("d", 1, 3, 7, "dump", bytes, 10);
  EXPECT_EQ(log(), "Tue Dec 15 17:25:00 2026 in d, line 1 (warning level)\n"
                   "     dump\n"
                   "     a3a2a1a0 a7a6a5a4 0000a9a8 \n");
}

TEST_F(ErrorLog, LongDumpStopsAt4096Bytes) {
  RecordReports rec;
  std::vector<unsigned char> bytes(5000, 0x11);
  vrLogError("d", 1, 3, 7, "dump", bytes.data(), 5000);
  std::string text = log();
  std::string line = "     ";
  // A dump line holds 8 words of 4 bytes, so 4096 bytes make the 128 lines below and the last 904
  // of the 5000 bytes are left out.
  for (int i = 0; i < 8; ++i) line += "11111111 ";
  line += "\n";
  std::string expected = "Tue Dec 15 17:25:00 2026 in d, line 1 (warning level)\n     dump\n";
  for (int i = 0; i < 128; ++i) expected += line;
  EXPECT_EQ(text, expected);
}

TEST_F(ErrorLog, DefaultHandlerThrowsWithTheCode) {
  // Without a RecordReports the default handler is in place: it throws vrError, and vrRunGuarded
  // turns the code into its status.
  int status = vrRunGuarded([] {
    vrLogError("cr2vlib/source/vrparam", 48, 6, 6, "vrCreateVrRecogParam() - out of memory",
               nullptr, 0);
    ADD_FAILURE() << "the default handler returned";
  });
  EXPECT_EQ(status, 6);
  EXPECT_EQ(vrLastErrorCode, 6);
  try {
    vrLogError("x", 1, 4, 7, "bad id", nullptr, 0);
    FAIL();
  } catch (const vrError& e) {
    EXPECT_EQ(e.level, 4);
    EXPECT_EQ(e.code, 7);
    EXPECT_STREQ(e.what(), "bad id");
  }
}

TEST_F(ErrorLog, HandlerInstallReturnsPrevious) {
  vrErrorHandler first = vrSetErrorHandler(vrtest::recordingHandler);
  // The setter returns the handler it replaces, so this call both checks the swap and puts the
  // first handler back.
  EXPECT_EQ(vrSetErrorHandler(first), vrtest::recordingHandler);
  vrSignalRoutine hook = vrSetSignalHook([](int) {});
  EXPECT_NE(vrSetSignalHook(hook), hook);
}

TEST_F(ErrorLog, InternalErrorCodeAsUnsigned16AndNeverReturns) {
  RecordReports rec;
  // The number is cut to 16 bits: 70000 - 65536 = 4464. The recording handler lets vrLogError
  // return in the tests above, yet this guarded call still ends with status 7.
  int status = vrRunGuarded([] { Err_Rtn("V_Add_topo_ref", 70000); });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(log(), "Tue Dec 15 17:25:00 2026 in cr2vlib/source/vrerrrtn, line 51 "
                   "(fatal error level)\n     V_Add_topo_ref : Internal Error 4464\n");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "V_Add_topo_ref : Internal Error 4464");
}

}  // namespace
