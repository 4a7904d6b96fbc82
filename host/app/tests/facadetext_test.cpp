// The scripted multiline text editor and the display colours: an answer
// replaces the contents, an empty one keeps them, the end of the script
// cancels, other entities are refused; the background comes from the
// session's options.
#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/facadetext.h"
#include "host/db/entity.h"

namespace {

std::string contents(host::Database &db, host::ObjectId id) {
  auto e = db.open<host::Entity>(id, host::OpenMode::ForRead);
  return std::get<host::MTextData>(e->data()).contents;
}

} // namespace

TEST(FacadeText, TheEditorTakesTheNextAnswerAsTheContents) {
  apptest::ScriptedSession s("\"NEW TEXT\"\n\nA\\PB\n");
  host::MTextData m;
  m.contents = "OLD";
  host::ObjectId id, line;
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData(m)), {}, &id), host::Es::Ok);
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData(host::LineData{})), {}, &line),
            host::Es::Ok);
  EXPECT_EQ(acedEditMTextInteractive(line, true, false), 0);
  EXPECT_EQ(acedEditMTextInteractive(id, true, false), 1);
  EXPECT_EQ(contents(s.db(), id), "NEW TEXT");
  EXPECT_EQ(acedEditMTextInteractive(id, true, false), 1);
  EXPECT_EQ(contents(s.db(), id), "NEW TEXT");
  EXPECT_EQ(acedEditMTextInteractive(id, true, false), 1);
  EXPECT_EQ(contents(s.db(), id), "A\\PB");
  EXPECT_EQ(acedEditMTextInteractive(id, true, false), 0);
  EXPECT_EQ(contents(s.db(), id), "A\\PB");
  EXPECT_NE(s.out.find("Text editor [OLD]"), std::string::npos) << s.out;
}

TEST(FacadeText, TheBackgroundIsTheSessionsModelSpaceColour) {
  apptest::ScriptedSession s("");
  uint32_t colours[4] = {1, 1, 1, 1};
  EXPECT_EQ(acedGetCurrentColors(colours), 1);
  EXPECT_EQ(colours[0], 0u);
  s.session.options().modelBackground = 0x00FFFFFF;
  EXPECT_EQ(acedGetCurrentColors(colours), 1);
  EXPECT_EQ(colours[0], 0x00FFFFFFu);
}
