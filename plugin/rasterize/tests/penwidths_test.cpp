// The pen width editor on the command line, and the small services of the
// writers: the distance measure of polyline joints (parallel lines
// included), the largest scale of a chain and the type tests.
#include <cmath>
#include <string>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/db/entity.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/walkservices.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/tests/shellsession.h"

namespace {

// Carries the editor's result out of the command function, which has no way to return it; -1 means
// the editor has not run.
int editResult = -1;
int runEditor() {
  editResult = EditPenWidths();
  return host::RTNORM;
}

struct EditorRun {
  int result;
  PenEntry pens[kPenCount];
  std::string out;
};

// Runs the editor once in a new session. The command must be registered and the pens reset before
// runScript, which plays the first script line as the command and the rest as its answers.
EditorRun edit(int units, const std::string &answers) {
  shelltest::PluginSession s("PENS\n" + answers);
  acedRegCmds()->addCommand("PENTEST", "PENS", "PENS", host::ACRX_CMD_MODAL, runEditor);
  // A reference to the current layer state, or to the global settings when there is none, so the
  // pens read back below are those reset here.
  RastLayerState &r = RastLayerTable.current ? *RastLayerTable.current : RasterSettings;
  SetDefaultPens(&r);
  r.units = units;
  editResult = -1;
  s.session.runScript();
  EditorRun run{editResult, {}, s.out};
  // The pens are copied so that the result outlasts the session.
  for (int i = 0; i < kPenCount; ++i) run.pens[i] = r.penTable[i];
  return run;
}

} // namespace

TEST(PenWidthEditor, AWidthTypedInMillimetresIsKeptInInchesAndShownAgain) {
  const EditorRun run = edit(2, "3\n0.5\n0\n");
  EXPECT_EQ(run.result, 1);
  // Pen 3 is at index 2. The stored value is about 0.0197 inches, yet the prompt must show 0.5000
  // again.
  EXPECT_DOUBLE_EQ(run.pens[2].width, 0.5 / 25.4);
  EXPECT_NE(run.out.find("Pen 3 width: 0.5000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(PromptText(320)), std::string::npos);
}

TEST(PenWidthEditor, OnlyTheFirstSevenPensChangeAndOnlyWhenConfirmed) {
  // Each script alternates pen numbers and widths; 0 or Enter at the pen number confirms. A script
  // that ends without either cancels, and pen 1 is back at 0.01. The blank line after a refusal
  // does not confirm: in the pen 8 case pen 1 still becomes 0.3 afterwards.
  struct Case {
    const char *label;
    std::string answers;
    int result;
    double pen1; // width of pen 1 afterwards (inches)
    bool refused; // texts 423 and 424 shown
  } cases[] = {
      {"confirmed by 0", "1\n0.2\n0\n", 1, 0.2, false},
      {"confirmed by Enter", "1\n0.2\n\n", 1, 0.2, false},
      {"cancelled after a change", "1\n0.2\n", 0, 0.01, false},
      {"pen 8 refused", "8\n\n1\n0.3\n0\n", 1, 0.3, true},
      {"pen -1 refused", "-1\n\n0\n", 1, 0.01, true},
      {"a width of 0 refused", "1\n0\n\n0\n", 1, 0.01, true},
      {"Enter at the width keeps it", "1\n\n0\n", 1, 0.01, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // With units 1 the widths are typed in inches, as they are stored.
    const EditorRun run = edit(1, c.answers);
    EXPECT_EQ(run.result, c.result) << run.out;
    EXPECT_DOUBLE_EQ(run.pens[0].width, c.pen1);
    EXPECT_EQ(run.out.find(PromptText(423)) != std::string::npos, c.refused) << run.out;
    // The other pens must keep their defaults, such as 0.03 for pen 3.
    for (int i = 1; i < kPenCount; ++i) {
      EXPECT_EQ(run.pens[i].pen, i + 1);
      EXPECT_DOUBLE_EQ(run.pens[i].width, 0.01 * (i + 1));
    }
  }
}

TEST(WalkServices, TwiceTheDistanceToTheLineAlongADirection) {
  struct Case {
    const char *label;
    double point[2], segment[4], direction[2];
    double expected;
  } cases[] = {
      {"perpendicular", {0, 0}, {-1, 3, 1, 3}, {0, 1}, 6},
      {"against the direction", {0, 0}, {-1, -3, 1, -3}, {0, 2}, 6},
      {"at 45 degrees", {0, 0}, {2, -5, 2, 5}, {1, 1}, 2 * std::sqrt(8.0)},
      {"parallel lines never meet", {0, 0}, {0, 1, 5, 1}, {1, 0}, 0},
      {"the same line", {0, 0}, {1, 0, 4, 0}, {-2, 0}, 0},
  };
  for (const Case &c : cases) EXPECT_NEAR(TwiceDistanceToLine(c.point, c.segment, c.direction), c.expected, 1e-12) << c.label;
}

TEST(WalkServices, TheLargestScaleOfAChain) {
  TransformLink inner{2, 3, 0, 0, 0, 0, 0, nullptr};
  // Scales multiply per axis along the chain: 0.5 * 2 = 1 and -4 * 3 = -12. The largest is taken
  // with its sign, so the mirrored axis loses.
  TransformLink outer{0.5, -4, 0, 0, 0, 0, 0, &inner};
  EXPECT_EQ(ChainMaxScale(nullptr), 1.0);
  EXPECT_EQ(ChainMaxScale(&inner), 3.0);
  EXPECT_EQ(ChainMaxScale(&outer), 1.0); // 1 against -12
}

TEST(WalkServices, TypeTestsAnswerTheRecordOfTheirKindOnly) {
  const host::Entity spline{host::EntityData(host::SplineData{})};
  const host::Entity hatch{host::EntityData(host::HatchData{})};
  const host::Entity light{host::EntityData(host::LwPolylineData{})};
  const host::Entity heavy{host::EntityData(host::Polyline2dData{})};
  EXPECT_NE(AsAcDbSpline(&spline), nullptr);
  EXPECT_EQ(AsAcDbSpline(&hatch), nullptr);
  EXPECT_NE(AsAcDbHatch(&hatch), nullptr);
  EXPECT_NE(AsAcDbPolyline(&light), nullptr);
  // The two polyline records are told apart: each test gives null for the other's kind.
  EXPECT_EQ(AsAcDbPolyline(&heavy), nullptr);
  EXPECT_NE(AsAcDb2dPolyline(&heavy), nullptr);
  EXPECT_EQ(AsAcDbText(&heavy), nullptr);
  EXPECT_EQ(AsAcDbSpline(nullptr), nullptr);
}
