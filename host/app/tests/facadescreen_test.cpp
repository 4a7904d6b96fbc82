// The text-screen switch: done with a drawing open, refused without one.
#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/facadescreen.h"

TEST(FacadeScreen, TextPageNeedsADrawing) {
  {
    apptest::ScriptedSession s("", false);
    EXPECT_EQ(acedTextPage(), host::RTERROR);
    s.session.documents().newDocument();
    EXPECT_EQ(acedTextPage(), host::RTNORM);
  }
  EXPECT_EQ(acedTextPage(), host::RTERROR); // no session
}
