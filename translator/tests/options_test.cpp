// The driver's argument vector, key and extension lookup, and status texts.
#include <gtest/gtest.h>

#include "korvane/rio/formatkeys.h"
#include "translator/tests/translator_support.h"

namespace {

using translatortest::Messages;

struct Parsed {
  int32_t ok;
  std::vector<std::string> messages;
  TranslateRequest request;
  std::vector<std::string> after;  // the vector as the parser left it
  std::vector<std::string> args;   // what the request's names point into
};

// Runs the parser on its own copy of the arguments and gathers what it returned, showed and
// changed. The strings travel with the result, because the request's names point into them.
Parsed parse(std::vector<std::string> args) {
  Messages messages;
  Parsed p;
  p.args = std::move(args);
  // The program name takes element 0, so the first real argument is element 1. It must go in
  // before the pointers are taken, as inserting moves the strings.
  p.args.insert(p.args.begin(), "imgconvert");
  std::vector<char*> argv;
  // The pointers are to writable characters, since the parser lower-cases options and keys in
  // place. No null pointer closes the list, so the count is its only end.
  for (std::string& s : p.args) argv.push_back(s.data());
  p.ok = ParseTranslateOptions(int32_t(argv.size()), argv.data(), &p.request);
  p.messages = messages.texts();
  // Read after the parser has run, so these copies show its changes to the vector.
  for (char* a : argv) p.after.push_back(a);
  return p;
}

struct RefusalCase {
  std::vector<std::string> args;
  const char* message;
};

TEST(TranslateOptions, RefusalsShowOneMessageEach) {
  // An option in last place is refused for its missing argument before its name is looked at, so
  // even "-zap" gets that text, and so does "-ext", which takes no value. A number must be plain
  // decimal: strtod would read "0x100" as 256, which lies in the range, yet it is refused. Both
  // limits are exact, as 49.99 and 10000.5 show.
  const RefusalCase cases[] = {
      {{"a.g4", "b.rnl", "-ext"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-rof"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-dpi"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-xdpi"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-ydpi"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-odpi"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-rot"}, "'-' option requires an argument"},
      {{"a.g4", "b.rnl", "-zap"}, "'-' option requires an argument"},
      {{"a.g4", "-zap", "1", "b.rnl"}, "unrecognized option"},
      {{"a.g4", "-", "1", "b.rnl"}, "unrecognized option"},
      {{"-dpi", "49.99", "a", "b.g4"}, "-dpi option requires a resolution"},
      {{"-dpi", "10001", "a", "b.g4"}, "-dpi option requires a resolution"},
      {{"-dpi", "abc", "a", "b.g4"}, "-dpi option requires a resolution"},
      {{"-dpi", "0x100", "a", "b.g4"}, "-dpi option requires a resolution"},
      {{"-dpi", "inf", "a", "b.g4"}, "-dpi option requires a resolution"},
      {{"-xdpi", "49", "a", "b.g4"}, "-xdpi option requires a resolution from 50 to 10000"},
      {{"-xdpi", "1e5", "a", "b.g4"}, "-xdpi option requires a resolution from 50 to 10000"},
      {{"-ydpi", "", "a", "b.g4"}, "-ydpi option requires a resolution from 50 to 10000"},
      {{"-ydpi", "-300", "a", "b.g4"}, "-ydpi option requires a resolution from 50 to 10000"},
      {{"-odpi", "10000.5", "a", "b.g4"}, "-odpi option requires a resolution from 50 to 10000"},
      {{"-odpi", "nan", "a", "b.g4"}, "-odpi option requires a resolution from 50 to 10000"},
      {{"-rot", "45", "a", "b.g4"}, "-rot option requires an angle of 0, 90, 180, or 270"},
      {{"-rot", "-90", "a", "b.g4"}, "-rot option requires an angle of 0, 90, 180, or 270"},
      {{"-rot", "1e300", "a", "b.g4"}, "-rot option requires an angle of 0, 90, 180, or 270"},
      {{"a", "b.g4", "c.g4"}, "Too many file names"},
      {{"a.g4", "a.g4"}, "Input file and output file must have different names"},
      {{"-rof", "pcl", "a.g4", "LPT1"}, "Printer port only supported for large format plotters"},
      {{"-rof", "ps", "a.g4", "lpt3"}, "Printer port only supported for large format plotters"},
      {{"a.g4"}, "Input and output filenames required"},
      {{"-rof", "rtl"}, "Input and output filenames required"},
      {{}, "Input and output filenames required"},
  };
  for (const RefusalCase& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    Parsed p = parse(c.args);
    EXPECT_EQ(p.ok, 0);
    // Comparing the whole list also proves that parsing stops at the first refusal and adds no
    // second text.
    EXPECT_EQ(p.messages, std::vector<std::string>{c.message});
  }
}

TEST(TranslateOptions, ValuesAndNamesLandInTheRequest) {
  // The resolutions 50 and 10000 are the two limits and are accepted. " +300.5xyz" shows how a
  // number is read: leading space and sign are skipped and letters after it ignored, leaving
  // 300.5.
  Parsed p = parse({"-ROF", "TIFFG3", "-dpi", "50", "-xdpi", "10000", "-ydpi", " +300.5xyz",
                    "-rot", "90.9", "-ext", "In/Plan.TIF", "Out/Dir.X/PLAN.TIF"});
  ASSERT_EQ(p.ok, 1);
  EXPECT_TRUE(p.messages.empty());
  const TranslateRequest& r = p.request;
  EXPECT_EQ(r.outputFormat, 23);
  EXPECT_EQ(r.dpi, 50);
  EXPECT_EQ(r.xdpi, 10000);
  EXPECT_EQ(r.ydpi, 300.5);
  // The fraction is dropped before the angle is compared, so 90.9 counts as 90.
  EXPECT_EQ(r.rotation, 90);
  // -ext is a switch: the element after it is taken as the input name, not as its value.
  EXPECT_EQ(r.extension, 1);
  EXPECT_EQ(r.port, 0);
  EXPECT_STREQ(r.inputName, "In/Plan.TIF");
  // The output name is kept as given: on Linux another case is another file.
  EXPECT_STREQ(r.outputName, "Out/Dir.X/PLAN.TIF");
  // Option and key are lower-cased in the caller's own strings, while the two file names keep
  // their case.
  EXPECT_EQ(p.after[1], "-rof");
  EXPECT_EQ(p.after[2], "tiffg3");
}

TEST(TranslateOptions, LaterValuesWinAndOdpiSetsBothAxes) {
  // -odpi sets both axes to 300 and the later -ydpi replaces only one of them. Likewise an unknown
  // key after a good one wipes the format back to 0, and the last angle counts.
  Parsed p = parse({"a", "-odpi", "300", "-ydpi", "400", "b.g4", "-rof", "rnl", "-rof", "cit",
                    "-rot", "180", "-rot", "0"});
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(p.request.xdpi, 300);
  EXPECT_EQ(p.request.ydpi, 400);
  EXPECT_EQ(p.request.outputFormat, 0);  // "cit" is no key, and no message
  EXPECT_EQ(p.request.rotation, 0);
}

TEST(TranslateOptions, ValueOptionTakesTheNextElementWhateverItHolds) {
  // "-dpi" is consumed here as the key for -rof. It matches no key, so the format is 0, and "a"
  // and "b.g4" are left as the two names.
  Parsed p = parse({"-rof", "-dpi", "a", "b.g4"});
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(p.request.outputFormat, 0);
  EXPECT_EQ(p.request.dpi, 0);
}

TEST(TranslateOptions, NamesDifferingInCaseAreDifferentNames) {
  // The parser compares the names exactly; the same text twice is refused, but a difference in
  // case is enough to pass.
  Parsed p = parse({"A.G4", "a.g4"});
  EXPECT_EQ(p.ok, 1);
  EXPECT_TRUE(p.messages.empty());
}

TEST(TranslateOptions, PortNamesAndTheFormatCheckBeforeThem) {
  Parsed before = parse({"-rof", "rtl", "a.g4", "LPT2"});
  ASSERT_EQ(before.ok, 1);
  EXPECT_EQ(before.request.port, 2);
  EXPECT_STREQ(before.request.outputName, "LPT2");
  // A "-rof" after the port name is not seen by the port check.
  Parsed after = parse({"a.g4", "Lpt1", "-rof", "pcl"});
  ASSERT_EQ(after.ok, 1);
  EXPECT_EQ(after.request.port, 1);
  EXPECT_EQ(after.request.outputFormat, 14);
  EXPECT_EQ(parse({"a.g4", "lpt4"}).request.port, 0);
  // Only the bare name is a port; with a folder in front it is an ordinary file name.
  EXPECT_EQ(parse({"a.g4", "dir/lpt1"}).request.port, 0);
}

TEST(FormatKeys, KeysExtensionsAndCase) {
  struct Case {
    const char* name;
    rioFormatId format;
  };
  // The text after the last dot decides, so "a.b.pcx" is 20. The dot must lie in the last part of
  // the path and have something before it: "dir.pcx/plan", ".pcx" and "dir/.pcx" all give 0.
  const Case names[] = {
      {"plan.pcl", 14},   {"x.RNL", 3},       {"x.g3", 4},       {"x.G4", 5},
      {"x.vyrg3", 4},     {"x.vyrg4", 5},     {"x.cg4", 6},      {"x.cal", 6},
      {"x.gp4", 6},       {"x.mil", 6},       {"x.calsg4", 6},   {"x.rlc", 7},
      {"x.ps", 9},        {"x.rtl", 8},       {"x.tif", 10},     {"x.TIFF", 10},
      {"x.tiffg4", 10},   {"x.tiffg3", 23},   {"x.tiffu", 22},   {"x.jdl", 11},
      {"x.crf", 12},      {"x.ccrf", 12},     {"x.vbf", 16},     {"x.opt", 15},
      {"x.pcx", 20},      {"x.rle", 21},      {"x.nkk", 21},     {"x.grphtec", 24},
      {"x.img", 25},      {"x.tiled", 27},    {"x.jd4", 28},     {"x.hpg", 29},
      {"x.tg4", 31},      {"x.c4", 32},       {"x.b4", 33},      {"a.b.pcx", 20},
      {"x.cit", 0},       {"x.", 0},          {".pcx", 0},       {"pcx", 0},
      {"", 0},            {"dir.pcx/plan", 0}, {"dir/.pcx", 0},  {"dir.x/a.G4", 5},
  };
  for (const Case& c : names) {
    SCOPED_TRACE(c.name);
    std::string before = c.name;
    EXPECT_EQ(FormatCodeFromName(c.name), c.format);
  }
  EXPECT_EQ(FormatCodeFromName(nullptr), 0);
  // An array, not a pointer to a literal, because the lookup writes the lower-case letters back
  // into it.
  char key[] = "TiFfU";
  EXPECT_EQ(FormatCodeFromKey(key), 22);
  EXPECT_STREQ(key, "tiffu");
  char none[] = "";
  EXPECT_EQ(FormatCodeFromKey(none), 0);
  // Every key of the table is found as itself.
  for (const TranslateFormatKey& k : translateFormatKeys) {
    // A writable copy, for the same reason. A key listed twice with different formats would fail
    // here, since a lookup can return only one of them.
    std::string copy = k.key;
    EXPECT_EQ(FormatCodeFromKey(copy.data()), k.format) << k.key;
  }
}

TEST(FormatKeys, LowerCasingTouchesLettersOnly) {
  // The last two bytes lie above the ASCII range and must come through unchanged, whatever a
  // locale might consider a capital letter.
  char text[] = "AZaz09-_.\xc4\xd6";
  LowerCaseAscii(text);
  EXPECT_STREQ(text, "azaz09-_.\xc4\xd6");
}

TEST(TranslateErrorTexts, MessageBoxCaptionAndIcon) {
  Messages m;
  ShowTranslateError("Cannot open input file");
  ASSERT_EQ(m.shown.size(), 1u);
  EXPECT_EQ(m.shown[0].caption, "Imgconvert Error");
  EXPECT_EQ(m.shown[0].text, "Cannot open input file");
  EXPECT_EQ(m.shown[0].style, MB_OK | MB_ICONWARNING);
  // A notice is no error: its own caption and icon.
  ShowTranslateNotice("a.tif: only page 1 of 2 translated; 1 page not translated");
  // The collector still holds the error, so the notice is the second entry.
  ASSERT_EQ(m.shown.size(), 2u);
  EXPECT_EQ(m.shown[1].caption, "Imgconvert");
  EXPECT_EQ(m.shown[1].style, MB_OK | MB_ICONINFORMATION);
}

}  // namespace
