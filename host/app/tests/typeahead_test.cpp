// Text typed into the command line by a module is read by the next prompts
// before the script goes on; a word counts once its blank follows.
#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/typeahead.h"

TEST(TypeAhead, TypedWordsComeBeforeTheScript) {
  host::ScriptSource script("5,6\n8,9\n", "t.scr");
  std::string out;
  host::Session session(script, [&](std::string_view t) { out.append(t); });
  session.documents().newDocument();
  ads_point p{};
  ASSERT_EQ(acedTypeAhead("1.5,2.5"), host::RTNORM);
  // Without its blank the word is still being typed: the script answers.
  ASSERT_EQ(acedGetPoint(nullptr, "Point: ", p), host::RTNORM);
  EXPECT_EQ(p[0], 5);
  ASSERT_EQ(acedTypeAhead(" "), host::RTNORM);
  ASSERT_EQ(acedGetPoint(nullptr, "Point: ", p), host::RTNORM);
  EXPECT_EQ(p[0], 1.5);
  EXPECT_EQ(p[1], 2.5);
  // Two words, then the script again.
  ASSERT_EQ(acedTypeAhead("3,4 7,7 "), host::RTNORM);
  ASSERT_EQ(acedGetPoint(nullptr, "Point: ", p), host::RTNORM);
  EXPECT_EQ(p[0], 3);
  ASSERT_EQ(acedGetPoint(nullptr, "Point: ", p), host::RTNORM);
  EXPECT_EQ(p[0], 7);
  ASSERT_EQ(acedGetPoint(nullptr, "Point: ", p), host::RTNORM);
  EXPECT_EQ(p[0], 8);
  EXPECT_EQ(acedTypeAhead(nullptr), host::RTERROR);
}
