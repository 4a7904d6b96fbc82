// The progress meter's record and its terminal bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/core/result.h"
#include "host/ui/progress.h"

using namespace host;

// Checks the meter twice: without an output file, by its list of events, and writing to a
// temporary file, by the text of the bar. A move before start is refused and not recorded, and a
// position past the end, 80 of 50, gives 100 percent.
TEST(ProgressMeter, RecordsStartMovesAndRestore) {
  ProgressMeter meter;
  EXPECT_EQ(meter.pos(3), RTERROR);
  meter.start("Reducing", 0, 50);
  // Rows 0, 8 and 16 give positions 0, 20 and 40, which are 0, 40 and 80 percent of 50.
  for (int row = 0; row < 20; row += 8) meter.pos(row * 50 / 20);
  meter.pos(80);
  EXPECT_EQ(meter.percent(), 100);
  meter.restore();
  EXPECT_FALSE(meter.active());
  const auto& e = meter.events();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].kind, ProgressEvent::Kind::Start);
  EXPECT_EQ(e[0].value, 50);
  EXPECT_EQ(e[2].value, 20);
  EXPECT_EQ(e[2].percent, 40);
  EXPECT_EQ(e[3].percent, 80);
  EXPECT_EQ(e[5].kind, ProgressEvent::Kind::Restore);
}

TEST(ProgressMeter, TheBarIsRedrawnOnlyWhenThePercentageChanges) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ProgressMeter meter(f);
  meter.start("Work", 0, 1000);
  for (int i = 0; i <= 1000; ++i) meter.pos(i);
  EXPECT_EQ(meter.redraws(), 101); // 0 % at the start, then 1 % to 100 %
  meter.restore();
  std::rewind(f);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
  std::fclose(f);
  EXPECT_NE(text.find("\rWork [" + std::string(40, '#') + "] 100%"), std::string::npos);
  // The percentage is padded to three places, hence two spaces.
  EXPECT_NE(text.find("]  50%"), std::string::npos);
  EXPECT_EQ(text.back(), '\r');
}
