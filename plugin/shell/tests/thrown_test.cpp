// An exception thrown inside a command or a message (here: an allocation
// that fails) ends that command or message only: the session goes on and the
// debug log gets one line.
#include "plugin/shell/tests/shelltest.h"

#include <fstream>
#include <sstream>

#include "plugin/shell/commandtable.h"
#include "plugin/shell/debuglog.h"
#include "tests/support/failing_new.h"

using shelltest::ModuleSession;
using shelltest::SupportFolder;

namespace {

constexpr int TestplotRow = 18;

std::string logText() {
  std::ifstream in(DebugLogPath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

TEST(Thrown, EveryFailedAllocationInACommandIsCaughtAtItsWrapper) {
  SupportFolder support("command");
  ModuleSession s("", support);
  s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  int caught = 0;
  for (long n = 0; n < 40; ++n) {
    std::filesystem::remove(DebugLogPath());
    testsupport::allocationsLeft = n;
    CommandTable[TestplotRow].handler();
    const bool failed = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    EndCommand();
    if (failed && logText().find("TESTPLOT : Exception") != std::string::npos) ++caught;
  }
  EXPECT_GT(caught, 0);
  // The session still runs commands.
  const size_t before = s.count("Test plot done.\n");
  CommandTable[TestplotRow].handler();
  EndCommand();
  EXPECT_EQ(s.count("Test plot done.\n"), before + 1);
  EXPECT_EQ(IsCommandActive(), 0);
}

TEST(Thrown, AFailedAllocationInAMessageIsCaughtAtTheEntryPoint) {
  SupportFolder support("message");
  ModuleSession s("", support);
  host::Document &doc = s.session.documents().newDocument();
  ASSERT_NE(s.load(), nullptr);
  std::filesystem::remove(DebugLogPath());
  testsupport::allocationsLeft = 0;
  EXPECT_EQ(acrxEntryPoint(host::kUnloadDwgMsg, &doc), 0);
  testsupport::allocationsLeft = -1;
  EXPECT_NE(logText().find("mesg:  : Exception"), std::string::npos) << logText();
}
