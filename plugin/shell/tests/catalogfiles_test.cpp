// The shipped catalogues: compiled at build time into the program's support
// folder, they read back text for text as their sources give them; every
// number the plug-in's code asks for has a text; every text the code formats
// has the conversions its callers pass; the module finds and loads both
// through the host's support path, and a missing or damaged one is reported.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace fs = std::filesystem;

namespace {

// Checks the catalogues from three sides: their text sources read by a small parser here, the
// compiled files read by the plug-in's own reader, and the plug-in's C++ sources scanned as plain
// text. A Catalogue pairs the first two for one name. The scans turn calls found by regular
// expressions into Lookup records, whose numbers are then looked up in those pairs. The loading
// tests take the other road: they create a Session for a chosen program folder first and then call
// the module's loaders, which take no path.
fs::path source() { return fs::path(KORVANE_SOURCE_DIR); }
// The build folder holds the scratch folder the tests are given.
fs::path build() { return fs::path(KORVANE_TEST_TMP).parent_path(); }
using catalogtest::programDir;

// The catalogue source read on its own terms: "number text" lines with
// \n, \t and \\ escapes; '#' lines and blank lines are comments.
std::map<int, std::string> readSource(const fs::path &path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::map<int, std::string> texts;
  std::string line;
  // The blank and the text are optional, so "12" alone gives text 12 as an empty string. Only the
  // first blank separates: "7  x" gives " x".
  const std::regex form(R"(^(\d+)(?: (.*))?$)");
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, form)) << line;
    std::string text;
    const std::string raw = m[2];
    for (size_t i = 0; i < raw.size(); ++i) {
      // An unknown escape yields the escaped character itself, which is also how a doubled
      // backslash becomes one. A backslash that ends the line has nothing to escape and is kept.
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const char c = raw[++i];
        text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        text += raw[i];
      }
    }
    // emplace does not overwrite, so a number given twice makes .second false and the first text
    // stays in the map.
    EXPECT_TRUE(texts.emplace(std::stoi(m[1]), text).second) << "twice: " << m[1];
  }
  return texts;
}

// The file is closed before the table is handed back, so the table must hold its texts
// independently of the stream. Null comes back when the file does not open or the reader gives no
// table; callers assert on it before use.
std::unique_ptr<PromptTable> readCompiled(const fs::path &path) {
  std::FILE *f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr) << path;
  if (f == nullptr) return nullptr;
  auto table = LoadPromptTable(f);
  std::fclose(f);
  return table;
}

// A number the source leaves out is absent from the map, but takes up an empty text in the table.
struct Catalogue {
  std::map<int, std::string> source;
  std::unique_ptr<PromptTable> table;
};

// Failures in here are recorded without stopping the test, so the caller has to check that table
// is set.
Catalogue load(const std::string &name) {
  Catalogue c;
  c.source = readSource(source() / "data" / "catalog" / (name + ".txt"));
  c.table = readCompiled(programDir() / "data" / (name + ".pmt"));
  return c;
}

TEST(ShippedCatalogues, CompiledFilesReadBackTextForText) {
  for (const std::string name : {"brel", "breldlg"}) {
    Catalogue c = load(name);
    ASSERT_TRUE(c.table) << name;
    // Guards the next line: rbegin() of an empty map must not be dereferenced.
    ASSERT_FALSE(c.source.empty());
    // The table is indexed from 0, so its count is the highest number plus one, gaps included:
    // numbers 0, 2 and 3 give a count of 4.
    EXPECT_EQ(c.table->count, c.source.rbegin()->first + 1) << name;
    for (int n = 0; n < c.table->count; ++n) {
      const auto found = c.source.find(n);
      EXPECT_EQ(std::string(c.table->texts[n]), found == c.source.end() ? "" : found->second)
          << name << " text " << n;
    }
  }
}

// The plug-in's sources (tests left out), each as one string.
std::vector<std::pair<fs::path, std::string>> pluginSources() {
  // Whole files are kept, not only the calls, because numberOf searches the same text for the
  // constant behind a name.
  std::vector<std::pair<fs::path, std::string>> files;
  for (const auto &entry : fs::recursive_directory_iterator(source() / "plugin")) {
    const fs::path &p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
    // Tests ask for numbers that have no text on purpose, such as PromptText(100000) below, and
    // would fail the check on the shipped code.
    if (p.string().find("/tests/") != std::string::npos) continue;
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    files.emplace_back(p, text.str());
  }
  return files;
}

// A catalogue number written as a literal or as a constant of the same file
// ("constexpr int kTextName = 740;"); -1 when it is neither.
int numberOf(const std::string &expression, const std::string &file) {
  // An expression such as "kFirst + 1" matches neither pattern and gives -1.
  const std::regex literal(R"(^\s*(\d+)\s*$)"), name(R"(^\s*(\w+)\s*$)");
  std::smatch m;
  if (std::regex_match(expression, m, literal)) return std::stoi(m[1]);
  if (!std::regex_match(expression, m, name)) return -1;
  // The name consists of word characters only, so it can be put into the pattern without escaping.
  // The search takes the first such definition in the file, whatever its scope.
  const std::regex constant("\\b(?:constexpr|const)\\s+(?:int|int32_t|short)\\s+" + std::string(m[1]) +
                            R"(\s*=\s*(\d+)\s*;)");
  std::smatch c;
  return std::regex_search(file, c, constant) ? std::stoi(c[1]) : -1;
}

// The number is -1 when the call was recognised but its argument could not be resolved; lookupIn
// then returns false and its callers drop the record.
struct Lookup {
  std::string catalogue; // brel or breldlg
  int number;
};

// "PromptText(N)", "DlgPromptText(N)" or "GetPromptText(MainPromptTable, N)"
// with N a literal or a named constant.
bool lookupIn(const std::string &expression, const std::string &file, Lookup *out) {
  // The argument may hold no parentheses, so a call with a nested call inside is not recognised.
  // Whether the Dlg group took part in the match decides the catalogue.
  const std::regex call(R"(^\s*(Dlg)?PromptText\(([^()]*)\)\s*$)");
  const std::regex table(R"(^\s*GetPromptText\(\s*(Main|Dialog)PromptTable\s*,([^()]*)\)\s*$)");
  std::smatch m;
  if (std::regex_match(expression, m, call)) {
    *out = {m[1].matched ? "breldlg" : "brel", numberOf(m[2], file)};
  } else if (std::regex_match(expression, m, table)) {
    *out = {m[1] == "Dialog" ? "breldlg" : "brel", numberOf(m[2], file)};
  } else {
    return false;
  }
  // A number known only at run time cannot be checked from the text, so it counts as no lookup
  // even though out has been written.
  return out->number >= 0;
}

// The arguments of the call whose '(' is at open, split at top-level commas.
std::vector<std::string> arguments(const std::string &s, size_t open) {
  // Starts with one empty argument, so "f()" also gives a list of one. For (out, PromptText(5),
  // "a,b") the result is: out, PromptText(5) and the marker "...", with blanks kept.
  std::vector<std::string> args(1);
  int depth = 0;
  for (size_t i = open + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') { // a literal counts as a marker of its kind
      size_t j = i + 1;
      while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
      // Commas and brackets inside a literal would upset the splitting, so its content is
      // replaced. The quotes stay, because the formatting test recognises a string argument by
      // this marker.
      args.back() += std::string(1, c) + "..." + c;
      // Leaves i on the closing quote; the loop's own step then moves past it.
      i = j;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      // At depth 0 this bracket closes the call itself and ends the scan. Otherwise it closes an
      // inner level and is added to the argument below.
      if (depth-- == 0) break;
    }
    if (c == ',' && depth == 0) args.emplace_back();
    else args.back() += c;
  }
  return args;
}

std::vector<Lookup> lookupsInCode() {
  std::vector<Lookup> used;
  // The leading word boundary keeps the first form from matching the tail of GetPromptText, which
  // the second form handles together with its table argument.
  const std::regex call(R"(\b(?:Dlg)?PromptText\([^()]*\)|\bGetPromptText\(\s*(?:Main|Dialog)PromptTable\s*,[^()]*\))");
  for (const auto &[path, s] : pluginSources()) {
    for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
      Lookup l;
      // The file's text goes along so that named constants resolve. Declarations such as
      // "PromptText(int n)" match the pattern but give no number and fall out here.
      if (lookupIn(it->str(), s, &l)) used.push_back(l);
    }
  }
  return used;
}

TEST(ShippedCatalogues, EveryNumberTheCodeAsksForHasAText) {
  const auto used = lookupsInCode();
  // With no lookups found the loop below would pass without checking anything.
  EXPECT_FALSE(used.empty());
  std::map<std::string, std::map<int, std::string>> sources;
  for (const std::string name : {"brel", "breldlg"})
    sources[name] = readSource(source() / "data" / "catalog" / (name + ".txt"));
  for (const auto &[name, n] : used) {
    const auto found = sources[name].find(n);
    // An empty text counts as missing, since a gap in the numbering reads back from the table as
    // an empty string too.
    EXPECT_TRUE(found != sources[name].end() && !found->second.empty()) << name << " text " << n;
  }
}

// Every call that formats a catalogue text passes at least the arguments
// the text's conversions take, and literal arguments of the kinds they ask.
TEST(ShippedCatalogues, FormattingCallsPassWhatTheirTextsTake) {
  Catalogue main = load("brel"), dialog = load("breldlg");
  ASSERT_TRUE(main.table && dialog.table);
  const std::regex call(R"(\b(PrintText|FormatText|FormatTextInto)\s*\()");
  int checked = 0;
  for (const auto &[path, s] : pluginSources()) {
    for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
      // The pattern ends with the parenthesis, so the last matched character is where arguments()
      // has to start.
      const size_t open = it->position() + it->length() - 1;
      const std::vector<std::string> args = arguments(s, open);
      // FormatTextInto takes two arguments before its format; the other two functions take the
      // format first.
      const size_t formatAt = (*it)[1] == "FormatTextInto" ? 2 : 0;
      if (args.size() <= formatAt) continue;
      Lookup l;
      // Formats that are not catalogue lookups with a known number are passed over.
      if (!lookupIn(args[formatAt], s, &l)) continue;
      const PromptTable *table = l.catalogue == "brel" ? main.table.get() : dialog.table.get();
      ASSERT_LT(l.number, table->count) << path << ": " << args[formatAt];
      std::vector<FormatArg::Kind> kinds;
      const char *text = table->texts[l.number];
      ASSERT_TRUE(FormatConversions(text, &kinds)) << path << ": " << text;
      // Counts what follows the format: FormatTextInto with four arguments has its format at index
      // 2, which leaves one.
      const size_t given = args.size() - formatAt - 1;
      EXPECT_GE(given, kinds.size()) << path << ": " << l.catalogue << " text " << l.number << " \"" << text << "\"";
      for (size_t k = 0; k < kinds.size() && k < given; ++k) {
        const std::string &a = args[formatAt + 1 + k];
        // Only arguments whose kind shows in the text are judged. A plain variable is neither
        // string nor number here and passes, and a number literal is refused only where the text
        // wants a string.
        const bool isString = a.find("\"...\"") != std::string::npos || a.find("c_str()") != std::string::npos;
        const bool isNumber = std::regex_match(a, std::regex(R"(\s*-?\d+(\.\d*)?\s*)"));
        if (isString) {
          EXPECT_EQ(kinds[k], FormatArg::Text) << path << ": " << text << " argument " << a;
        }
        if (isNumber && kinds[k] == FormatArg::Text) {
          ADD_FAILURE() << path << ": " << text << " argument " << a;
        }
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(ShippedCatalogues, FormattedTextsHaveTheirCallersConversions) {
  std::ifstream in(source() / "data" / "catalog" / "formats.txt");
  ASSERT_TRUE(in);
  Catalogue main = load("brel"), dialog = load("breldlg");
  ASSERT_TRUE(main.table && dialog.table);
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string which, kinds;
    // Each line holds a catalogue, a number and one letter for each conversion: "dialog 12 sd"
    // expects a string and then an integer.
    int n = -1;
    fields >> which >> n >> kinds;
    ASSERT_TRUE(which == "main" || which == "dialog") << line;
    const PromptTable *table = which == "main" ? main.table.get() : dialog.table.get();
    ASSERT_TRUE(n >= 0 && n < table->count) << line;
    std::vector<FormatArg::Kind> expected;
    // A lone "-" stands for a text without conversions and becomes an empty list.
    for (char k : kinds == "-" ? std::string() : kinds) {
      ASSERT_TRUE(k == 's' || k == 'd' || k == 'f') << line;
      expected.push_back(k == 's' ? FormatArg::Text : k == 'd' ? FormatArg::Int : FormatArg::Real);
    }
    std::vector<FormatArg::Kind> got;
    EXPECT_TRUE(FormatConversions(table->texts[n], &got)) << line << ": " << table->texts[n];
    // Kinds, order and count must all agree, whereas the scan of the calls above lets a call pass
    // extra arguments.
    EXPECT_EQ(got, expected) << line << ": " << table->texts[n];
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

using catalogtest::Session;

TEST(CatalogueLoading, BothCataloguesLoadFromTheSupportPath) {
  Session s(programDir());
  ASSERT_EQ(LoadDialogPrompts(), 1) << s.out;
  ASSERT_EQ(LoadMainPrompts(), 1) << s.out;
  EXPECT_STREQ(PromptText(353), "C:GTRACE");
  EXPECT_STREQ(PromptText(1213), "C:GPDFSAVE");
  EXPECT_STREQ(PromptText(184), "POLYLINE");
  EXPECT_STREQ(DlgPromptText(181), "Raster editor");
  EXPECT_STREQ(PromptText(100000), "Prompt out of range of table!");
  EXPECT_STREQ(DlgPromptText(-1), "Prompt out of range of table!");
  // Neither a successful load nor a lookup outside the table may write to the command line.
  EXPECT_EQ(s.out, "");
}

TEST(CatalogueLoading, MissingCatalogueIsReported) {
  // A program folder without catalogues; the repository's data/ holds none.
  const fs::path empty = catalogtest::scratch("no-catalogues");
  ASSERT_FALSE(fs::exists(source() / "data" / "breldlg.pmt"));
  // A support path inherited from the environment could lead to a real catalogue and let the load
  // succeed.
  unsetenv("KORVANE_SUPPORT_PATH");
  Session s(empty);
  EXPECT_EQ(LoadDialogPrompts(), 0);
  EXPECT_EQ(s.out, "vyr_FindFile() cannot find breldlg.pmt.\n");
}

TEST(CatalogueLoading, DamagedCatalogueIsReportedOnBothOutputs) {
  const fs::path program = catalogtest::scratch("damaged");
  fs::create_directories(program / "data");
  catalogtest::writeBytes(program / "data" / "breldlg.pmt", "not a catalogue");
  Session s(program);
  // Capturing starts after the session is set up, so only the loader's own output is compared.
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadDialogPrompts(), 0);
  const std::string stdoutText = testing::internal::GetCapturedStdout();
  const std::string message = "ERROR: breldlg.pmt: Initialization of prompt table failed.\n";
  EXPECT_EQ(s.out, message);
  EXPECT_EQ(stdoutText, message);
}

TEST(CatalogueLoading, LoadingAgainKeepsEarlierTextsValid) {
  Session s(programDir());
  ASSERT_EQ(LoadDialogPrompts(), 1);
  const char *before = DlgPromptText(181);
  ASSERT_EQ(LoadDialogPrompts(), 1);
  EXPECT_STREQ(before, "Raster editor"); // the old table is still alive
}

TEST(CatalogueCompiler, RefusesTextsTheFormatCannotCarry) {
  const fs::path dir = catalogtest::scratch("compiler");
  const fs::path tool = build() / "plugin" / "catalogc";
  ASSERT_TRUE(fs::exists(tool));
  const auto compile = [&](const std::string &text) {
    // The temporary stream is closed at the end of this statement, so the tool finds the complete
    // text.
    std::ofstream(dir / "in.txt") << text;
    const std::string command = tool.string() + " " + (dir / "in.txt").string() + " " +
                                (dir / "out.pmt").string() + " 2>/dev/null";
    return std::system(command.c_str());
  };
  // Refused in turn: the record delimiter inside a text, a number used twice, a line without a
  // number, a byte that is not UTF-8, and a text one byte over the 1,024 limit.
  EXPECT_NE(compile("1 a|b\n"), 0);
  EXPECT_NE(compile("1 a\n1 b\n"), 0);
  EXPECT_NE(compile("x text\n"), 0);
  EXPECT_NE(compile("1 bad \xFF byte\n"), 0);
  EXPECT_NE(compile("1 " + std::string(1025, 'x') + "\n"), 0);
  // The numbers come out of order and leave out 1. The table must still be sorted by number, with
  // an empty text in the gap, and 1,024 bytes must just fit.
  ASSERT_EQ(compile("# comment\n2 tab\\there\n0 \xE5\xAD\x97\\n\\\\\n3 " + std::string(1024, 'y') + "\n"), 0);
  auto table = readCompiled(dir / "out.pmt");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->count, 4);
  EXPECT_STREQ(table->texts[0], "\xE5\xAD\x97\n\\");
  EXPECT_STREQ(table->texts[1], "");
  EXPECT_STREQ(table->texts[2], "tab\there");
  EXPECT_EQ(std::string(table->texts[3]), std::string(1024, 'y'));
}

} // namespace
