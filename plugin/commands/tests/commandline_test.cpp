// Text entered on the command line by the module answers the next prompt
// before the script does.
#include <gtest/gtest.h>

#include "plugin/commands/commandline.h"
#include "plugin/shell/input.h"
#include "plugin/shell/tests/shellsession.h"

TEST(CommandLine, SentTextAnswersTheNextPrompt) {
  shelltest::PluginSession s("9,9\n");
  SendCommandLine("1.500000,2.250000");
  double p[2] = {0, 0};
  ASSERT_EQ(AskPoint(nullptr, nullptr, "Point: ", p), 1);
  EXPECT_EQ(p[0], 1.5);
  EXPECT_EQ(p[1], 2.25);
  ASSERT_EQ(AskPoint(nullptr, nullptr, "Point: ", p), 1);
  EXPECT_EQ(p[0], 9);
}
