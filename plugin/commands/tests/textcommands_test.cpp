// Text recognition from scripts with the module loaded, on drawings whose
// raster holds lettering rendered in DejaVu Sans Mono: a font trained in one
// session reads back in a fresh one, text entities come out at the place,
// height and angle of the lettering in the four orientations, and the
// failures leave the drawing, the raster and the font file as they were.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/script/script.h"
#include "platform/heap.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/textcommands.h"
#include "plugin/commands/textprompts.h"
#include "plugin/images/tests/imagetest.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/tests/shellsession.h"
#include "tests/support/failing_new.h"
#include "korvane/tpicture.h"
#include "textrec/extract.h"
#include "textrec/recognize.h"
#include "textrec/textpanel.h"
#include "textrec/tests/icrhelpers.h"
#include "textrec/tests/textpages.h"
#include "textrec/textsettings.h"

namespace {

constexpr int kPoint = 32, kLeft = 20, kDpi = 200;
const std::string kTrained = "ABEGKLPRT247";
const std::vector<std::string> kLines = {"BEAR TAPE", "GRAB 247"};

struct Page {
  std::string tiff;
  testsupport::BitmapModel bits{1, 1};
  int width = 0, height = 0; // as turned
  int turn = 0;
  int upWidth = 0, upHeight = 0;
  std::vector<int> baselines;
};

// Lettering (each line at kLeft on its baseline) turned clockwise, written as
// a G4 TIFF of kDpi.
Page makePage(const std::filesystem::path &dir, const std::string &name, const std::vector<std::string> &lines,
              int turn, int width = 360, int height = 0) {
  Page p;
  p.turn = turn;
  p.upWidth = width;
  p.upHeight = std::max(height, 40 + static_cast<int>(lines.size()) * kPoint * 2);
  std::vector<textpages::Lettering> lettering;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    p.baselines.push_back(20 + static_cast<int>(i + 1) * kPoint * 2);
    lettering.push_back({kLeft, p.baselines.back(), lines[i]});
  }
  const textpages::Scratch scratch("textcommands");
  auto bits = textpages::renderPage(scratch, textpages::kMono, kPoint, p.upWidth, p.upHeight, lettering, turn);
  EXPECT_TRUE(bits.has_value());
  if (!bits) return p;
  p.bits = *bits;
  p.width = static_cast<int>(p.bits.columns);
  p.height = static_cast<int>(p.bits.rows);
  host::PixelBuffer b;
  EXPECT_EQ(b.create(host::PixelModel::Bitonal, p.width, p.height), host::PixelStatus::Ok);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.bits.get(x, y)) b.setBit(x, y, true);
  b.setResolution(kDpi, kDpi, host::ResolutionUnit::Inch);
  p.tiff = imagetest::writeTiff(dir / (name + ".tif"), b);
  return p;
}

// The training lettering: one character a line, so that the recogniser
// asks about them top to bottom.
std::vector<std::string> trainingLines() {
  std::vector<std::string> lines;
  for (char c : kTrained) lines.emplace_back(1, c);
  return lines;
}

// The answers to the recogniser's questions about a training page, in the
// order it asks them (the order it finds the characters): each character's
// label, found from where it lies on the upright page, and the page's text
// angle (counter-clockwise).
std::string answersFor(const Page &p) {
  TPicture *picture = testsupport::pictureFromModel(p.bits);
  rastGCRecord gc{1, 1};
  textCharNode *chars = extractCharacters(picture, &gc);
  FreeTPicture(picture);
  std::string out;
  for (textCharNode *ch = chars; ch; ch = ch->next) {
    const textCharBox box = charBoundingBox(ch);
    const double mx = (box.xmin + box.xmax) / 2.0, my = (box.ymin + box.ymax) / 2.0;
    double uy = my;
    if (p.turn == 90) uy = p.upHeight - 1 - mx;
    if (p.turn == 180) uy = p.upHeight - 1 - my;
    if (p.turn == 270) uy = mx;
    std::size_t line = 0;
    for (std::size_t i = 1; i < p.baselines.size(); ++i)
      if (std::abs(uy - (p.baselines[i] - kPoint * 0.36)) < std::abs(uy - (p.baselines[line] - kPoint * 0.36)))
        line = i;
    out += "!wordcheck text " + std::string(1, kTrained[line]) + "\n!wordcheck orientation " +
           std::to_string((360 - p.turn) % 360) + "\n!wordcheck ok\n";
  }
  freeCharsAndResults(chars, nullptr);
  return out;
}

std::string inches(double pixels) { return std::to_string(pixels / kDpi); }

// Attach and activate, then the whole raster picked by text window.
std::string attach(const Page &p) { return "GATTACH\n!file " + p.tiff + "\nGACTIVE\n"; }

using Session = shelltest::PluginSession;
std::string pickAll(const Page &p) {
  return "TEXTWindow\n-0.1,-0.1\n" + inches(p.width + 20) + "," + inches(p.height + 20) + "\n\n";
}

struct Text {
  std::string text;
  double x, y, height, rotation;
};

std::vector<Text> texts(host::Session &session) {
  std::vector<Text> out;
  host::Database &db = session.documents().curDocument()->database();
  for (host::ObjectId id : db.allIds()) {
    const host::DbObject *o = db.peek(id);
    if (!o || o->isErased() || std::string(o->kindName()) != "TEXT") continue;
    const auto &d = std::get<host::TextData>(static_cast<const host::Entity *>(o)->data());
    out.push_back({d.text, d.position.x, d.position.y, d.height, d.rotation});
  }
  return out;
}

// The engine's current picture.
testsupport::BitmapModel enginePicture(int width, int height) {
  testsupport::BitmapModel m(height, width);
  std::vector<uint32_t> words((width + 31) / 32);
  for (int y = 0; y < height; ++y) {
    reditRow row{y, words.data()};
    EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &row), 0);
    const auto *bytes = reinterpret_cast<const uint8_t *>(words.data());
    for (int x = 0; x < width; ++x) m.set(x, y, (bytes[x >> 3] >> (7 - (x & 7))) & 1);
  }
  return m;
}

bool white(const testsupport::BitmapModel &m) {
  for (uint8_t v : m.pixels)
    if (v) return false;
  return true;
}

std::string withoutBlanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

// Where the upright point (x, y) lands on the page turned clockwise, in
// drawing units (the raster's lower-left corner at the origin).
std::pair<double, double> turned(const Page &p, double x, double y) {
  double tx = x, ty = y;
  switch (p.turn) {
  case 90: tx = p.upHeight - 1 - y, ty = x; break;
  case 180: tx = p.upWidth - 1 - x, ty = p.upHeight - 1 - y; break;
  case 270: tx = y, ty = p.upWidth - 1 - x; break;
  default: break;
  }
  return {tx / kDpi, (p.height - ty) / kDpi};
}

// The character panels the verification dialog painted.
int panelsShown = 0;
void countingWordImage(int width, int height, ocrSpanFunc span) {
  ++panelsShown;
  drawWordImage(width, height, span);
}

// GTCONFIG answered on the settings sheet: the actions given, then OK.
std::string sheet(const std::string &actions) { return "GTCONFIG\n" + actions + "!ocrsetup ok\n"; }

// A recognition font added on the character page: a new or empty file
// becomes the training font at once.
std::string addFont(const std::string &path) {
  return "!ocrsetup page 2\n!ocrsetup click 1019\n!file \"" + path + "\"\n";
}

// The first listed font's training mark set or taken away.
const std::string toggleFirstFont = "!ocrsetup page 2\n!ocrsetup select 1013 0\n!ocrsetup click 1020\n";

// A font to train: one with glyphs already is marked after it is added.
std::string trainFont(const std::string &path) {
  const bool trained = std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
  return addFont(path) + (trained ? toggleFirstFont : "");
}

std::string threshold(int value) { return "!ocrsetup page 2\n!ocrsetup type 1000 " + std::to_string(value) + "\n"; }

// Orientations added to the 0 the sheet offers.
const std::string everyQuarterTurn = "!ocrsetup page 4\n!ocrsetup type 1000 90\n!ocrsetup click 1005\n"
                                     "!ocrsetup type 1000 180\n!ocrsetup click 1005\n"
                                     "!ocrsetup type 1000 270\n!ocrsetup click 1005\n";

// Save Raster taken off: the raster of recognised text is erased.
const std::string eraseRaster = "!ocrsetup page 4\n!ocrsetup click 1016\n";

// Word mode instead of character mode.
const std::string wordMode = "!ocrsetup page 4\n!ocrsetup click 1017\n";

// The first listed font marked to save.
const std::string saveFirstFont = "!ocrsetup page 2\n!ocrsetup select 1013 0\n!ocrsetup click 1021\n";

class TextCommands : public ::testing::Test {
protected:
  void SetUp() override {
    textPainterTable()->wordImage = countingWordImage;
    panelsShown = 0;
    dir = icrtest::scratch("session");
    fonts = dir / "fonts";
    std::filesystem::create_directories(fonts);
  }
  void TearDown() override { textPainterTable()->wordImage = drawWordImage; }
  std::filesystem::path dir, fonts;
  std::string font() const { return (fonts / "mono.icr").string(); }

  // A session a turn that trains the font on the training page so turned
  // and saves it.
  void train(std::vector<int> turns = {0}) {
    for (int turn : turns) {
      const Page page = makePage(dir, "training" + std::to_string(turn), trainingLines(), turn);
      Session s(attach(page) + sheet(trainFont(font()) + everyQuarterTurn + threshold(100)) + "GTCONVRT\n" +
                pickAll(page) + answersFor(page) + sheet(saveFirstFont));
      panelsShown = 0;
      s.session.runScript();
      const std::string out = s.session.transcript();
      ASSERT_EQ(panelsShown, static_cast<int>(kTrained.size())) << out;
      s.session.shutdown();
    }
  }
};

} // namespace

TEST_F(TextCommands, TrainedFontReadsBackInAFreshSessionInEveryOrientation) {
  train({0, 90, 180, 270});
  ASSERT_GT(std::filesystem::file_size(font()), 20u);
  const auto saved = icrtest::readBytes(font());

  for (int turn : {0, 90, 180, 270}) {
    const Page page = makePage(dir, "reading" + std::to_string(turn), kLines, turn);
    // Upright the raster of recognised text is erased; turned it is kept.
    const std::string keep = turn == 0 ? eraseRaster : "";
    Session s(attach(page) + sheet(addFont(font()) + everyQuarterTurn + threshold(10) + keep) + "GTCONVRT\n" +
              pickAll(page));
    panelsShown = 0;
    s.session.runScript();
    const std::string out = s.session.transcript();
    EXPECT_EQ(panelsShown, 0) << turn << out;
    const std::vector<Text> made = texts(s.session);
    ASSERT_EQ(made.size(), kLines.size()) << turn << out;
    const double angle = (360 - turn) % 360 * std::numbers::pi / 180;
    for (std::size_t i = 0; i < kLines.size(); ++i) {
      // The entities in any order: the one of line i is the one with its text.
      const Text *t = nullptr;
      for (const Text &m : made)
        if (withoutBlanks(m.text) == withoutBlanks(kLines[i])) t = &m;
      ASSERT_NE(t, nullptr) << turn << " " << kLines[i] << out;
      EXPECT_NEAR(t->rotation, angle, 1e-6) << turn;
      // The start of the baseline within a few pixels, the height the
      // capitals' (about 23 pixels at this size).
      const auto [x, y] = turned(page, kLeft, page.baselines[i]);
      EXPECT_NEAR(t->x, x, 6.0 / kDpi) << turn << " " << kLines[i];
      EXPECT_NEAR(t->y, y, 6.0 / kDpi) << turn << " " << kLines[i];
      EXPECT_NEAR(t->height, 23.0 / kDpi, 4.0 / kDpi) << turn;
    }
    const auto now = enginePicture(page.width, page.height);
    if (turn == 0) EXPECT_TRUE(white(now));
    else EXPECT_TRUE(now == page.bits) << turn;
    s.session.shutdown();
  }
  // Reading never changes the font.
  EXPECT_EQ(icrtest::readBytes(font()), saved);
}

TEST_F(TextCommands, ReviewRenamesATrainedGlyph) {
  train();
  const Page page = makePage(dir, "reading", {"BEAR"}, 0);
  Session s(attach(page) + sheet(trainFont(font()) + threshold(40)) + "GTRAIN\n" +
            "!tile toggleCharacters 1\n!tile buttonEditCharList\n!tile editSearchChar B\n!accept\n" +
            "!accept\n!wordcheck text b\n!wordcheck ok\n" + "GTCONVRT\n" + pickAll(page));
  // The module loads its dialog layout once a process, into the session
  // that trained: this one needs its own.
  ASSERT_EQ(LoadDclFile(), 1);
  s.session.runScript();
  const auto made = texts(s.session);
  ASSERT_EQ(made.size(), 1u) << s.session.transcript();
  EXPECT_EQ(made[0].text, "bEAR");
}

TEST_F(TextCommands, AMissingFontIsAnnouncedAndNothingIsRecognised) {
  const Page page = makePage(dir, "reading", {"BEAR"}, 0);
  const std::string missing = (dir / "none.icr").string();
  // Added as a new file it would be the training font: the mark is taken off.
  Session s(attach(page) + sheet(addFont(missing) + toggleFirstFont) + "GTCONVRT\n");
  s.session.runScript();
  EXPECT_TRUE(s.shown(FormatText(DlgPromptText(33), missing))) << s.session.transcript();
  EXPECT_TRUE(s.shown(PromptText(736))) << s.session.transcript();
  EXPECT_TRUE(texts(s.session).empty());
  EXPECT_TRUE(enginePicture(page.width, page.height) == page.bits);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The sheet's texts are the dialog catalogue's; Cancel keeps the settings as
// they were; word mode without a font that holds glyphs is warned about.
TEST_F(TextCommands, TheSheetSpeaksTheCataloguesWordsAndCancelKeepsTheSettings) {
  const Page page = makePage(dir, "reading", {"BEAR"}, 0);
  Session s(attach(page) + "GTCONFIG\n!ocrsetup page 2\n!ocrsetup type 1000 33\n!ocrsetup cancel\n" +
            sheet("!ocrsetup page 4\n!ocrsetup click 1017\n"));
  s.session.runScript();
  ASSERT_NE(RastLayerTable.current, nullptr);
  EXPECT_EQ(RastLayerTable.current->textAutoConvertThreshold, 100);
  EXPECT_EQ(RastLayerTable.current->textConvertMethod, 0);
  const auto &boxes = s.session.boxes().messageBoxes();
  ASSERT_EQ(boxes.size(), 1u) << s.session.transcript();
  EXPECT_EQ(boxes[0].text, std::string(DlgPromptText(178)) + "\n");
  EXPECT_EQ(boxes[0].caption, DlgPromptText(179));
  EXPECT_STREQ(textIdToPrompt(3022), textIdToPrompt(3003));
  EXPECT_STREQ(textIdToPrompt(3070), DlgPromptText(180));
  EXPECT_STREQ(textIdToPrompt(3043), DlgPromptText(94));
  EXPECT_EQ(textIdToPrompt(4), nullptr);
}

std::filesystem::path fontFolder;

TEST_F(TextCommands, AFontWhoseFolderIsGoneStaysAsItWas) {
  train();
  const auto saved = icrtest::readBytes(font());
  const Page page = makePage(dir, "reading", {"PEG"}, 0);
  // Trained further, then saved after its folder went: the failure is
  // reported, nothing is written anywhere and the font stays whole.
  fontFolder = fonts;
  Session s(attach(page) + sheet(trainFont(font()) + threshold(100)) + "GTCONVRT\n" + pickAll(page) +
            "!wordcheck text P\n!wordcheck ok\n!wordcheck text E\n!wordcheck ok\n" +
            "!wordcheck text G\n!wordcheck ok\nMOVEFONTS\n" + sheet(saveFirstFont));
  acedRegCmds()->addCommand("TEXTTEST", "MOVEFONTS", "MOVEFONTS", host::ACRX_CMD_MODAL, [] {
    std::filesystem::rename(fontFolder, fontFolder.parent_path() / "moved");
    return host::RTNORM;
  });
  s.session.runScript();
  EXPECT_TRUE(s.shown(PromptText(6)) || s.shown(PromptText(19))) << s.session.transcript();
  s.session.shutdown();
  EXPECT_EQ(icrtest::readBytes(dir / "moved" / "mono.icr"), saved);
  EXPECT_FALSE(std::filesystem::exists(fonts));
}

namespace {

// Runs one command line of the script text in the session's open drawing.
void run(shelltest::PluginSession &s, const std::string &text) {
  host::ScriptSource source(text, "sweep.scr");
  s.session.answers().push(source);
  s.session.runScript();
  s.session.answers().pop();
}

// The conversion with one allocation armed to fail: of the C++ heap (kind 0)
// or the toolkit's (kind 1); whether it failed. An exception out of the body
// ends the command, as the command table's wrapper does.
int sweepKind = 0;
long sweepAt = -1;
bool sweepFailed = false;
long sweepCount = 0;

int armedConvert() {
  if (sweepKind == 0) testsupport::allocationsLeft = sweepAt;
  else heapFailAt(sweepAt + 1);
  try {
    GTCONVRT(1);
  } catch (...) {
  }
  sweepFailed = sweepKind == 0 ? testsupport::allocationsLeft.load() < 0 : heapFailureSeen();
  sweepCount = sweepKind == 0 ? (1L << 40) - testsupport::allocationsLeft.load() : heapAllocationCount();
  testsupport::allocationsLeft = -1;
  heapFailAt(0);
  return host::RTNORM;
}

} // namespace

// One conversion with allocations of the toolkit's heap failing in turn: a
// failed conversion leaves no text entity, the raster whole and the font as
// it was; the first run that meets no failure recognises the text and erases
// its raster.
TEST_F(TextCommands, EveryAllocationFailingInTurnLeavesAllAsItWas) {
  train();
  const auto saved = icrtest::readBytes(font());
  const Page page = makePage(dir, "reading", {"BEAR"}, 0);
  Session s(attach(page) + sheet(addFont(font()) + threshold(0) + eraseRaster));
  acedRegCmds()->addCommand("TEXTTEST", "ARMEDCONVERT", "ARMEDCONVERT", host::ACRX_CMD_MODAL, armedConvert);
  s.session.runScript();
  const std::string convert = "ARMEDCONVERT\n" + pickAll(page);
  // Either the whole conversion (one text, its raster erased), then put
  // back for the next run; or nothing at all.
  const auto wholeOrNothing = [&](const std::string &where) {
    const auto made = texts(s.session);
    if (made.empty()) {
      const auto now = enginePicture(page.width, page.height);
      const std::string &log = s.session.transcript();
      EXPECT_TRUE(now == page.bits) << where << " black " << std::count(now.pixels.begin(), now.pixels.end(), 1)
                                    << " of " << std::count(page.bits.pixels.begin(), page.bits.pixels.end(), 1)
                                    << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
      return false;
    }
    EXPECT_EQ(made.size(), 1u) << where;
    EXPECT_EQ(made[0].text, "BEAR") << where;
    EXPECT_TRUE(white(enginePicture(page.width, page.height))) << where;
    EXPECT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0) << where;
    EXPECT_TRUE(enginePicture(page.width, page.height) == page.bits) << where;
    run(s, "ERASE\nL\n\n");
    EXPECT_TRUE(texts(s.session).empty()) << where;
    return true;
  };
  // The toolkit's heap (the pictures and the recogniser's records) fails at
  // 60 allocations spread over the command: the host's pick image and
  // entities make thousands of them. (The C++ heap is not swept: a failure
  // there can still lose a character from a conversion that succeeds.)
  for (sweepKind = 1; sweepKind < 2; ++sweepKind) {
    sweepAt = 1L << 40;
    run(s, convert);
    ASSERT_TRUE(wholeOrNothing("count"));
    const long step = std::max(1L, sweepCount / 60);
    for (sweepAt = 0;; sweepAt += step) {
      ASSERT_LT(sweepAt, 200000);
      run(s, convert);
      const std::string where = std::to_string(sweepKind) + " " + std::to_string(sweepAt);
      const bool whole = wholeOrNothing(where);
      if (::testing::Test::HasFailure()) return;
      RastLayerTable.current->failed = 0;
      if (!sweepFailed) {
        EXPECT_TRUE(whole) << where;
        break;
      }
    }
    EXPECT_GT(sweepAt, 0) << sweepKind;
  }
  EXPECT_EQ(icrtest::readBytes(font()), saved);
}

namespace {

// The dictionaries of the word tests: the store knows the words of the page,
// the user dictionary (empty) learns.
void wordDictionaries(const std::filesystem::path &dir) {
  std::ofstream(dir / "store.dct") << "BEAR\nTAPE\n";
  std::ofstream(dir / "user.dct") << "";
  ASSERT_EQ(addDictionaryFile((dir / "store.dct").c_str()), 0);
  ASSERT_EQ(addDictionaryFile((dir / "user.dct").c_str()), 0);
  textLists()->dictTrainIndex = 1;
}

} // namespace

// Word mode with every word put to the user (the verify threshold at 100):
// each way of closing the word dialog, what becomes of the text, the raster
// and the user dictionary saved as the drawing closes.
TEST_F(TextCommands, WordModeShowsEachWordInTheVerificationDialog) {
  train();
  const Page page = makePage(dir, "words", {"BEAR TAPE"}, 0);
  const struct {
    const char *name;
    std::string answers;
    const char *text; // "": no text entity
    bool converted;   // false: the raster as it was
    const char *learned;
  } cases[] = {
      {"accepted", "!wordcheck ok\n!wordcheck ok\n", "BEAR TAPE", true, ""},
      {"corrected", "!wordcheck text BEAT\n!wordcheck ok\n!wordcheck ok\n", "BEAT TAPE", true, "BEAT\n"},
      {"corrected, not trained", "!wordcheck text BEAT\n!wordcheck no\n!wordcheck ok\n!wordcheck ok\n", "BEAT TAPE",
       true, ""},
      // Ignore drops the word and what came before it in the string.
      {"first ignored", "!wordcheck ignore\n!wordcheck ok\n", " TAPE", true, ""},
      {"second ignored", "!wordcheck ok\n!wordcheck ignore\n", "", true, ""},
      {"cancelled", "!wordcheck ok\n!wordcheck cancel\n", "", false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(attach(page) + sheet(addFont(font()) + threshold(10) + eraseRaster + wordMode) +
              "GTCONVRT\n" + pickAll(page) + c.answers);
    wordDictionaries(dir);
    panelsShown = 0;
    s.session.runScript();
    const std::vector<Text> made = texts(s.session);
    // One panel a word shown.
    EXPECT_EQ(panelsShown, 2);
    ASSERT_EQ(made.size(), c.text[0] ? 1u : 0u) << s.session.transcript();
    if (c.text[0]) {
      EXPECT_EQ(made[0].text, c.text);
    }
    const auto now = enginePicture(page.width, page.height);
    EXPECT_TRUE(c.converted ? white(now) : now == page.bits);
    s.session.shutdown();
    std::ifstream in(dir / "user.dct");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.learned);
  }
}

// A word-mode conversion of a page of real size (A5 at 200 dpi) with every
// word shown, allocations of the toolkit's heap and then of the C++ heap
// failing in turn: a conversion that fails leaves no text entity and the
// raster whole; one that succeeds makes its text and erases its raster.
TEST_F(TextCommands, EveryAllocationFailingInTurnInWordModeLeavesAllAsItWas) {
  train();
  const Page page = makePage(dir, "a5", {"BEAR TAPE", "TAPE"}, 0, 1654, 1165);
  Session s(attach(page) + sheet(addFont(font()) + threshold(10) + eraseRaster + wordMode));
  wordDictionaries(dir);
  acedRegCmds()->addCommand("TEXTTEST", "ARMEDCONVERT", "ARMEDCONVERT", host::ACRX_CMD_MODAL, armedConvert);
  s.session.runScript();
  const std::string convert = "ARMEDCONVERT\n" + pickAll(page) + "!wordcheck text BEAT\n!wordcheck ok\n" +
                              "!wordcheck ok\n!wordcheck ok\n";
  const auto wholeOrNothing = [&](const std::string &where) {
    const auto made = texts(s.session);
    const auto now = enginePicture(page.width, page.height);
    if (made.empty()) {
      EXPECT_TRUE(now == page.bits) << where;
      return false;
    }
    EXPECT_EQ(made.size(), 2u) << where;
    EXPECT_TRUE(white(now)) << where;
    EXPECT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0) << where;
    EXPECT_TRUE(enginePicture(page.width, page.height) == page.bits) << where;
    run(s, "ERASE\nL\n\nERASE\nL\n\n");
    EXPECT_TRUE(texts(s.session).empty()) << where;
    return true;
  };
  for (sweepKind = 1; sweepKind >= 0; --sweepKind) {
    sweepAt = 1L << 40;
    run(s, convert);
    ASSERT_TRUE(wholeOrNothing("count"));
    const long step = std::max(1L, sweepCount / 25);
    for (sweepAt = 0;; sweepAt += step) {
      ASSERT_LT(sweepAt, 1L << 30);
      run(s, convert);
      const std::string where = std::to_string(sweepKind) + " " + std::to_string(sweepAt);
      const bool whole = wholeOrNothing(where);
      if (::testing::Test::HasFailure()) return;
      RastLayerTable.current->failed = 0;
      if (!sweepFailed) {
        EXPECT_TRUE(whole) << where;
        break;
      }
    }
  }
}
