// A log file that cannot be opened: one message per process, handlers still
// called. In a program of its own because the once-flag lives for the process.
#include <gtest/gtest.h>

#include <filesystem>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrerror.h"

namespace {

class UnopenableLog : public vrtest::InScratchFolder {};

TEST_F(UnopenableLog, OneMessageTwoHandlerCalls) {
  std::filesystem::create_directory(folder / "qel.err");
  vrtest::RecordReports rec;
  testing::internal::CaptureStderr();
  vrLogError("a", 1, 4, 7, "first", nullptr, 0);
  vrLogError("a", 2, 4, 7, "second", nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QELerror: Error log file qel.err cannot be opened.\n");
  EXPECT_EQ(vrtest::reports().size(), 2u);
  EXPECT_EQ(vrLastErrorCode, 7);
}

}  // namespace
