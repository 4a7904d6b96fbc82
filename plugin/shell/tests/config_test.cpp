// The configuration file: lines read into the settings template by a
// session with the plug-in loaded, bad lines reported on the command line
// and skipped, the shipped default file giving exactly the defaults.
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

#include "plugin/commands/layerstate.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/config.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/settingsdialogs.h"
#include "textrec/textsettings.h"
#include "plugin/shell/tests/shellsession.h"
#include "tests/support/failing_new.h"

using shelltest::PluginSession;

namespace {

// Feeds short configuration texts through the real file reader and checks the shared
// RasterSettings record, the reports on the command line and a few settings kept outside the
// record. ConfigSession::read writes the text to a scratch file, drops earlier output, reads the
// file and keeps the new output, so reports() speaks of the latest read only. Each successful read
// starts the record from its defaults again. The settings outside it, the recognition lists and
// the command table carry over, so tests that change them put them back.
constexpr const char *kReport = "Configuration: bad line ";

int count(const std::string &text, const std::string &what) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping occurrences would each count.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A session with the plug-in loaded that reads configuration texts.
struct ConfigSession : PluginSession {
  ConfigSession() : PluginSession("") {}

  // Reads text as the configuration file; the record read and the output.
  const RastLayerState &read(const std::string &text) {
    const auto dir = shelltest::scratch("config");
    const auto path = dir / "vyrrast.cfg";
    // The stream closes at the end of this statement, before the file is read. Binary mode keeps
    // CR LF and other bytes as the test wrote them.
    std::ofstream(path, std::ios::binary) << text;
    // Discards what earlier steps wrote, so that output holds this read alone.
    take();
    // Bad lines do not make the read fail: the result is 1 even when lines are reported and
    // skipped.
    EXPECT_EQ(ReadConfigFileNamed(&RasterSettings, path.c_str()), 1);
    output = take();
    // This is the shared record itself, so a reference kept by a test shows the values of the next
    // read as soon as there is one.
    return RasterSettings;
  }
  int reports() const { return count(output, kReport); }

  std::string output;
};

// Every field but the pens and the list.
void expectSameFields(const RastLayerState &a, const RastLayerState &b) {
  // Each field is named in its message because a bare pair of numbers would not tell which one
  // differs. A field added to the record is compared only once it has a line here.
  for (std::size_t i = 0; i < std::size(a.insertPoint); ++i) EXPECT_EQ(a.insertPoint[i], b.insertPoint[i]) << "insertPoint";
  EXPECT_EQ(a.paperWidth, b.paperWidth) << "paperWidth";
  EXPECT_EQ(a.paperHeight, b.paperHeight) << "paperHeight";
  for (std::size_t i = 0; i < std::size(a.outputScale); ++i) EXPECT_EQ(a.outputScale[i], b.outputScale[i]) << "outputScale";
  EXPECT_EQ(a.outputMode, b.outputMode) << "outputMode";
  EXPECT_EQ(a.saveAngle, b.saveAngle) << "saveAngle";
  EXPECT_EQ(a.lineWidth, b.lineWidth) << "lineWidth";
  EXPECT_EQ(a.dpi, b.dpi) << "dpi";
  EXPECT_EQ(a.createDpi, b.createDpi) << "createDpi";
  EXPECT_EQ(a.unitsPerInch, b.unitsPerInch) << "unitsPerInch";
  EXPECT_EQ(a.baseUnitsPerInch, b.baseUnitsPerInch) << "baseUnitsPerInch";
  EXPECT_EQ(a.altLineWidth, b.altLineWidth) << "altLineWidth";
  EXPECT_EQ(a.outputDpi, b.outputDpi) << "outputDpi";
  for (std::size_t i = 0; i < std::size(a.extents); ++i) EXPECT_EQ(a.extents[i], b.extents[i]) << "extents";
  EXPECT_EQ(a.pixelWidth, b.pixelWidth) << "pixelWidth";
  EXPECT_EQ(a.pixelHeight, b.pixelHeight) << "pixelHeight";
  EXPECT_EQ(a.loaded, b.loaded) << "loaded";
  EXPECT_EQ(a.failed, b.failed) << "failed";
  EXPECT_EQ(a.named, b.named) << "named";
  EXPECT_EQ(a.lastCutMode, b.lastCutMode) << "lastCutMode";
  EXPECT_EQ(a.makeBackup, b.makeBackup) << "makeBackup";
  EXPECT_EQ(a.auxFlag1, b.auxFlag1) << "auxFlag1";
  EXPECT_EQ(a.saveFormat, b.saveFormat) << "saveFormat";
  EXPECT_EQ(a.color, b.color) << "color";
  EXPECT_EQ(a.highlightColor, b.highlightColor) << "highlightColor";
  EXPECT_EQ(a.outputOption, b.outputOption) << "outputOption";
  EXPECT_EQ(a.outputFormat, b.outputFormat) << "outputFormat";
  EXPECT_EQ(a.units, b.units) << "units";
  EXPECT_EQ(a.altWidthFromPens, b.altWidthFromPens) << "altWidthFromPens";
  EXPECT_EQ(a.lineWidthFromPens, b.lineWidthFromPens) << "lineWidthFromPens";
  EXPECT_EQ(a.paperSize, b.paperSize) << "paperSize";
  EXPECT_EQ(a.outputRotation, b.outputRotation) << "outputRotation";
  EXPECT_EQ(a.outputLayout, b.outputLayout) << "outputLayout";
  EXPECT_EQ(a.lastSelectMethod, b.lastSelectMethod) << "lastSelectMethod";
  EXPECT_EQ(a.rasterizeWidth, b.rasterizeWidth) << "rasterizeWidth";
  // Character fields are compared by content; EXPECT_EQ would compare their addresses.
  EXPECT_STREQ(a.folder, b.folder) << "folder";
  EXPECT_STREQ(a.outputTarget, b.outputTarget) << "outputTarget";
  EXPECT_STREQ(a.outputLabel, b.outputLabel) << "outputLabel";
  EXPECT_STREQ(a.saveExt, b.saveExt) << "saveExt";
  EXPECT_STREQ(a.defaultExt, b.defaultExt) << "defaultExt";
  EXPECT_STREQ(a.fileName, b.fileName) << "fileName";
  EXPECT_STREQ(a.pasteFileName, b.pasteFileName) << "pasteFileName";
  EXPECT_STREQ(a.layerName, b.layerName) << "layerName";
  EXPECT_STREQ(a.backupExt, b.backupExt) << "backupExt";
  EXPECT_STREQ(a.auxChoice, b.auxChoice) << "auxChoice";
  EXPECT_EQ(a.auxNumber, b.auxNumber) << "auxNumber";
  EXPECT_EQ(a.loadLevel, b.loadLevel) << "loadLevel";
  EXPECT_EQ(a.rasterizeOverride, b.rasterizeOverride) << "rasterizeOverride";
  EXPECT_EQ(a.auxAngle, b.auxAngle) << "auxAngle";
  EXPECT_EQ(a.attached, b.attached) << "attached";
  EXPECT_EQ(a.hidden, b.hidden) << "hidden";
  EXPECT_EQ(a.textAutoConvertThreshold, b.textAutoConvertThreshold) << "textAutoConvertThreshold";
  EXPECT_EQ(a.textMinCharSize, b.textMinCharSize) << "textMinCharSize";
  EXPECT_EQ(a.textMaxCharSize, b.textMaxCharSize) << "textMaxCharSize";
  EXPECT_EQ(a.textSpaceSize, b.textSpaceSize) << "textSpaceSize";
  for (std::size_t i = 0; i < std::size(a.textSizes); ++i) EXPECT_EQ(a.textSizes[i], b.textSizes[i]) << "textSizes";
  EXPECT_EQ(a.textAlignOffset, b.textAlignOffset) << "textAlignOffset";
  EXPECT_EQ(a.textMaxSpaces, b.textMaxSpaces) << "textMaxSpaces";
  EXPECT_EQ(a.tiffCompression, b.tiffCompression) << "tiffCompression";
  EXPECT_EQ(a.scaleUnitsByFactor, b.scaleUnitsByFactor) << "scaleUnitsByFactor";
  EXPECT_EQ(a.auxFlag2, b.auxFlag2) << "auxFlag2";
  EXPECT_EQ(a.maxImageArea, b.maxImageArea) << "maxImageArea";
  EXPECT_STREQ(a.imageLayer, b.imageLayer) << "imageLayer";
  EXPECT_EQ(a.textTouchFlag, b.textTouchFlag) << "textTouchFlag";
  EXPECT_STREQ(a.textSimFile, b.textSimFile) << "textSimFile";
  EXPECT_EQ(a.textVerifyThreshold, b.textVerifyThreshold) << "textVerifyThreshold";
  EXPECT_EQ(a.textForceFitThreshold, b.textForceFitThreshold) << "textForceFitThreshold";
  EXPECT_EQ(a.textConvertMethod, b.textConvertMethod) << "textConvertMethod";
  EXPECT_EQ(a.closeOnExternalChange, b.closeOnExternalChange) << "closeOnExternalChange";
  EXPECT_EQ(a.keepImagesOnSave, b.keepImagesOnSave) << "keepImagesOnSave";
  EXPECT_EQ(a.activateOnAttach, b.activateOnAttach) << "activateOnAttach";
  EXPECT_EQ(a.auxFlag3, b.auxFlag3) << "auxFlag3";
  EXPECT_EQ(a.auxFlag4, b.auxFlag4) << "auxFlag4";
  EXPECT_EQ(a.warpMethod, b.warpMethod) << "warpMethod";
  EXPECT_EQ(a.attachDrawingImage, b.attachDrawingImage) << "attachDrawingImage";
  EXPECT_EQ(a.hybridMode, b.hybridMode) << "hybridMode";
  EXPECT_STREQ(a.pdfAuthor, b.pdfAuthor) << "pdfAuthor";
}

// The defaults.
RastLayerState defaults() {
  // The record starts zeroed, so a field that the defaults leave alone still has a known value to
  // compare.
  RastLayerState r{};
  EXPECT_EQ(SetSettingsDefaults(&r, AttachExtensionTable), 1);
  return r;
}

} // namespace

TEST(Config, CommentsAndLinesWithoutEquals) {
  // A comment needs REM or rem in the first column with a space after it: a leading blank, mixed
  // case or a tab makes it a bad line. Lines of nothing but white space are skipped without a
  // report. "C=1" has an unknown key and "=12" an empty one, and both are reported.
  struct Case {
    const char *line;
    int reports;
  } const cases[] = {
      {"REM a comment\n", 0},       {"rem a comment\n", 0},   {" REM a comment\n", 1}, {"Rem a comment\n", 1},
      {"REM\tnot a comment\n", 1},  {"   \t \r\n", 0},        {"\n", 0},               {"COLOR 12\n", 1},
      {"C=1\n", 1},                 {"=12\n", 1},
  };
  ConfigSession s;
  for (const Case &c : cases) {
    s.read(c.line);
    EXPECT_EQ(s.reports(), c.reports) << c.line;
  }
  // A line without '=' is named whole from its first non-blank character.
  s.read("  Rem a comment\n");
  // The report keeps the inner blanks and the case, because without '=' there is no key to
  // normalise. The value after " = " is empty.
  EXPECT_NE(s.output.find(std::string(kReport) + "Rem a comment = "), std::string::npos) << s.output;
}

TEST(Config, KeysIgnoreSpacesAndCase) {
  ConfigSession s;
  // Blanks inside the key are dropped and its letters upper-cased, giving HIGHLIGHTCOLOR; the
  // blanks and the CR after the value do no harm.
  EXPECT_EQ(s.read("  highlight color   =   5  \r\n").highlightColor, 5);
  EXPECT_EQ(s.reports(), 0);
  EXPECT_EQ(s.read("Co Lor=12\n").color, 12);
  EXPECT_EQ(s.reports(), 0);
}

TEST(Config, EmptyValuesAndUnknownKeys) {
  ConfigSession s;
  // An empty value leaves the default in place without a report, but this holds for known keys
  // only, as the next read shows.
  EXPECT_EQ(s.read("COLOR =   \n").color, 1);
  EXPECT_EQ(s.reports(), 0);
  s.read("NOSUCHKEY =\n");
  EXPECT_EQ(s.reports(), 1);
  EXPECT_NE(s.output.find(std::string(kReport) + "NOSUCHKEY = "), std::string::npos) << s.output;
  s.read("no such key = 3\n");
  // The report shows the key as it was looked up, upper-cased and without blanks, and not as it
  // was typed.
  EXPECT_NE(s.output.find(std::string(kReport) + "NOSUCHKEY = 3"), std::string::npos) << s.output;
  // The fixed name of an old key can never match an upper-cased key.
  s.read("Obsolete = 1\n");
  EXPECT_EQ(s.reports(), 1);
}

TEST(Config, Colours) {
  // Numbers from 0 to 255 and colour names, also shortened as in "B", are taken. "Q" and "QQ" both
  // give 0, but "QQQ" is a bad value. A bad value gives 1 and one report.
  struct Case {
    const char *value;
    int colour;
    int reports;
  } const cases[] = {
      {"12", 12, 0}, {"QQ", 0, 0}, {"Q", 0, 0}, {"QQQ", 1, 1}, {"256", 1, 1}, {"-3", 1, 1},
      {"blue", 5, 0}, {"B", 5, 0}, {"0", 0, 0}, {"255", 255, 0},
  };
  ConfigSession s;
  for (const Case &c : cases) {
    EXPECT_EQ(s.read(std::string("COLOR = ") + c.value + "\n").color, c.colour) << c.value;
    EXPECT_EQ(s.reports(), c.reports) << c.value;
  }
  // The fallback belongs to the key: the highlight colour falls back to 3, where COLOR falls back
  // to 1.
  EXPECT_EQ(s.read("HIGHLIGHTCOLOR = 300\n").highlightColor, 3);
}

TEST(Config, OutOfRangeValuesTakeTheirFallback) {
  struct Case {
    const char *line;
    // A pointer to the member lets one table of cases check different integer fields.
    int RastLayerState::*field;
    int value;
    // Not each fallback is reported: OUTPUTMODE = 7 and OUTPUTROTATION = 45 quietly become 0. A
    // rotation is stored as a number of quarter turns, so 270 becomes 3. The last two cases watch
    // the colour merely to show that the line changed nothing there; one key is reported, the
    // other accepted.
    int reports;
  } const cases[] = {
      {"TIFFCOMPRESSION = 9", &RastLayerState::tiffCompression, 2, 1},
      {"TIFFCOMPRESSION = 5", &RastLayerState::tiffCompression, 5, 0},
      {"TIFFCOMPRESSION = x", &RastLayerState::tiffCompression, 2, 1},
      {"LOADLEVEL = 8", &RastLayerState::loadLevel, 3, 1},
      {"LOADLEVEL = zero", &RastLayerState::loadLevel, 0, 0}, // a count: no number is 0
      {"TEXTMAXSPACES = 101", &RastLayerState::textMaxSpaces, 1, 1},
      {"TEXTAUTOTHRESHOLD = 99999999999999999999", &RastLayerState::textAutoConvertThreshold, 100, 1},
      {"AUXNUMBER = 59", &RastLayerState::auxNumber, 60, 1},
      {"AUXNUMBER = 61", &RastLayerState::auxNumber, 61, 0},
      {"OUTPUTMODE = 7", &RastLayerState::outputMode, 0, 0},
      {"OUTPUTMODE = 2", &RastLayerState::outputMode, 2, 0},
      {"BACKUP = yes", &RastLayerState::makeBackup, 1, 0},
      {"BACKUP = maybe", &RastLayerState::makeBackup, 0, 1},
      {"ATTACHDRAWINGIMAGE = maybe", &RastLayerState::attachDrawingImage, 1, 1},
      {"ATTACHDRAWINGIMAGE = n", &RastLayerState::attachDrawingImage, 0, 0},
      {"OUTPUTLAYOUT = portrait", &RastLayerState::outputLayout, 2, 0},
      {"OUTPUTLAYOUT = sideways", &RastLayerState::outputLayout, 1, 1},
      {"OUTPUTROTATION = 45", &RastLayerState::outputRotation, 0, 0},
      {"OUTPUTROTATION = 270", &RastLayerState::outputRotation, 3, 0},
      {"OUTPUTPORT = 1", &RastLayerState::color, 1, 1},
      {"IGNORED926 = 1", &RastLayerState::color, 1, 0},
  };
  ConfigSession s;
  for (const Case &c : cases) {
    EXPECT_EQ(s.read(std::string(c.line) + "\n").*c.field, c.value) << c.line;
    EXPECT_EQ(s.reports(), c.reports) << c.line;
  }
}

TEST(Config, RealsAndAngles) {
  ConfigSession s;
  // Angles are given in degrees and stored in radians. 90 is refused for this key and replaced by
  // minus a quarter turn, whereas -180 is accepted as it stands.
  EXPECT_EQ(s.read("SAVEANGLE = 90\n").saveAngle, -std::numbers::pi / 2);
  EXPECT_EQ(s.reports(), 1);
  EXPECT_EQ(s.read("SAVEANGLE = -180\n").saveAngle, -std::numbers::pi);
  EXPECT_EQ(s.reports(), 0);
  EXPECT_EQ(s.read("AUXANGLE = 270\n").auxAngle, 1.5 * std::numbers::pi);
  EXPECT_EQ(s.read("TEXTSPACESIZE = abc\n").textSpaceSize, 1);
  EXPECT_EQ(s.reports(), 1);
  EXPECT_EQ(s.read("TEXTSPACESIZE = 2.5\n").textSpaceSize, 2.5);
  // One DPI line sets both createDpi and dpi.
  EXPECT_EQ(s.read("DPI = 400\n").createDpi, 400);
  EXPECT_EQ(RasterSettings.dpi, 400);
  // The word "ask" is stored as 0, while a number beyond the range is reported and gives 200.
  EXPECT_EQ(s.read("DPI = ask\n").createDpi, 0);
  EXPECT_EQ(s.read("DPI = 40000\n").createDpi, 200);
  EXPECT_EQ(s.reports(), 1);
  EXPECT_EQ(s.read("MAXIMAGEAREA = -1\n").maxImageArea, 973440000.0);
  // "none" is a valid value, stored as 0 and not reported; a negative number takes the default
  // area instead.
  EXPECT_EQ(s.read("MAXIMAGEAREA = none\n").maxImageArea, 0);
  EXPECT_EQ(s.reports(), 0);
  // "inf" would parse as a floating-point number, but it is refused like any other bad value.
  EXPECT_EQ(s.read("UNITSPERINCH = inf\n").unitsPerInch, 1);
  EXPECT_EQ(s.reports(), 1);
}

TEST(Config, OutputFormatDecidesTheOutputResolution) {
  ConfigSession s;
  // The same 600 ends as 300 when postscript is set before it and stays 600 when tif is set after
  // it.
  EXPECT_EQ(s.read("OUTPUTFORMAT = postscript\nOUTPUTDPI = 600\n").outputDpi, 300);
  EXPECT_EQ(s.read("OUTPUTDPI = 600\nOUTPUTFORMAT = tif\n").outputDpi, 600);
  EXPECT_EQ(RasterSettings.outputFormat, 10);
  EXPECT_EQ(s.read("OUTPUTDPI = 0\n").outputDpi, 200);
  EXPECT_EQ(s.reports(), 1);
}

TEST(Config, UnitsChangeHowLaterLengthsRead) {
  ConfigSession s;
  // The order of the lines matters. 2.54 is read before the units change and stays as written;
  // 25.4 is read after it as millimetres and stored as 25.4 / 25.4 = 1 inch. Two units per
  // millimetre make 2 * 25.4 = 50.8 per inch.
  const RastLayerState &r = s.read("TEXTMINSIZE = 2.54\nUNITSPERMM = 2\nTEXTMAXSIZE = 25.4\n");
  EXPECT_EQ(r.textMinCharSize, 2.54);
  EXPECT_DOUBLE_EQ(r.textMaxCharSize, 1.0);
  EXPECT_EQ(r.units, 2);
  EXPECT_DOUBLE_EQ(r.unitsPerInch, 50.8);
  // A factor of 0 is replaced by one unit per millimetre, which is 25.4 per inch.
  EXPECT_EQ(s.read("UNITSPERMM = 0\n").unitsPerInch, 25.4);
  EXPECT_EQ(s.reports(), 1);
  // Line widths stay in drawing units; their fallback follows the units.
  EXPECT_EQ(s.read("UNITSPERMM = 1\nLINEWIDTH = bypen\n").lineWidth, 0.25);
  EXPECT_EQ(RasterSettings.lineWidthFromPens, 1);
  // A width of 0 is refused. The replacement is 0.5 mm written in inches once millimetres are in
  // force, and 0.02 otherwise.
  EXPECT_EQ(s.read("UNITSPERMM = 1\nLINEWIDTH = 0\n").lineWidth, 0.5 / 25.4);
  EXPECT_EQ(s.read("LINEWIDTH = 0\n").lineWidth, 0.02);
  EXPECT_EQ(s.read("ALTLINEWIDTH = 3\n").altLineWidth, 3);
  EXPECT_EQ(RasterSettings.altWidthFromPens, 0);
  // A length that is negative, no number at all or too large for a double gives 0, which callers
  // can tell from a usable length.
  EXPECT_EQ(ParseConfigLength("-4", &RasterSettings), 0);
  EXPECT_EQ(ParseConfigLength("junk", &RasterSettings), 0);
  EXPECT_EQ(ParseConfigLength("1e999", &RasterSettings), 0);
}

TEST(Config, PaperSizes) {
  ConfigSession s;
  EXPECT_EQ(s.read("PAPERSIZE = A4\n").paperSize, 0); // inch units: A
  EXPECT_EQ(s.read("UNITSPERMM = 1\nPAPERSIZE = c\n").paperSize, 7);
  // A pair of numbers is a custom size, marked by -1. The millimetres are stored in inches: 210 /
  // 25.4 is about 8.268 and 297 / 25.4 about 11.693, within the tolerance below.
  const RastLayerState &r = s.read("UNITSPERMM = 1\nPAPERSIZE = 210,297\n");
  EXPECT_EQ(r.paperSize, -1);
  EXPECT_NEAR(r.paperWidth, 8.27, 0.005);
  EXPECT_NEAR(r.paperHeight, 11.69, 0.005);
  // A blank separates the pair as well as a comma does, and without a units line the numbers are
  // taken as inches.
  EXPECT_EQ(s.read("PAPERSIZE = 8.5 11\n").paperWidth, 8.5);
  // The name is unknown with millimetre units, so it is reported and a size from that set is used.
  EXPECT_EQ(s.read("UNITSPERMM = 1\nPAPERSIZE = letter\n").paperSize, 5);
  EXPECT_EQ(s.reports(), 1);
}

TEST(Config, Pens) {
  ConfigSession s;
  // Five bad lines: pens 0 and 256 lie outside 1 to 255, two keys carry no pen number, and the
  // last has a width of 0. None of them may use up an entry of the table.
  s.read("PENWIDTH0 = 0.1\nPENWIDTH256 = 0.1\nPENWIDTH = 0.1\nPENWIDTHX = 0.1\nPENWIDTH3 = 0\n");
  EXPECT_EQ(s.reports(), 5);
  EXPECT_EQ(RasterSettings.penTable[0].pen, 1);

  std::string many;
  // Pens 201 to 217 are one more than the table's 16 entries: pen 216 takes the last, at index 15,
  // and the line for pen 217 is reported.
  for (int i = 1; i <= 17; ++i) many += "PENWIDTH" + std::to_string(200 + i) + " = 0.5\n";
  const RastLayerState &r = s.read(many);
  EXPECT_EQ(s.reports(), 1); // the 17th
  EXPECT_EQ(r.penTable[15].pen, 216);
  EXPECT_EQ(r.penTable[0].pen, 201);

  // WIDTH works like PENWIDTH. Entries are filled in the order of the lines and not by pen number,
  // so pen 3 lands at index 0 while the default entry for pen 3 stays at index 2.
  const RastLayerState &w = s.read("WIDTH3 = 0.5\nPENWIDTH9 = 0.25\n");
  EXPECT_EQ(w.penTable[0].pen, 3);
  EXPECT_EQ(w.penTable[0].width, 0.5);
  EXPECT_EQ(w.penTable[1].pen, 9);
  EXPECT_EQ(w.penTable[2].pen, 3); // untouched default
  EXPECT_EQ(w.penTable[2].width, 0.03);

  // The millimetre key resets the pens, also those set before it; later pen
  // lines go on from the entries already counted.
  const RastLayerState &mm = s.read("WIDTH1 = 0.5\nPENWIDTH7 = 0.6\nUNITSPERMM = 1\nPENWIDTH5 = 2\n");
  EXPECT_EQ(mm.penTable[0].pen, 1);
  EXPECT_DOUBLE_EQ(mm.penTable[0].width, 0.25 / 25.4);
  EXPECT_EQ(mm.penTable[1].pen, 2);
  EXPECT_DOUBLE_EQ(mm.penTable[1].width, 0.5 / 25.4);
  EXPECT_EQ(mm.penTable[2].pen, 5);
  EXPECT_DOUBLE_EQ(mm.penTable[2].width, 2 / 25.4);
  EXPECT_EQ(mm.penTable[15].pen, 16);
  EXPECT_DOUBLE_EQ(mm.penTable[15].width, 4.0 / 25.4);
}

TEST(Config, Lists) {
  ConfigSession s;
  const RastLayerState &r = s.read("EXTENSIONS = tif, G4\t,cg4\n");
  ASSERT_NE(r.extensionList, nullptr);
  // Each item gets a leading dot and keeps its case, and the first one also becomes the default
  // extension. The tab is neither item nor separator, so it ends the list before cg4, without a
  // report.
  EXPECT_EQ(*r.extensionList, (std::vector<std::string>{".tif", ".G4"}));
  EXPECT_STREQ(r.defaultExt, ".tif");
  EXPECT_EQ(s.reports(), 0);

  s.read("EXTENSIONS = abcdefghijk,rnl\n");
  EXPECT_STREQ(RasterSettings.defaultExt, ".abcdefgh"); // cut to the field
  // An item of 21 characters is too long: it is reported and ends the list, so the tif after it is
  // not taken.
  s.read("EXTENSIONS = rnl " + std::string(21, 'x') + " tif\n");
  EXPECT_EQ(*RasterSettings.extensionList, std::vector<std::string>{".rnl"});
  EXPECT_EQ(s.reports(), 1);
  // The list ends before its first item, and an empty result does not replace the default list.
  s.read("EXTENSIONS = ,tif\n");
  EXPECT_EQ(RasterSettings.extensionList->size(), 6u); // the defaults stay
  EXPECT_EQ(s.reports(), 1);

  // The word and the zero are skipped without leaving a gap, so 0.3 moves up to index 2.
  const RastLayerState &t = s.read("TEXTSIZES = 0.1, 0.2 abc,0,0.3\n");
  EXPECT_EQ(t.textSizes[0], 0.1);
  EXPECT_EQ(t.textSizes[1], 0.2);
  EXPECT_EQ(t.textSizes[2], 0.3);
  EXPECT_EQ(t.textSizes[3], 0);
  // A character that is no item character ends the list.
  EXPECT_EQ(s.read("TEXTSIZES = 0.1,-1,0.3\n").textSizes[1], 0);
  // More sizes than the list takes are no error: the eighth is stored and nothing is reported.
  s.read("TEXTSIZES = 1 2 3 4 5 6 7 8 9 10\n");
  EXPECT_EQ(RasterSettings.textSizes[7], 8);
  EXPECT_EQ(s.reports(), 0);
  EXPECT_EQ(s.read("SAVEEXTENSION = tiff\n").saveExt, std::string(".tif"));
  // SAVEFORMAT also sets the save extension, which need not be the word in the file: "opt" gives
  // format 15 and ".ops".
  EXPECT_EQ(s.read("SAVEFORMAT = opt\n").saveFormat, 15);
  EXPECT_STREQ(RasterSettings.saveExt, ".ops");
  EXPECT_EQ(s.read("SAVEFORMAT = xyz\n").saveFormat, 10);
  EXPECT_EQ(s.reports(), 1);
}

TEST(Config, LongLinesAndLongKeys) {
  ConfigSession s;
  // A line of 3000 characters is read in pieces of 1021: the label keeps 155
  // characters, the rest of the line comes as lines without '='.
  const RastLayerState &r = s.read("OUTPUTLABEL = " + std::string(3000, 'x') + "\n");
  EXPECT_EQ(std::strlen(r.outputLabel), 155u);
  EXPECT_EQ(s.reports(), 2);
  s.read(std::string(600, 'K') + " = 1\n");
  EXPECT_EQ(s.reports(), 1);
  // With its key this line has 1016 characters, so it still fits into one piece and the value
  // arrives whole.
  EXPECT_EQ(s.read("OUTPUTTARGET = " + std::string(1000, 't') + "\n").outputTarget, std::string(1000, 't'));
  // Multi-byte text is never cut inside a character.
  const RastLayerState &u = s.read("PDFAUTHOR = " + std::string(254, 'a') + "\xc3\xa9\n");
  EXPECT_EQ(std::strlen(u.pdfAuthor), 254u);
}

TEST(Config, MissingFileLeavesTheDefaults) {
  ConfigSession s;
  s.read("COLOR = 9\n");
  // A missing file still counts as success. The colour of 9 from the read before is gone
  // afterwards, so the defaults are applied even though there is nothing to read.
  EXPECT_EQ(ReadConfigFileNamed(&RasterSettings, "/nonexistent/folder/vyrrast.cfg"), 1);
  EXPECT_EQ(RasterSettings.color, 1);
  EXPECT_NE(s.take().find("Configuration file /nonexistent/folder/vyrrast.cfg not found, using default values.\n"),
            std::string::npos);
}

TEST(Config, TheShippedFileGivesTheDefaults) {
  ConfigSession s;
  const auto shipped = std::filesystem::path(KORVANE_SOURCE_DIR) / "data" / "vyrrast.cfg";
  ASSERT_TRUE(std::filesystem::exists(shipped));
  std::ifstream in(shipped);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const RastLayerState &r = s.read(text);
  EXPECT_EQ(s.output, "");
  const RastLayerState d = defaults();
  // Every key is in the file.
  for (const KeywordEntry *k = ConfigKeyTable; k->name != nullptr; ++k) {
    if (std::strcmp(k->name, "Obsolete") == 0) continue;
    // Pen keys are followed by a pen number, so " =" cannot be asked for directly after the name.
    // The name itself comes from the main catalogue, which needs the session to have loaded it.
    const bool pen = std::strcmp(k->name, PromptText(666)) == 0;
    // The newline in front makes sure the key starts a line; a longer key ending in the same
    // letters would otherwise satisfy the search.
    EXPECT_NE(text.find(std::string("\n") + k->name + (pen ? "" : " =")), std::string::npos) << k->name;
  }
  EXPECT_EQ(*r.extensionList, *d.extensionList);
  for (int k = 0; k < kPenCount; ++k) {
    EXPECT_EQ(r.penTable[k].pen, d.penTable[k].pen);
    // Widths are compared with a small tolerance because the file gives them as decimal text.
    EXPECT_DOUBLE_EQ(r.penTable[k].width, d.penTable[k].width);
  }
  expectSameFields(r, d);
  // These settings are not part of the record, so expectSameFields cannot see them.
  EXPECT_STREQ(HatchLayerName, "VyrHatches");
  EXPECT_STREQ(LinestyleLayerName, "VyrLinestyles");
  EXPECT_EQ(ConvertOptionValue, 18);
  EXPECT_EQ(KeepVectors, 1);
}

TEST(Config, SettingsBesideTheRecordSurviveARead) {
  ConfigSession s;
  s.read("CONVERTOPTION = 30\nHATCHLAYER = Hatch\nERASEBURNTENTITIES = no\n");
  // An empty file returns the record to its defaults, but the values checked next must stay as the
  // first read left them.
  s.read("");
  EXPECT_EQ(ConvertOptionValue, 30);
  EXPECT_STREQ(HatchLayerName, "Hatch");
  // "Erase: no" is stored as 0, and the "yes" in the last line brings back 1.
  EXPECT_EQ(KeepVectors, 0);
  // Puts the shipped values back, since these settings would otherwise carry over into later tests
  // of the same process.
  s.read("CONVERTOPTION = 18\nHATCHLAYER = VyrHatches\nERASEBURNTENTITIES = yes\n");
}

TEST(Config, FoldersAndFiles) {
  ConfigSession s;
  const auto dir = shelltest::scratch("folders");
  const RastLayerState &r = s.read("FOLDER = " + dir.string() + "\n");
  // The folder is stored with a closing slash, which the file did not give.
  EXPECT_EQ(r.folder, dir.string() + "/");
  EXPECT_EQ(s.reports(), 0);
  // Here the parent folder is missing too, and that is what makes the line a bad one; a missing
  // last folder alone is accepted further down.
  s.read("FOLDER = " + dir.string() + "/missing/deeper\n");
  EXPECT_EQ(s.reports(), 1);

  // The user data folder, and a folder that cannot be written replaced by
  // the documents folder.
  const auto docs = shelltest::scratch("documents");
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  const std::string user = s.read("FOLDER = userdata\n").folder;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // path begins with the documents folder.
  EXPECT_EQ(user.rfind(docs.string() + "/", 0), 0u) << user;
  EXPECT_EQ(user.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(user));
  // Accepted (its parent exists) but not there to write in.
  EXPECT_EQ(s.read("FOLDER = " + dir.string() + "/notyet\n").folder, docs.string() + "/");
  EXPECT_EQ(s.reports(), 0);
  unsetenv("XDG_DOCUMENTS_DIR");

  const auto font = dir / "font.icr";
  std::ofstream(font) << "font";
  // Empties the recognition lists so that the entries checked below come from this read alone.
  textFreeLists();
  // Each list gets one file that exists and one that does not; the missing ones are left out
  // without a report.
  s.read("TEXTFONT = " + font.string() + "\nTEXTFONT = " + (dir / "none.icr").string() + "\nTEXTDICTIONARY = " +
         font.string() + "\nTEXTDICTIONARY = " + (dir / "none.dic").string() + "\nTEXTAMBIGUOUS = rn=m\n" +
         "TEXTSIMFILE = " + font.string() + "\n");
  EXPECT_EQ(s.reports(), 0);
  // The recognition lists themselves take the values, marked to be opened.
  TextRecognitionLists *lists = textLists();
  ASSERT_NE(lists->configuredFontList, nullptr);
  EXPECT_EQ(lists->configuredFontList->path, font.string());
  EXPECT_EQ(lists->configuredFontList->flags, ICRF_OPEN);
  EXPECT_EQ(lists->configuredFontList->next, nullptr);
  ASSERT_EQ(lists->dictionaryCount, 1);
  EXPECT_EQ(lists->dictionaryList[0], font.string());
  ASSERT_NE(lists->ambiguousTable, nullptr);
  EXPECT_STREQ(lists->ambiguousTable[0], "rn=m");
  EXPECT_EQ(RasterSettings.textSimFile, font.string());
  // A longer string keeps its first eight characters, with no report.
  s.read("TEXTAMBIGUOUS = abcdefghi\n");
  EXPECT_EQ(s.reports(), 0);
  // Index 1, because reading again adds to the recognition lists: the "rn=m" of the earlier read
  // is still at index 0.
  EXPECT_STREQ(lists->ambiguousTable[1], "abcdefgh");
  textFreeLists();
}

TEST(Config, DisablingACommandByItsLocalName) {
  ConfigSession s;
  s.read("DISABLECOMMAND = nosuchcommand\n");
  EXPECT_EQ(s.reports(), 1);
  CommandEntry *row = nullptr;
  for (CommandEntry &e : CommandTable)
    if (std::strcmp(e.globalName, "GERASE") == 0) row = &e;
  ASSERT_NE(row, nullptr);
  // The local name is changed for this test and put back below, as the command table is shared by
  // the whole process.
  const char *local = row->localName;
  row->localName = "C:GERASE";
  // Matches "C:GERASE" although the case differs and the "C:" is left out. The entry's state then
  // becomes 2, and the test sets it back to 1.
  s.read("DISABLECOMMAND = gErase\n");
  EXPECT_EQ(s.reports(), 0);
  EXPECT_EQ(row->enableState, 2);
  row->enableState = 1;
  row->localName = local;
}

TEST(Config, TheModuleReadsTheShippedFileAtStartUp) {
  PluginSession s("");
  // No text is read by the test itself here: loading the plug-in is enough to read the file, so
  // the session's transcript is checked.
  EXPECT_EQ(count(s.session.transcript(), kReport), 0) << s.session.transcript();
  EXPECT_EQ(s.session.transcript().find("not found, using default values"), std::string::npos);
  EXPECT_EQ(RasterSettings.color, 1);
  EXPECT_EQ(RasterSettings.saveFormat, 10);
  ASSERT_NE(RasterSettings.extensionList, nullptr);
  EXPECT_EQ(RasterSettings.extensionList->front(), ".cg4");
}

TEST(Config, EveryAllocationFailingInTurn) {
  ConfigSession s;
  const auto path = shelltest::scratch("sweep") / "vyrrast.cfg";
  // The lines make the reader build lists, pens and a report, so that refusals strike at different
  // places. The dictionary path names this very file, which is sure to exist.
  std::ofstream(path) << "COLOR = 5\nEXTENSIONS = tif g4 cg4\nPENWIDTH3 = 0.5\nTEXTWORDS = a b c\nNOSUCHKEY = 1\n"
                         "TEXTDICTIONARY = " << path.string() << "\nHIGHLIGHTCOLOR = 6\n";
  textFreeLists();
  long n = 0;
  for (;; ++n) {
    // Stops the test if the reader never gets through, which would otherwise loop for ever.
    ASSERT_LT(n, 5000);
    // 77 is neither the default colour nor the one in the file, so finding it afterwards proves
    // that the record was not touched.
    RasterSettings.color = 77;
    testsupport::allocationsLeft = n;
    const int result = ReadConfigFileNamed(&RasterSettings, path.c_str());
    // A negative counter means that an allocation was refused. It has to be read before the next
    // line switches the failures off for the checks.
    const bool failed = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    if (!failed) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(RasterSettings.color, 5);
      EXPECT_EQ(RasterSettings.highlightColor, 6);
      // The first run without a refusal ends the sweep: all smaller budgets have been tried by
      // then.
      break;
    }
    // Either the defaults failed (nothing changed) or the reading stopped.
    if (result == 0) {
      EXPECT_EQ(RasterSettings.color, 77) << n;
    }
  }
  // Shows that at least one run did have an allocation refused.
  EXPECT_GT(n, 0);
  textFreeLists();
}
