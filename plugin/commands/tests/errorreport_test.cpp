// System error texts on the command line: the text of a code on its own
// line, nothing for 0, and the pending error taken (and cleared) once.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plugin/commands/errorreport.h"
#include "plugin/shell/tests/shellsession.h"

TEST(ErrorReport, SystemErrorTexts) {
  shelltest::PluginSession s("");
  ReportOsError(0);
  EXPECT_EQ(s.take(), "");
  ReportOsError(ENOENT);
  EXPECT_EQ(s.take(), std::string(std::strerror(ENOENT)) + "\n");
  errno = EACCES;
  ReportLastOsError();
  EXPECT_EQ(s.take(), std::string(std::strerror(EACCES)) + "\n");
  EXPECT_EQ(errno, 0);
  ReportLastOsError();
  EXPECT_EQ(s.take(), "");
}
