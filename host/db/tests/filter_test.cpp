// Wildcards, the selection filter language and selection sets.
#include "host/db/filter.h"
#include "host/db/selection.h"
#include "host/db/wildcard.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

TEST(Wildcards, Table) {
  struct Case {
    const char *text, *pattern;
    bool match;
  };
  // A leading ~ negates the whole comma list, not just its first entry: ARC matches "LINE,ARC", so
  // "~LINE,ARC" is false for it. A comma inside brackets is a plain character, as is one after a
  // backquote. "a*b*c" against "aXbXc" needs each star to take a run of text, and a star may also
  // take nothing, as the empty text shows. The unclosed "[ab" does not match "ab".
  const Case cases[] = {
      {"LINE", "LINE", true},         {"LINE", "LIN", false},       {"LINE", "L*", true},
      {"LINE", "*E", true},           {"LINE", "*", true},          {"", "*", true},
      {"", "?", false},               {"LINE", "L?NE", true},       {"LINE", "L??E", true},
      {"LAYER7", "LAYER#", true},     {"LAYERX", "LAYER#", false},  {"A1", "@#", true},
      {"11", "@#", false},            {"A-B", "A.B", true},         {"A1B", "A.B", false},
      {"CAT", "[BC]AT", true},        {"HAT", "[BC]AT", false},     {"HAT", "[~BC]AT", true},
      {"D5", "D[0-4]", false},        {"D3", "D[0-4]", true},       {"ARC", "LINE,ARC", true},
      {"CIRCLE", "LINE,ARC", false},  {"LINE", "~LINE", false},     {"ARC", "~LINE", true},
      {"ARC", "~LINE,ARC", false},    {"A*B", "A`*B", true},        {"AXB", "A`*B", false},
      {"A,B", "A`,B", true},          {"A", "A`,B", false},         {"X,", "X[,]", true},
      {"aXbXc", "a*b*c", true},       {"abc", "a*b*c*d", false},    {"ab", "[ab", false},
      {"~X", "`~X", true},            {"#", "`#", true},            {"1", "`#", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match) << c.text << " vs " << c.pattern;
  // Matching minds case unless the third argument is true, and then ranges ignore it too: the i of
  // "line" falls within H-J.
  EXPECT_FALSE(wildcardMatch("line", "LINE"));
  EXPECT_TRUE(wildcardMatch("line", "L[H-J]NE", true));
  EXPECT_TRUE(hasWildcards("A*"));
  // A hyphen means a range only within brackets, so here it is ordinary text.
  EXPECT_FALSE(hasWildcards("PLAIN_NAME-1"));
}

// A negative colour leaves group 62 out altogether, which is how the table tests an entity that
// does not state its colour.
GroupList line(const char *layer, int colour = -1) {
  // The id 1 and the two points are fixed because the id and point rows of the table test against
  // exactly these values.
  GroupList g{{-1, ObjectId{1}}, {0, "LINE"}, {8, layer}, {10, Point3d{1, 2, 0}},
              {11, Point3d{5, 2, 0}}};
  if (colour >= 0) g.emplace_back(62, colour);
  return g;
}

GroupList circle(const char *layer, double radius) {
  // The groups after -3 are extended data. They let the table check that a plain filter on group
  // 1000 does not reach into them.
  return {{-1, ObjectId{2}}, {0, "CIRCLE"}, {8, layer}, {10, Point3d{3, 3, 0}}, {40, radius},
          {-3}, {1001, "BREL"}, {1000, "x"}};
}

GroupList text(const char *s, int flags) {
  // The flags go into group 71, the integer that the "&" and "&=" rows test.
  return {{0, "TEXT"}, {8, "NOTES"}, {1, s}, {10, Point3d{0, 0, 0}}, {71, flags}, {62, 3}};
}

TEST(SelectionFilters, Table) {
  struct Case {
    const char *name;
    GroupList filter;
    GroupList entity;
    bool match;
  };
  // The entity's value stands left of the operator: "<" with 3.0 passes a radius of 2.5. With
  // ">,<,*" and (0, 5, 99), the line's point (1, 2, 0) passes since 1 > 0, 2 < 5 and z is not
  // looked at. For mask 6, "&" wants a shared bit, so 4 passes and 1 fails, while "&=" wants both
  // bits, so 7 passes and 4 fails. A missing group fails its test, except that an absent 62 counts
  // as 256.
  const std::vector<Case> cases = {
      {"empty passes", {}, line("0"), true},
      {"type", {{0, "LINE"}}, line("0"), true},
      {"type other", {{0, "ARC"}}, line("0"), false},
      {"type wildcard, any case", {{0, "line,arc"}}, line("0"), true},
      {"layer and type", {{0, "LINE"}, {8, "WALL*"}}, line("WALLS"), true},
      {"layer fails", {{0, "LINE"}, {8, "WALL*"}}, line("DOORS"), false},
      {"colour given", {{62, 1}}, line("0", 1), true},
      {"bylayer default", {{62, 256}}, line("0"), true},
      {"missing group", {{40, 1.0}}, line("0"), false},
      {"real equal", {{40, 2.5}}, circle("0", 2.5), true},
      {"int against real", {{40, 2}}, circle("0", 2.0), true},
      {"less than", {{-4, "<"}, {40, 3.0}}, circle("0", 2.5), true},
      {"greater or equal", {{-4, ">="}, {40, 3.0}}, circle("0", 2.5), false},
      {"not equal", {{-4, "!="}, {40, 3.0}}, circle("0", 2.5), true},
      {"not equal /=", {{-4, "/="}, {40, 2.5}}, circle("0", 2.5), false},
      {"not equal <>", {{-4, "<>"}, {40, 2.5}}, circle("0", 2.5), false},
      {"anything", {{-4, "*"}, {40, 0.0}}, circle("0", 2.5), true},
      {"string not equal", {{-4, "!="}, {8, "W*"}}, line("WALLS"), false},
      {"bits any", {{-4, "&"}, {71, 6}}, text("a", 4), true},
      {"bits any none", {{-4, "&"}, {71, 6}}, text("a", 1), false},
      {"bits all", {{-4, "&="}, {71, 6}}, text("a", 7), true},
      {"bits all missing one", {{-4, "&="}, {71, 6}}, text("a", 4), false},
      {"point per coordinate", {{-4, ">,<,*"}, {10, Point3d{0, 5, 99}}}, line("0"), true},
      {"point per coordinate fails", {{-4, ">,>,*"}, {10, Point3d{0, 5, 0}}}, line("0"), false},
      {"point one operator", {{-4, ">="}, {10, Point3d{1, 2, 0}}}, line("0"), true},
      {"point equal", {{10, Point3d{1, 2, 0}}}, line("0"), true},
      {"second point", {{11, Point3d{5, 2, 0}}}, line("0"), true},
      {"id", {{-1, ObjectId{1}}}, line("0"), true},
      {"or", {{-4, "<OR"}, {0, "ARC"}, {0, "LINE"}, {-4, "OR>"}}, line("0"), true},
      {"or none", {{-4, "<or"}, {0, "ARC"}, {0, "TEXT"}, {-4, "or>"}}, line("0"), false},
      {"and inside or",
       {{-4, "<OR"}, {-4, "<AND"}, {0, "LINE"}, {8, "A"}, {-4, "AND>"}, {-4, "<AND"}, {0, "CIRCLE"},
        {-4, ">"}, {40, 2.0}, {-4, "AND>"}, {-4, "OR>"}},
       circle("Z", 2.5), true},
      {"and inside or, neither",
       {{-4, "<OR"}, {-4, "<AND"}, {0, "LINE"}, {8, "A"}, {-4, "AND>"}, {-4, "<AND"}, {0, "CIRCLE"},
        {-4, ">"}, {40, 3.0}, {-4, "AND>"}, {-4, "OR>"}},
       circle("Z", 2.5), false},
      {"not", {{-4, "<NOT"}, {8, "0"}, {-4, "NOT>"}}, line("1"), true},
      {"not not", {{-4, "<NOT"}, {-4, "<NOT"}, {8, "0"}, {-4, "NOT>"}, {-4, "NOT>"}}, line("0"), true},
      {"xor one", {{-4, "<XOR"}, {0, "LINE"}, {8, "X"}, {-4, "XOR>"}}, line("0"), true},
      {"xor both", {{-4, "<XOR"}, {0, "LINE"}, {8, "0"}, {-4, "XOR>"}}, line("0"), false},
      {"xdata app", {{-3}, {1001, "BR*"}}, circle("0", 1), true},
      {"xdata app absent", {{-3}, {1001, "OTHER"}}, circle("0", 1), false},
      {"xdata groups are not entity groups", {{1000, "x"}}, circle("0", 1), false},
      {"text contents", {{0, "TEXT"}, {1, "*[0-9]*"}}, text("room 12", 0), true},
  };
  for (const Case &c : cases) {
    SelectionFilter f;
    std::string why;
    // Compiling must succeed before matches is called, so a refused filter ends the test here and
    // prints its reason.
    ASSERT_TRUE(SelectionFilter::compile(c.filter, &f, &why)) << c.name << ": " << why;
    EXPECT_EQ(f.matches(c.entity), c.match) << c.name;
  }
}

TEST(SelectionFilters, RefusedFilters) {
  struct Case {
    GroupList filter;
    const char *reason;
  };
  // A closing operator must fit the group opened last, and each kind checks its operand count when
  // closed. A relational operator takes the very next group, so neither the end of the list nor
  // another -4 may follow it. Whether it applies depends on the value: "<" is refused for a
  // string, although "!=" works on one in the table above, and "&" is refused for a real.
  const std::vector<Case> cases = {
      {{{-4, "<OR"}, {0, "LINE"}}, "\"OR>\" is missing"},
      {{{0, "LINE"}, {-4, "AND>"}}, "\"AND>\" closes nothing"},
      {{{-4, "<AND"}, {0, "LINE"}, {-4, "OR>"}}, "\"OR>\" closes the wrong group; \"AND>\" expected"},
      {{{-4, "<AND"}, {-4, "AND>"}}, "\"<AND\" has no operands"},
      {{{-4, "<XOR"}, {0, "LINE"}, {-4, "XOR>"}}, "\"<XOR\" takes exactly two operands"},
      {{{-4, "<NOT"}, {0, "LINE"}, {8, "0"}, {-4, "NOT>"}}, "\"<NOT\" takes exactly one operand"},
      {{{-4, "<NAND"}, {0, "LINE"}, {-4, "NAND>"}}, "unknown grouping operator \"<NAND\""},
      {{{-4, "=="}, {40, 1.0}}, "unknown relational operator \"==\""},
      {{{-4, ">"}}, "operator \">\" is not followed by a group to test"},
      {{{-4, ">"}, {-4, "<OR"}, {0, "LINE"}, {-4, "OR>"}},
       "operator \">\" is not followed by a group to test"},
      {{{-4, "<"}, {8, "A"}}, "operator \"<\" does not apply to the value of group 8"},
      {{{-4, "&"}, {40, 1.0}}, "operator \"&\" does not apply to the value of group 40"},
      {{{-4, ">,>,>,>"}, {10, Point3d{}}}, "a point takes at most three operators"},
      {{{-4, 5}, {0, "LINE"}}, "group -4 must hold an operator string"},
      {{{-3}}, "group -3 must be followed by 1001 application names"},
  };
  for (const Case &c : cases) {
    SelectionFilter f;
    std::string why;
    EXPECT_FALSE(SelectionFilter::compile(c.filter, &f, &why)) << c.reason;
    // The reason is compared word for word, so rewording a message in the compiler means changing
    // this table as well.
    EXPECT_EQ(why, c.reason);
  }
  GroupList deep;
  // The list is balanced and each NOT has one operand, so depth is the one thing left to refuse.
  // Two levels compile in the table above and a hundred do not; the exact limit is not fixed here.
  for (int i = 0; i < 100; ++i) deep.emplace_back(-4, "<NOT");
  deep.emplace_back(0, "LINE");
  for (int i = 0; i < 100; ++i) deep.emplace_back(-4, "NOT>");
  SelectionFilter f;
  std::string why;
  EXPECT_FALSE(SelectionFilter::compile(deep, &f, &why));
  EXPECT_EQ(why, "grouping operators nest too deeply");
}

TEST(SelectionSets, AddRemoveAndNames) {
  SelectionSet s;
  EXPECT_TRUE(s.add(ObjectId{5}));
  EXPECT_TRUE(s.add(ObjectId{3}));
  // A duplicate and a null id are both turned away with false, and the length stays at 2.
  EXPECT_FALSE(s.add(ObjectId{5}));
  EXPECT_FALSE(s.add(ObjectId{}));
  EXPECT_EQ(s.length(), 2u);
  // Ids are kept in the order they were added, not sorted: 5 comes before 3. An index past the end
  // gives a null id instead of failing.
  EXPECT_EQ(s.name(0), ObjectId{5});
  EXPECT_EQ(s.name(1), ObjectId{3});
  EXPECT_EQ(s.name(2), ObjectId{});
  EXPECT_TRUE(s.remove(ObjectId{5}));
  EXPECT_FALSE(s.remove(ObjectId{5}));
  // Removal closes the gap, so 3 moves from index 1 to 0. Code that removes while walking by index
  // has to allow for that.
  EXPECT_EQ(s.name(0), ObjectId{3});
  // An id added again goes to the end and does not get its earlier place back.
  EXPECT_TRUE(s.add(ObjectId{5}));
  EXPECT_EQ(s.name(1), ObjectId{5});
}

TEST(SelectionSets, AllWithAFilter) {
  std::vector<SelectionCandidate> all = {
      {ObjectId{1}, line("WALLS")}, {ObjectId{2}, circle("WALLS", 1)}, {ObjectId{3}, line("DOORS")}};
  SelectionFilter f;
  std::string why;
  ASSERT_TRUE(SelectionFilter::compile({{8, "WALLS"}}, &f, &why));
  // The result follows the order of the candidates. Ids 1 and 2 are on WALLS whatever their type,
  // and 3 is on DOORS.
  SelectionSet walls = selectMatching(all, &f);
  ASSERT_EQ(walls.length(), 2u);
  EXPECT_EQ(walls.name(0), ObjectId{1});
  EXPECT_EQ(walls.name(1), ObjectId{2});
  // A null filter lets every candidate through.
  EXPECT_EQ(selectMatching(all, nullptr).length(), 3u);
}

TEST(SelectionSets, NamedPreviousAndImplied) {
  SelectionSets sets;
  SelectionSet s;
  s.add(ObjectId{7});
  s.add(ObjectId{8});
  std::int64_t a = sets.create(s);
  // Zero is the answer when no set could be made, so it is ruled out before the name is used.
  ASSERT_NE(a, 0);
  ASSERT_NE(sets.find(a), nullptr);
  EXPECT_EQ(sets.find(a)->length(), 2u);
  EXPECT_TRUE(sets.release(a));
  EXPECT_EQ(sets.find(a), nullptr);
  // Releasing the same name twice is harmless and reports false the second time.
  EXPECT_FALSE(sets.release(a));
  // This set stays open and takes up one of the places the loop below fills. The assertion inside
  // that loop also ends it if create fails before the limit; otherwise the count would never get
  // there.
  EXPECT_NE(sets.create(), a) << "names are not reused";

  while (sets.openCount() < SelectionSets::kMaxOpenSets) ASSERT_NE(sets.create(), 0);
  // At the limit create returns 0 and does not drop an older set to make room.
  EXPECT_EQ(sets.create(), 0);

  // Both are set while the open sets are at their limit, so neither needs a free place. They start
  // with the same ids, 7 and 8.
  sets.setPrevious(s);
  sets.setImplied(s);
  // One call takes the id out of both sets: previous shrinks to one id, and 8 moves up to index 0
  // in implied.
  sets.forget(ObjectId{7});
  EXPECT_EQ(sets.previous().length(), 1u);
  EXPECT_EQ(sets.implied().name(0), ObjectId{8});
  sets.clearImplied();
  EXPECT_EQ(sets.implied().length(), 0u);
}

} // namespace
