// The verification bridge in scripted sessions with the module loaded: the
// dialog texts by id, and the character and word questions answered in the
// word-verification dialog (accepted, corrected, ignored, cancelled), with
// what each writes back into the recogniser's buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/commands/textverify.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/tests/shellsession.h"
#include "textrec/textpanel.h"

namespace {

int painted = 0;
void paint(int, int, ocrSpanFunc) { ++painted; }

} // namespace

TEST(TextVerify, DialogTextsComeFromTheDialogCatalogueByTheirIds) {
  shelltest::PluginSession s("");
  EXPECT_STREQ(textIdToPrompt(102), DlgPromptText(37));
  EXPECT_STREQ(textIdToPrompt(3008), DlgPromptText(64));
  EXPECT_STREQ(textIdToPrompt(3007), DlgPromptText(65));
  // Two ids share a text; an id not in the table has none.
  EXPECT_STREQ(textIdToPrompt(3022), textIdToPrompt(3003));
  EXPECT_EQ(textIdToPrompt(4), nullptr);
  EXPECT_EQ(textIdToPrompt(0), nullptr);
}

TEST(TextVerify, TheCharacterQuestion) {
  const struct {
    const char *answers;
    int result;
    const char *label;
    double size, orientation;
    int train;
  } cases[] = {
      {"!wordcheck ok\n", 1, "B", 23, 90, 1},
      {"!wordcheck no\n!wordcheck ok\n", 1, "B", 23, 90, 0},
      {"!wordcheck text 8\n!wordcheck orientation 0\n!wordcheck ok\n", 1, "8", 23, 0, 1},
      {"!wordcheck text ABCDEFGHIJ\n!wordcheck size 30\n!wordcheck ok\n", 1, "ABCDEFGH", 30, 90, 1},
      {"!wordcheck text 8\n!wordcheck ignore\n", -1, "B", 23, 90, 0},
      {"!wordcheck text 8\n!wordcheck cancel\n", 0, "B", 23, 90, 0},
      {"", 0, "B", 23, 90, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answers);
    shelltest::PluginSession s(c.answers);
    char label[9] = "B";
    double size = 23, orientation = 90;
    int train = 0;
    painted = 0;
    EXPECT_EQ(verifyCharacterCallback(1, label, 8, &size, &orientation, 40, paint, paint, &train), c.result);
    EXPECT_STREQ(label, c.label);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(orientation, c.orientation);
    EXPECT_EQ(train, c.train);
    EXPECT_EQ(painted, 2);
  }
}

TEST(TextVerify, TheWordQuestion) {
  const struct {
    const char *answers;
    int trainIn;
    int result;
    const char *chosen;
    int train;
  } cases[] = {
      {"!wordcheck ok\n", 1, 1, "BEAR", 1},
      {"!wordcheck text BEAT\n!wordcheck ok\n", 1, 1, "BEAT", 1},
      {"!wordcheck text BEAT\n!wordcheck no\n!wordcheck ok\n", 1, 1, "BEAT", 0},
      // Without training the question is hidden: Yes is refused, nothing trains.
      {"!wordcheck yes\n!wordcheck text BEAT\n!wordcheck ok\n", 0, 1, "BEAT", 0},
      {"!wordcheck text BEAT\n!wordcheck ignore\n", 1, -1, "BEAR", 0},
      {"!wordcheck text BEAT\n!wordcheck cancel\n", 1, 0, "BEAR", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answers);
    shelltest::PluginSession s(c.answers);
    char chosen[81];
    std::memset(chosen, 'Z', sizeof chosen);
    double orientation = 0;
    int train = c.trainIn;
    EXPECT_EQ(verifyWordCallback("BFAR", "BEAR", "BEAR", chosen, 80, &orientation, 55, paint, paint, &train), c.result);
    EXPECT_STREQ(chosen, c.chosen);
    EXPECT_EQ(train, c.train);
  }
}
