// The DCL parser: good files, prototypes, errors with their lines, limits.
#include <gtest/gtest.h>

#include <string>

#include "host/ui/dcl.h"

using namespace host;

namespace {

// Feeds small DCL texts to parseDcl and checks the tree or the error that comes back. parse()
// gives every text the name t.dcl, which the error test expects to see again, and keys() reduces a
// tree to its keys so that a whole layout can be compared at once. Success is a filled optional;
// failure is an empty one, with the file, line and message in the DclError. The last test goes
// through readDclFile instead, for a file that is not there.
std::optional<DclFile> parse(const std::string& text, DclError& error) {
  return parseDcl(text, "t.dcl", error);
}

std::vector<std::string> keys(const DclTile& root) {
  std::vector<std::string> out;
  // Keys come out in document order, a cluster before the tiles inside it, as in "rc", "a", "b";
  // tiles without a key are left out.
  for (const DclTile* t : flattenTiles(root))
    if (!t->key().empty()) out.push_back(t->key());
  return out;
}

} // namespace

TEST(DclParser, ReadsDialogsTilesAttributesAndComments) {
  const char* text = R"(// a comment
/* a block
   comment */ box : dialog {
  label = "A \"quoted\" \\ title\n";
  initial_focus = "name";
  : boxed_row { label = "Row";
    : edit_box { key = "name"; edit_width = 12; edit_limit = 8; is_enabled = false; }
    : slider { key = "s"; min_value = -5; max_value = 2.5e1; }
  }
  : radio_column { key = "rc";
    : radio_button { key = "a"; value = "1"; }
    : radio_button { key = "b"; }
  }
  alignment = centered;
  ok_cancel;
}
)";
  DclError error;
  auto file = parse(text, error);
  ASSERT_TRUE(file) << error.text();
  ASSERT_EQ(file->dialogs.size(), 1u);
  const DclTile& d = file->dialogs[0].tile;
  EXPECT_EQ(file->dialogs[0].name, "box");
  EXPECT_EQ(d.type, "dialog");
  EXPECT_EQ(d.line, 3);
  EXPECT_EQ(d.text("label"), "A \"quoted\" \\ title\n");
  EXPECT_EQ(d.attribute("alignment")->kind, DclValue::Kind::Name);
  const DclTile& row = d.children[0];
  EXPECT_EQ(row.type, "boxed_row");
  EXPECT_TRUE(row.isCluster());
  const DclTile& edit = row.children[0];
  EXPECT_EQ(edit.attribute("edit_width")->number, 12);
  EXPECT_EQ(edit.attribute("is_enabled")->kind, DclValue::Kind::Boolean);
  EXPECT_FALSE(edit.attribute("is_enabled")->flag);
  EXPECT_EQ(row.children[1].attribute("min_value")->number, -5);
  EXPECT_EQ(row.children[1].attribute("max_value")->number, 25);
  EXPECT_EQ(keys(d), (std::vector<std::string>{"name", "s", "rc", "a", "b", "accept", "cancel"}));
}

TEST(DclParser, PrototypesAreReusedByNameAndOverridden) {
  const char* text = R"(
my_button : button { label = "Go"; width = 8; }
pair : row { : my_button { key = "one"; } : my_button { key = "two"; label = "Stop"; } }
later : dialog { pair; helper; ok_only; }
helper : my_button { key = "three"; }
)";
  DclError error;
  auto file = parse(text, error);
  ASSERT_TRUE(file) << error.text();
  ASSERT_EQ(file->dialogs.size(), 1u);
  EXPECT_EQ(file->prototypes.size(), 3u);
  const DclTile& d = file->dialog("later")->tile;
  // helper is defined after the dialog that uses it, so a prototype need not come before its use.
  EXPECT_EQ(keys(d), (std::vector<std::string>{"one", "two", "three", "accept"}));
  const DclTile& pair = d.children[0];
  EXPECT_EQ(pair.type, "row");
  EXPECT_EQ(pair.children[0].type, "button");
  EXPECT_EQ(pair.children[0].text("label"), "Go");
  EXPECT_EQ(pair.children[1].text("label"), "Stop");
  EXPECT_EQ(pair.children[1].attribute("width")->number, 8);
  // helper leads to my_button and that to button; the type is the built-in one at the end of the
  // chain.
  EXPECT_EQ(d.children[1].type, "button");
  EXPECT_EQ(d.children[1].line, 4); // where it is used
}

TEST(DclParser, PredefinedRowsHoldTheirButtons) {
  struct Case {
    const char* use;
    std::vector<std::string> keys;
  } cases[] = {
      {"ok_only", {"accept"}},
      {"ok_cancel", {"accept", "cancel"}},
      {"ok_cancel_help", {"accept", "cancel", "help"}},
      {"ok_cancel_help_info", {"accept", "cancel", "help", "info"}},
      {"ok_cancel_help_errtile", {"accept", "cancel", "help", "error"}},
      {"spacer_1", {}},
  };
  for (const Case& c : cases) {
    DclError error;
    auto file = parse(std::string("d : dialog { ") + c.use + "; }", error);
    ASSERT_TRUE(file) << c.use << ": " << error.text();
    EXPECT_EQ(keys(file->dialogs[0].tile), c.keys) << c.use;
  }
}

TEST(DclParser, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"d : dialog {\n  label = \"x\"\n}", 3, "';' was expected"},
      {"d : dialog {\n : button { key = \"k; }\n}", 2, "string is not closed"},
      {"d : dialog {\n\n : buton { key = \"k\"; }\n}", 3, "unknown tile type 'buton'"},
      {"d : dialog {\n label = ;\n}", 2, "a value was expected"},
      {"d : dialog {\n : button { key = \"k\"; }\n", 1, "file ends inside a tile"},
      {"/* open\n\n", 1, "comment is not closed"},
      {"d : dialog { }\nd : dialog { }\n", 2, "defined twice"},
      {"button : text { }\n", 1, "built-in tile type"},
      {"d : dialog {\n : text { label = \"a\\q\"; }\n}", 2, "unknown escape"},
      {"@include \"base.dcl\"\n", 1, "@include is not supported"},
      {"d : dialog {\n : button { : text { } }\n}", 2, "a button cannot hold other tiles"},
      {"d : dialog { # }", 1, "unexpected character '#'"},
      {"d : dialog {\n x = 1e999;\n}", 2, "out of range"},
      {"\n\nd dialog { }", 3, "':' was expected"},
      {"a : b { }\nb : a { }\nd : dialog { a; }", 1, "nested too deeply"},
  };
  // The last case is a cycle, a built on b and b on a; the depth limit is what stops it.
  for (const Case& c : cases) {
    DclError error;
    EXPECT_FALSE(parse(c.text, error)) << c.text;
    EXPECT_EQ(error.file, "t.dcl");
    EXPECT_EQ(error.line, c.line) << c.text << " -> " << error.text();
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.text();
  }
}

TEST(DclParser, BoundsDepthAndExpansion) {
  std::string deep = "d : dialog {";
  for (int i = 0; i < 100; ++i) deep += " : row {";
  // Closes the 100 rows and the dialog, so the text is balanced and only its depth can be refused.
  deep += std::string(100, '}') + "}";
  DclError error;
  EXPECT_FALSE(parse(deep, error));
  EXPECT_NE(error.message.find("nested too deeply"), std::string::npos);

  // Each prototype holds the previous one twice: 2^30 tiles if expanded.
  std::string doubling = "p0 : row { : text { key = \"t\"; } }\n";
  // p1 holds two text tiles, p2 four, p3 eight, while the source grows by one line a step. The
  // nesting stays shallow enough that the count limit is the one reported.
  for (int i = 1; i <= 30; ++i)
    doubling += "p" + std::to_string(i) + " : row { p" + std::to_string(i - 1) + "; p" +
                std::to_string(i - 1) + "; }\n";
  doubling += "d : dialog { p30; }\n";
  EXPECT_FALSE(parse(doubling, error));
  EXPECT_NE(error.message.find("too many"), std::string::npos) << error.text();
}

TEST(DclParser, ReadsFilesAndReportsUnreadableOnes) {
  DclError error;
  EXPECT_FALSE(readDclFile(std::string(KORVANE_TEST_TMP) + "/no-such.dcl", error));
  EXPECT_EQ(error.line, 0);
  EXPECT_NE(error.text().find("no-such.dcl:0: cannot be read"), std::string::npos);
}
