// The training dialogs in scripted sessions: the filters handed back, the
// list editors' rules (cut to eight characters, duplicates and full lists
// refused, deletes, orientations folded into 0-359), edits kept when the main
// dialog is cancelled, and a delete naming a row the list no longer has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "plugin/commands/texttraindialog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/tests/shellsession.h"

namespace {

struct Result {
  int status = -1, ok = -1;
  std::vector<std::string> chars;
  std::vector<int> orientations;
};
Result result;

int runTrainDialog() {
  int ok = -1, orientCount = -1, charCount = -1;
  std::int16_t *orientations = nullptr;
  char **chars = nullptr;
  result = {};
  result.status = TextTrainDialog(&ok, &orientCount, &orientations, &charCount, &chars);
  result.ok = ok;
  for (int i = 0; i < charCount; ++i) result.chars.emplace_back(chars[i]);
  for (int i = 0; i < orientCount; ++i) result.orientations.push_back(orientations[i]);
  return host::RTNORM;
}

std::vector<std::string> listed(const TextTrainList<kTrainCharSlots> &l) {
  return {l.entries, l.entries + l.count};
}
std::vector<std::string> listed(const TextTrainList<kTrainOrientSlots> &l) {
  return {l.entries, l.entries + l.count};
}

// A session that runs the dialog once per TTRAIN in the script, the module
// state fresh.
struct TrainSession {
  explicit TrainSession(const std::string &script) : s(script) {
    textTrainState = {{{}, 0}, {{}, 0}, 0, 0, {}, {}, {-1, -1, -1}, {-1, -1, -1}};
    EXPECT_EQ(LoadDclFile(), 1);
    acedRegCmds()->addCommand("TEXTTEST", "TTRAIN", "TTRAIN", host::ACRX_CMD_MODAL, runTrainDialog);
    s.session.runScript();
  }
  shelltest::PluginSession s;
};

const std::string kEditChars = "!tile toggleCharacters 1\n!tile buttonEditCharList\n";
const std::string kEditOrients = "!tile toggleOrient 1\n!tile buttonEditOrientList\n";
std::string addChar(const std::string &c) { return "!tile editSearchChar \"" + c + "\"\n"; }
std::string addOrient(const std::string &o) { return "!tile editSearchOrient " + o + "\n!tile buttonAddOrient\n"; }

} // namespace

TEST(TextTrainDialog, CharacterListRules) {
  const struct {
    const char *name;
    std::string edits;
    std::vector<std::string> list;
  } cases[] = {
      {"cut to eight letters, the same eight refused",
       addChar("ABCDEFGHIJ") + addChar("ABCDEFGHXY") + addChar("ABCDEFG"),
       {"ABCDEFGH", "ABCDEFG"}},
      {"an empty entry adds nothing", addChar("A") + addChar("") + "!tile buttonAddChar\n", {"A"}},
      {"after deleting the first of A, B, C: C refused, A accepted",
       addChar("A") + addChar("B") + addChar("C") + "!tile listChars 0\n!tile buttonDeleteChar\n" + addChar("C") +
           addChar("A"),
       {"B", "C", "A"}},
      {"delete all empties the list", addChar("A") + addChar("B") + "!tile buttonDeleteAllChar\n" + addChar("C"),
       {"C"}},
      {"a full list refuses", [] {
         std::string e;
         for (char c = 'a'; c < 'a' + 17; ++c) e += addChar(std::string(1, c));
         return e;
       }(),
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TrainSession t("TTRAIN\n" + kEditChars + c.edits + "!accept\n!accept\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.ok, 1);
    EXPECT_EQ(listed(textTrainState.chars), c.list);
    EXPECT_EQ(result.chars, c.list);
    EXPECT_TRUE(result.orientations.empty());
  }
}

TEST(TextTrainDialog, ADeleteOfARowTheListNoLongerHasDeletesNothing) {
  // The last row is deleted; the list's value still names it when Delete is
  // pressed again.
  TrainSession t("TTRAIN\n" + kEditChars + addChar("A") + addChar("B") + addChar("C") +
                 "!tile listChars 2\n!tile buttonDeleteChar\n!tile buttonDeleteChar\n!accept\n!accept\n");
  EXPECT_EQ(listed(textTrainState.chars), (std::vector<std::string>{"A", "B"}));
}

TEST(TextTrainDialog, FiltersSwitchedOffOrCancelledGiveNothingButTheEditsStay) {
  // The toggle switched off again after editing: no filter, the list kept.
  TrainSession off("TTRAIN\n" + kEditChars + addChar("A") + "!accept\n!tile toggleCharacters 0\n!accept\n");
  EXPECT_EQ(off.s.session.transcript().find("Cannot"), std::string::npos);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.chars.empty());
  EXPECT_EQ(listed(textTrainState.chars), std::vector<std::string>{"A"});
  EXPECT_EQ(textTrainState.useChars, 0);

  // Cancelled: 0 with nothing handed back; the edits are there the next time.
  result = {};
  TrainSession cancelled("TTRAIN\n" + kEditChars + addChar("K") + "!accept\n!cancel\nTTRAIN\n!accept\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.chars, std::vector<std::string>{"K"});
}

TEST(TextTrainDialog, OrientationsAreFoldedIntoWholeDegrees) {
  TrainSession t("TTRAIN\n" + kEditOrients + addOrient("-90") + addOrient("450") + addOrient("360") +
                 addOrient("12.345") + addOrient("-90.001") + "!accept\n!accept\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(listed(textTrainState.orients), (std::vector<std::string>{"-90.00", "450.00", "360.00", "12.35"}));
  EXPECT_EQ(result.orientations, (std::vector<int>{270, 90, 0, 12}));
  EXPECT_TRUE(result.chars.empty());
}
