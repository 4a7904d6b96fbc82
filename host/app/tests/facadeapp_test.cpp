// The single-document registration a module falls back to, and failure
// reports.
#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/modules.h"

namespace {

// The entry point is a plain function with no access to the test's locals, so it leaves what it
// saw in these variables.
host::Module *mdiModule = nullptr;
int mdiAnswer = 0, sdiAnswer = 0;

int entry(int message, void *packet) {
  if (message == host::kInitAppMsg) {
    mdiModule = static_cast<host::Module *>(packet);
    // The order matters: the second call has to undo the mark of the first, which is what the test
    // reads from the module afterwards.
    mdiAnswer = acrxRegisterAppMDIAware(packet);
    sdiAnswer = acrxRegisterAppNotMDIAware(packet);
  }
  return 0;
}

} // namespace

TEST(FacadeApp, SingleDocumentRegistrationClearsTheMdiMark) {
  apptest::ScriptedSession s("");
  std::string error;
  host::Module *m = s.session.modules().loadLinked("sdi", entry, &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(mdiModule, m);
  EXPECT_EQ(mdiAnswer, host::RTNORM);
  EXPECT_EQ(sdiAnswer, host::RTNORM);
  EXPECT_FALSE(m->mdiAware);
  // Without a packet there is no module to mark, so the call is refused.
  EXPECT_EQ(acrxRegisterAppNotMDIAware(nullptr), host::RTERROR);
}

TEST(FacadeApp, FailureReportsGoToTheCommandLine) {
  apptest::ScriptedSession s("");
  EXPECT_EQ(acdbFail("no dialog file brel.dcl\n"), host::RTNORM);
  EXPECT_NE(s.out.find("no dialog file brel.dcl\n"), std::string::npos) << s.out;
  EXPECT_EQ(acdbFail(nullptr), host::RTERROR);
}
