// The colour image commands from scripts with the module loaded: GREDUCE on
// the command line (too few colours, answers out of range, the yes/no to try
// again) and through the reduction dialog (its proposals, its two-colour
// choice), GBITONAL converting and saving (and a declined save leaving the
// image), the conversion offered at attach, and GFILTER.
#include "plugin/images/tests/colortest.h"

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/ui/dialogs.h"
#include "plugin/images/colorcommands.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/entry.h"

namespace fs = std::filesystem;

namespace {

// Takes ints so that sums can be passed straight in; each is cut to its low eight bits, and alpha
// is fixed at 255.
host::Rgba rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

// colours bands of red levels with blue 200 (first one black).
host::PixelBuffer bands(int colours) {
  // Bands are ten pixels wide, so the width sets the number of colours: bands(5) is 50 by 12.
  return colortest::picture(host::PixelModel::Rgb24, 10 * colours, 12, [&](int x, int) {
    const int band = x / 10;
    // Integer division gives each band its own red: for five bands, bands 1 to 4 get 51, 102, 153
    // and 204. Black band 0 is the darkest, which the bit checks at (0, 0) rely on.
    return band == 0 ? rgb(0, 0, 0) : rgb(255 * band / colours, 90, 200);
  });
}

// A command that offers the conversion for the image attached.
host::ObjectId offered;
// -1 stands for "the command has not run", as the tests expect 1 for a conversion and 0 for a
// refusal.
int offerResult = -1;
// The command takes no arguments and reports RTNORM whatever the outcome, so the image comes in
// through offered and the result goes out through offerResult.
int offer() {
  offerResult = OfferColorConversion(offered);
  return host::RTNORM;
}

// ASSERT_EQ needs a void function and, when it fails, leaves only this helper: the failure is
// recorded and the caller runs on.
void setVariable(const char *name, int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = value;
  ASSERT_EQ(acedSetVar(name, &v), host::RTNORM);
}

// The module loaded in a new drawing, dialogs on or off, the picture
// attached; then the script runs.
struct ColourRun : imagetest::ModuleSession {
  // The script text is only handed over here. A test calls runScript() itself, which leaves room
  // to register a command or set offered first.
  ColourRun(const std::string &text, const host::PixelBuffer &picture, bool dialogs, const fs::path &dir)
      : ModuleSession(text) {
    session.documents().newDocument();
    std::string error;
    // gtest's ASSERT macros cannot be used in a constructor, so the setup uses EXPECT and goes on
    // after a failed step.
    EXPECT_NE(session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
    setVariable("CMDDIA", dialogs ? 1 : 0);
    setVariable("FILEDIA", dialogs ? 1 : 0);
    const std::string path = (dir / "scan.png").string();
    EXPECT_TRUE(host::writeImageFile(picture, path, host::ImageWriteOptions{}, &error)) << error;
    const double at[2] = {0, 0};
    std::string name = "scan";
    EXPECT_EQ(CreateImageDefAndEntity(name, path, at, 1, 1, 0, 0, 3, 1, 0, &imageId, ""), 1);
    defId = colortest::defOf(imageId);
    // Taken after the attach and before the script. Holding the pointer keeps the first buffer
    // alive, so a new buffer can never reuse its address and pass for it.
    before = pixels();
  }
  // Runs before the members and the base are destroyed, so the session is shut down while it is
  // still whole.
  ~ColourRun() { session.shutdown(); }
  // Returns the definition's shared pointer, not a copy. Comparing it with before therefore asks
  // whether the very same buffer is still in place, which is stricter than equal pixels.
  std::shared_ptr<host::PixelBuffer> pixels() {
    auto def = db().open<host::ImageDef>(defId, host::OpenMode::ForRead);
    return def->pixels();
  }
  bool modified() { return db().open<host::ImageDef>(defId, host::OpenMode::ForRead)->modified; }
  std::string activeFile() { return db().open<host::ImageDef>(defId, host::OpenMode::ForRead)->activeFile; }
  host::Database &db() { return session.documents().curDocument()->database(); }
  // Dialogs are indexed in the order they were shown; an index past the last gives null, so a test
  // must check the pointer before using it.
  const host::DialogModel *dialog(size_t k) {
    const auto &all = session.dialogs().dialogs();
    return k < all.size() ? all[k].get() : nullptr;
  }
  host::ObjectId imageId, defId;
  std::shared_ptr<host::PixelBuffer> before;
};

} // namespace

TEST(ColorCommands, ReduceOnTheCommandLineRefusesFourColours) {
  const fs::path dir = imagetest::scratch("greduce-four");
  // Four is the least the command accepts, so a picture of black and three reds (63, 127, 191)
  // leaves no count to choose.
  ColourRun r("GREDUCE\n", bands(4), false, dir);
  r.session.runScript();
  EXPECT_NE(r.out.find("The image has only 4 colours: nothing to reduce."), std::string::npos) << r.out;
  EXPECT_EQ(r.pixels(), r.before);
  EXPECT_FALSE(r.modified());
}

TEST(ColorCommands, ReduceOnTheCommandLineAsksUntilTheCountFits) {
  const struct {
    std::string answers;
    int result; // colours left, 0: not reduced
    // Only zero or non-zero matters: non-zero expects the range message. Both 3 and 31 bring it,
    // while 6 is in range and ^C gives no number at all.
    int maximumShown;
  } cases[] = {
      {"6\n", 6, 0},
      {"3\nYes\n8\n", 8, 30},
      {"31\nNo\n", 0, 30},
      {"31\n\n", 0, 30},  // Enter at the question is No
      {"3\n", 0, 30},     // the script ends at the question
      {"^C\n", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answers);
    const fs::path dir = imagetest::scratch("greduce-line");
    ColourRun r("GREDUCE\n" + c.answers, bands(30), false, dir);
    r.session.runScript();
    // Expected in every case, the cancelled one included, because both texts come before the first
    // answer is read.
    EXPECT_NE(r.out.find("Current number of colours: 30"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Number of colours (4 to 30): "), std::string::npos) << r.out;
    if (c.maximumShown) {
      EXPECT_NE(r.out.find("The number must lie between 4 and 30."), std::string::npos) << r.out;
    }
    if (c.result == 0) {
      EXPECT_EQ(r.pixels(), r.before);
      EXPECT_FALSE(r.modified());
    } else {
      // Exactly the count asked for, not merely at most: 3 is refused, Yes asks again, and 8
      // leaves eight of the thirty colours.
      EXPECT_EQ(colortest::distinctColours(*r.pixels()).size(), size_t(c.result)) << r.out;
      EXPECT_TRUE(r.modified());
    }
  }
}

TEST(ColorCommands, TheReductionDialogProposesTheCountChosenLast) {
  const fs::path dir = imagetest::scratch("greduce-dialog");
  // A global that outlives the session, so it is set to a known value here and put back at the end
  // for later tests. 256 lies above the picture's 30 colours, which makes the cap visible.
  ColorReductionTarget = 256;
  // Accepted as proposed, then 12 chosen, then cancelled.
  ColourRun r("GREDUCE\n!accept\nGREDUCE\n!tile count 12 2\n!accept\nGREDUCE\n!cancel\n", bands(30), true, dir);
  r.session.runScript();
  // Checked first because a third dialog implies the first two, so the lookups below cannot meet
  // null.
  ASSERT_NE(r.dialog(2), nullptr) << r.out;
  EXPECT_EQ(r.dialog(0)->tile("count")->value, "30") << "256 capped at the image's colours";
  EXPECT_EQ(r.dialog(0)->tile("range")->value, "4 - 30");
  // The third dialog was cancelled untouched, so its tile still holds the proposal: the 12
  // accepted in the second.
  EXPECT_EQ(r.dialog(2)->tile("count")->value, "12");
  EXPECT_EQ(colortest::distinctColours(*r.pixels()).size(), 12u);
  ColorReductionTarget = 256;
}

TEST(ColorCommands, TheReductionDialogsTwoColoursConvertAndSave) {
  const fs::path dir = imagetest::scratch("greduce-bitonal");
  const std::string out = (dir / "two.tif").string();
  ColourRun r("GREDUCE\n!tile bitonal\n!accept\n!file " + out + "\n", bands(30), true, dir);
  r.session.runScript();
  ASSERT_TRUE(fs::exists(out)) << r.out;
  host::PixelBuffer saved;
  std::string error;
  // Read back from disk, so the file itself is checked and not just the definition's pixels.
  ASSERT_TRUE(host::readImageFile(out, &saved, nullptr, &error)) << error;
  EXPECT_EQ(saved.model(), host::PixelModel::Bitonal);
  EXPECT_TRUE(saved.bit(0, 0)) << "the black band is set";
  EXPECT_EQ(r.activeFile(), out);
}

TEST(ColorCommands, BitonalConvertsAndSavesOrLeavesTheImageWhenTheSaveIsDeclined) {
  for (bool save : {true, false}) {
    SCOPED_TRACE(save);
    const fs::path dir = imagetest::scratch("gbitonal");
    const std::string out = (dir / "two.tif").string();
    // With FILEDIA off the file name is a plain answer line, not a !file line; ^C there declines
    // the save.
    ColourRun r("GBITONAL\n" + (save ? out + "\n" : std::string("^C\n")), bands(5), false, dir);
    r.session.runScript();
    EXPECT_EQ(fs::exists(out), save) << r.out;
    if (save) {
      EXPECT_EQ(r.pixels()->model(), host::PixelModel::Bitonal);
      EXPECT_TRUE(r.pixels()->bit(0, 0));
      // Column 45 lies in band 4, the lighter (204, 90, 200), so its bit stays clear.
      EXPECT_FALSE(r.pixels()->bit(45, 0));
      EXPECT_EQ(r.activeFile(), out);
    } else {
      // The conversion alone must not touch the definition: without a save it keeps its buffer,
      // its flag and its file.
      EXPECT_EQ(r.pixels(), r.before);
      EXPECT_FALSE(r.modified());
      EXPECT_EQ(r.activeFile(), (dir / "scan.png").string());
    }
  }
}

TEST(ColorCommands, ConversionOfferedAtAttachOnTheCommandLine) {
  const struct {
    std::string answer;
    // An empty answer is Enter, which accepts the offer just as Yes does.
    bool converted;
  } cases[] = {{"Yes", true}, {"", true}, {"No", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    const fs::path dir = imagetest::scratch("offer");
    const std::string out = (dir / "two.tif").string();
    ColourRun r("OFFER\n" + c.answer + "\n" + out + "\n", bands(5), false, dir);
    offered = r.imageId;
    // Reset for each case, so a result left by the case before cannot pass for this one.
    offerResult = -1;
    // Must be registered before runScript(), as the script's first line names this command.
    acedRegCmds()->addCommand("COLTEST", "OFFER", "OFFER", host::ACRX_CMD_MODAL, offer);
    r.session.runScript();
    EXPECT_EQ(offerResult, c.converted ? 1 : 0) << r.out;
    EXPECT_EQ(r.pixels()->model(), c.converted ? host::PixelModel::Bitonal : host::PixelModel::Rgb24);
    EXPECT_EQ(fs::exists(out), c.converted);
  }
}

TEST(ColorCommands, TheToolChooserRunsTheChosenTool) {
  const fs::path dir = imagetest::scratch("tool");
  const std::string out = (dir / "two.tif").string();
  // With dialogs on, the offer is a chooser: the script picks the bitonal tile, accepts, then
  // answers the file dialog.
  ColourRun r("OFFER\n!tile bitonal\n!accept\n!file " + out + "\n", bands(5), true, dir);
  offered = r.imageId;
  offerResult = -1;
  acedRegCmds()->addCommand("COLTEST", "OFFER", "OFFER", host::ACRX_CMD_MODAL, offer);
  r.session.runScript();
  EXPECT_EQ(offerResult, 1) << r.out;
  EXPECT_TRUE(fs::exists(out));
}

TEST(ColorCommands, FilterDoesNothing) {
  const fs::path dir = imagetest::scratch("gfilter");
  ColourRun r("GFILTER\n", bands(5), false, dir);
  r.session.runScript();
  EXPECT_EQ(r.pixels(), r.before);
  // An unchanged image would also fit a command that refuses to run, so the output is checked for
  // that wording too.
  EXPECT_EQ(r.out.find("switched off"), std::string::npos) << r.out;
}
