// Invert, turn and mirror of the whole image from scripts, compared with
// netpbm doing the same to the scan; a cancelled question leaves the scan.
// The engine's undo gives the inverted scan back; turns and mirrors replace
// the engine's picture (it keeps no undo for them), and the inverse turn or
// the same mirror gives the scan back.
#include <string>

#include "plugin/commands/tests/edittest.h"

using namespace edittest;

TEST_F(EditTest, InvertTurnAndMirrorMatchNetpbm) {
  struct Case {
    const char *command;
    const char *answer;
    const char *filter;
    const char *back; // the command and answer that give the scan back; null: undo
  } cases[] = {
      {"GINVERT", "", "pnminvert", nullptr},
      {"GTURN", "\n", "pamflip -r90", "GTURN\n270\n"},
      {"GTURN", "180\n", "pamflip -r180", "GTURN\n180\n"},
      {"GTURN", "270\n", "pamflip -r270", "GTURN\n90\n"},
      // Mirrored about a horizontal line: top and bottom change places.
      {"GREFLCT", "\n", "pamflip -tb", "GREFLCT\n\n"},
      {"GREFLCT", "Vertical\n", "pamflip -lr", "GREFLCT\nVertical\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.answer);
    reset();
    const BitmapModel picture = scan(64, 64, 31);
    const BitmapModel model = netpbmRegion(picture, "turns", 0, 0, 64, 64, c.filter);
    {
      EditSession e(picture, "turns", std::string(c.command) + "\n" + c.answer);
      e.s.session.runScript();
      EXPECT_EQ(differences(e.engine(), model), "") << e.s.out;
      EXPECT_EQ(differences(e.definition(), model), "") << e.s.out;
      if (c.back == nullptr) {
        ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
        EXPECT_EQ(differences(e.engine(), picture), "");
      }
    }
    if (c.back == nullptr) continue;
    reset();
    EditSession twice(picture, "turns-back", std::string(c.command) + "\n" + c.answer + c.back);
    twice.s.session.runScript();
    EXPECT_EQ(differences(twice.engine(), picture), "") << twice.s.out;
    EXPECT_EQ(differences(twice.definition(), picture), "");
  }
}

TEST_F(EditTest, ATurnOrMirrorCancelledAtItsQuestionLeavesTheScan) {
  for (const char *command : {"GTURN", "GREFLCT"}) {
    SCOPED_TRACE(command);
    reset();
    const BitmapModel picture = scan(64, 48, 32);
    EditSession e(picture, "turn-cancel", std::string(command) + "\n^C\n");
    e.run();
    EXPECT_EQ(differences(e.engine(), picture), "");
    EXPECT_EQ(differences(e.definition(), picture), "");
  }
}
