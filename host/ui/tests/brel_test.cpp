// The plug-in's dialog file: it loads, every dialog opens, holds the tiles
// the plug-in drives, and those tiles behave as the plug-in expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/result.h"
#include "host/ui/dialogs.h"
#include "listanswers.h"

using namespace host;

namespace {

// Runs DialogRuntime on data/brel.dcl, with answers scripted in memory in place of a person. A
// Session loads the file when it is built, open() creates a dialog by name, and startDialog, where
// a test calls it, plays the script until the dialog ends. The first test walks the table from
// dialogKeys(); the others open the dialogs they need and check one behaviour each. A tile renamed
// or dropped in the DCL file has to be followed in the keys here.
std::string brelPath() { return std::string(KORVANE_SOURCE_DIR) + "/data/brel.dcl"; }

struct Session {
  explicit Session(std::vector<std::string> script) : answers(std::move(script)), runtime(answers) {
    // EXPECT rather than ASSERT, because a constructor cannot hold the return that ASSERT makes;
    // after a failed load the test still goes on.
    EXPECT_EQ(runtime.loadDialog(brelPath(), dcl), RTNORM) << runtime.lastError();
  }
  DialogId open(const std::string& name) {
    DialogId d = 0;
    EXPECT_EQ(runtime.newDialog(name, dcl, nullptr, d), RTNORM) << runtime.lastError();
    return d;
  }
  // The runtime reads from answers, so answers has to stay declared before it: members are built
  // in order of declaration and destroyed in reverse.
  ListAnswers answers;
  DialogRuntime runtime;
  int dcl = 0;
};

// Keys that rasterconvert, rastersmooth and edgeconvert must all have; a key added here is
// demanded of all three.
const std::vector<std::string> kConvertCommon = {
    "accept", "cancel", "cad", "contour", "rectify_box", "advanced", "contour_settings",
    "polyline_spline_smooth", "smoothSettings", "ortho", "none", "ref", "reference",
    "polyline", "spline", "smooth_indx", "sliderNumElements", "elevation", "save_raster"};

std::vector<std::string> with(std::vector<std::string> keys, std::vector<std::string> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

struct DialogKeys {
  const char* name;
  std::vector<std::string> keys;
  // Matched to keys by position. The list may be empty, and then no type is checked. In rasterize
  // the sixth entry is "", so user_option may be of any type.
  std::vector<std::string> types; // the type of each key, "" when any will do
};

// One row for each dialog in the file; the first test compares the counts, so a dialog added to
// the file needs a row here too.
const std::vector<DialogKeys>& dialogKeys() {
  static const std::vector<DialogKeys> table = {
      {"cinfo", {"accept", "cancel", "b_elev", "c_int"}, {"button", "button", "edit_box", "edit_box"}},
      {"pensize_table",
       {"accept", "cancel", "default_width", "width_guide", "width_select", "p_width", "color_number",
        "show_image_color"},
       {"button", "button", "edit_box", "text", "list_box", "edit_box", "edit_box", "image"}},
      {"rasterconvert",
       with(kConvertCommon, {"by_width", "size_table", "line_widths", "arrowheads", "linestyle", "linear",
                             "gapjump", "gappick"}),
       {}},
      {"rastersmooth",
       with(kConvertCommon, {"size_table", "user_option", "line_widths", "table", "average", "fixed", "box",
                             "pick", "fwidth"}),
       {}},
      {"edgeconvert", kConvertCommon, {}},
      {"rasterize",
       {"accept", "cancel", "table", "fixed", "size_table", "user_option", "dtext_shx_checkbox", "save_vector",
        "box", "pick", "fwidth"},
       {"button", "button", "radio_button", "radio_button", "button", "", "toggle", "toggle", "button",
        "button", "edit_box"}},
      {"textTrain",
       {"accept", "cancel", "toggleCharacters", "toggleOrient", "listSearchChars", "listSearchOrient",
        "buttonEditCharList", "buttonEditOrientList"},
       {"button", "button", "toggle", "toggle", "list_box", "list_box", "button", "button"}},
      {"TextTrainChars",
       {"accept", "editSearchChar", "buttonAddChar", "listChars", "buttonDeleteChar", "buttonDeleteAllChar"},
       {"button", "edit_box", "button", "list_box", "button", "button"}},
      {"TextTrainOrient",
       {"accept", "editSearchOrient", "buttonAddOrient", "listOrient", "buttonDeleteOrient",
        "buttonDeleteAllOrient"},
       {"button", "edit_box", "button", "list_box", "button", "button"}},
      {"clrsep_layers",
       {"accept", "cancel", "help", "caption", "colors", "count", "range", "mode_current", "mode_name",
        "mode_existing", "format"},
       {"button", "button", "button", "text", "", "edit_box", "text", "radio_button", "radio_button",
        "radio_button", ""}},
      {"clrsep_colors",
       {"accept", "cancel", "help", "caption", "name", "images", "rename", "new", "layer", "layer_name", "slots",
        "all", "free", "none", "color_preview", "image_preview", "swatch", "assigned_count"},
       {"button", "button", "button", "text", "", "", "button", "button", "", "", "image_button", "button",
        "button", "button", "image", "image", "image", "text"}},
  };
  return table;
}

} // namespace

TEST(BrelDialogs, EveryDialogOpensWithTheTilesThePluginDrives) {
  Session s({});
  const DclFile* file = s.runtime.file(s.dcl);
  ASSERT_NE(file, nullptr);
  // Catches a dialog that the file has and the table lacks; the loop below catches the opposite
  // case.
  EXPECT_EQ(file->dialogs.size(), dialogKeys().size());
  for (const DialogKeys& d : dialogKeys()) {
    DialogId id = s.open(d.name);
    const DialogModel* model = s.runtime.dialog(id);
    ASSERT_NE(model, nullptr) << d.name;
    EXPECT_FALSE(model->title.empty()) << d.name;
    for (std::size_t i = 0; i < d.keys.size(); ++i) {
      const TileModel* tile = model->tile(d.keys[i]);
      ASSERT_NE(tile, nullptr) << d.name << " lacks " << d.keys[i];
      if (i < d.types.size() && !d.types[i].empty()) {
        EXPECT_EQ(tile->type, d.types[i]) << d.name << " " << d.keys[i];
      }
      EXPECT_EQ(s.runtime.modeTile(id, d.keys[i], MODE_ENABLE), RTNORM);
    }
    // Keys are unique within a dialog, so each names one tile.
    std::vector<std::string> seen;
    for (const TileModel& t : model->tiles) {
      // Tiles without a key all share the empty string and would count as repeats.
      if (t.key.empty()) continue;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), t.key), 0) << d.name << " repeats " << t.key;
      seen.push_back(t.key);
    }
    s.runtime.doneDialog(id, DLGCANCEL);
  }
}

TEST(BrelDialogs, RadioChoicesExcludeEachOther) {
  struct Case {
    const char* dialog;
    std::vector<std::string> group;
  } cases[] = {
      {"rasterconvert", {"cad", "contour"}},      {"rasterconvert", {"ortho", "none", "ref"}},
      {"rasterconvert", {"polyline", "spline"}},  {"rastersmooth", {"table", "average", "fixed"}},
      {"rasterize", {"table", "fixed"}},
  };
  for (const Case& c : cases) {
    // A new session for each case, so choices made in one group cannot leak into the next;
    // rasterconvert is opened three times.
    Session s({});
    DialogId id = s.open(c.dialog);
    // Chooses each button in turn: after ortho the group must read 1, 0, 0, and after none 0, 1,
    // 0, which shows that the earlier choice was dropped.
    for (const std::string& chosen : c.group) {
      ASSERT_EQ(s.runtime.setTile(id, chosen, "1"), RTNORM);
      for (const std::string& other : c.group) {
        std::string v;
        s.runtime.getTile(id, other, v);
        EXPECT_EQ(v, other == chosen ? "1" : "0") << c.dialog << " " << chosen << " " << other;
      }
    }
  }
}

TEST(BrelDialogs, TheSmoothingSliderStaysWithinOneToNine) {
  // An answer is a key, a value and an optional reason; without the third part the callback sees
  // reason 1.
  Session s({"!tile sliderNumElements 12 3", "!tile sliderNumElements 12", "!tile sliderNumElements -4",
             "!accept"});
  DialogId id = s.open("rastersmooth");
  std::vector<std::pair<std::string, int>> seen;
  s.runtime.actionTile(id, "sliderNumElements",
                       [&](const CallbackPacket& p) { seen.emplace_back(p.value, p.reason); });
  int status = 0;
  s.runtime.startDialog(id, status);
  EXPECT_EQ(status, DLGOK);
  // 12 is pulled down to 9 and -4 up to 1 before the callback sees them. The second 12 still calls
  // back although the slider already stands at 9.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"9", 3}, {"9", 1}, {"1", 1}}));
}

TEST(BrelDialogs, ThePenImageTileHasRoomToDraw) {
  Session s({});
  DialogId id = s.open("pensize_table");
  int w = 0, h = 0;
  ASSERT_EQ(s.runtime.dimxTile(id, "show_image_color", w), RTNORM);
  ASSERT_EQ(s.runtime.dimyTile(id, "show_image_color", h), RTNORM);
  EXPECT_GT(w, 8);
  EXPECT_GT(h, 8);
}

TEST(BrelDialogs, TrainingOpensItsCharacterListFromItsEditButton) {
  // The first two answers go to textTrain, the next two to the nested TextTrainChars, and the last
  // accept to textTrain again.
  Session s({"!tile toggleCharacters 1", "!tile buttonEditCharList", "!tile editSearchChar ABCDEFGHIJ 1",
             "!accept", "!accept"});
  DialogId id = s.open("textTrain");
  std::vector<std::string> chars;
  s.runtime.actionTile(id, "buttonEditCharList", [&](const CallbackPacket&) {
    DialogId sub = s.open("TextTrainChars");
    s.runtime.actionTile(sub, "editSearchChar", [&](const CallbackPacket& p) {
      chars.push_back(p.value);
      // addList takes no dialog or key and works on the list that startList opened, so each fill
      // is closed with endList before another begins.
      s.runtime.startList(sub, "listChars", LIST_NEW);
      s.runtime.addList(p.value.substr(0, 8));
      s.runtime.endList();
    });
    int status = 0;
    s.runtime.startDialog(sub, status);
    EXPECT_EQ(status, DLGOK);
    s.runtime.startList(id, "listSearchChars", LIST_NEW);
    for (const std::string& c : chars) s.runtime.addList(c.substr(0, 8));
    s.runtime.endList();
  });
  int status = 0;
  s.runtime.startDialog(id, status);
  EXPECT_EQ(status, DLGOK);
  // The callback gets all ten characters; only the list rows are cut to eight.
  EXPECT_EQ(chars, std::vector<std::string>{"ABCDEFGHIJ"});
  EXPECT_EQ(s.runtime.dialog(id)->tile("listSearchChars")->list, std::vector<std::string>{"ABCDEFGH"});
  EXPECT_EQ(s.runtime.dialog(id)->tile("toggleCharacters")->value, "1");
  EXPECT_EQ(s.answers.left(), 0u);
}
