// Handles back to names, and dimension style records read as lists: the
// calls a tolerance frame makes of the drawing for its style and the text
// style its extended data names.
#include <cstdio>
#include <memory>
#include <string>

#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/resbuf.h"
#include "host/db/symtab.h"

using apptest::ScriptedSession;

namespace {

// Takes ownership of the chain and frees it, so a call's result can be passed straight in. The
// chain must not be used afterwards.
host::GroupList listOf(resbuf *rb) {
  host::GroupList list;
  EXPECT_TRUE(host::resbufToGroups(rb, &list));
  acutRelRb(rb);
  return list;
}

} // namespace

TEST(FacadeHandles, AHandleFromAListNamesItsObjectAndNothingElseResolves) {
  ScriptedSession s("");
  host::LineData line;
  line.end = {1, 1, 0};
  // The second line is erased so that its handle is well formed and once named an object, yet must
  // not resolve.
  host::ObjectId id, gone;
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData(line)), s.db().modelSpaceId(), &id),
            host::Es::Ok);
  ASSERT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData(line)), s.db().modelSpaceId(), &gone),
            host::Es::Ok);
  ASSERT_EQ(s.db().erase(gone), host::Es::Ok);
  ads_name name{}, found{};
  ASSERT_EQ(acdbGetAdsName(name, id), host::Es::Ok);
  const host::GroupList list = listOf(acdbEntGet(name));
  const std::string handle = host::findGroup(list, 5)->asString();
  ASSERT_EQ(acdbHandEnt(handle.c_str(), found), host::RTNORM);
  EXPECT_EQ(found[0], name[0]);
  ads_name goneName{};
  ASSERT_EQ(acdbGetAdsName(goneName, gone), host::Es::Ok);
  char goneHandle[32];
  // A handle is the id in upper case hexadecimal, so the erased line's handle can be written from
  // its name without reading its list.
  std::snprintf(goneHandle, sizeof goneHandle, "%lX", goneName[0]);
  // In order: empty, zero, unused, a letter that isn't hexadecimal, a sign, a leading space, 18
  // digits where 64 bits hold 16, and the erased line. The cast gives the list a single element
  // type, since the array would otherwise be deduced as char * beside const char *.
  for (const char *bad : {"", "0", "FFFFFF", "12G", "-1", " 1", "FFFFFFFFFFFFFFFFFF", static_cast<const char *>(goneHandle)})
    EXPECT_EQ(acdbHandEnt(bad, found), host::RTERROR) << bad;
  EXPECT_EQ(acdbHandEnt(nullptr, found), host::RTERROR);
}

TEST(FacadeHandles, ADimensionStyleListsItsSizesAndItsTextStyle) {
  ScriptedSession s("");
  // The text style is added first because the dimension style stores its id, which exists only
  // once the record is in the database.
  host::ObjectId text;
  ASSERT_EQ(s.db().addRecord(host::TableKind::Style, std::make_unique<host::TextStyleRecord>("NOTES"), &text),
            host::Es::Ok);
  auto dim = std::make_unique<host::DimStyleRecord>("FRAMES");
  dim->textHeight = 0.25, dim->gap = 0.04, dim->textStyle = text;
  ASSERT_EQ(s.db().addRecord(host::TableKind::DimStyle, std::move(dim)), host::Es::Ok);
  const host::GroupList list = listOf(acdbTblSearch("DIMSTYLE", "frames", 0));
  EXPECT_EQ(host::findGroup(list, 0)->asString(), "DIMSTYLE");
  EXPECT_EQ(host::findGroup(list, 2)->asString(), "FRAMES");
  // Groups 140 and 147 return the text height and the gap set above.
  EXPECT_DOUBLE_EQ(host::findGroup(list, 140)->asReal(), 0.25);
  EXPECT_DOUBLE_EQ(host::findGroup(list, 147)->asReal(), 0.04);
  ASSERT_NE(host::findGroup(list, 340), nullptr);
  // Group 340 gives the text style as an object id, not as a name, so a module can go from it to
  // the style's record.
  EXPECT_EQ(host::findGroup(list, 340)->asId(), text);
  // The standard style names no text style.
  EXPECT_EQ(host::findGroup(listOf(acdbTblSearch("DIMSTYLE", "Standard", 0)), 340), nullptr);
}
