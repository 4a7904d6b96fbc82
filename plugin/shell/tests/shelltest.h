// Test support for the module's shell: catalogues written into a private
// support folder, and a host session on a script with the module loaded
// through its linked entry point.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "plugin/shell/entry.h"

namespace shelltest {

using Texts = std::map<int, std::string>;

// Writes a catalogue in the module's byte form: a '$' header line, then each
// text as a record between '|', every byte stored as its complement.
inline void writeCatalogue(const std::filesystem::path &path, const Texts &texts) {
  std::string plain = "$ test catalogue\n";
  const int last = texts.empty() ? -1 : texts.rbegin()->first;
  for (int n = 0; n <= last; ++n) {
    auto it = texts.find(n);
    plain += "|" + (it != texts.end() ? it->second : std::string()) + "|\n";
  }
  std::string stored;
  for (unsigned char c : plain) stored.push_back(static_cast<char>(c == 0xE5 ? 0xE5 : 255 - c));
  std::ofstream(path, std::ios::binary) << stored;
}

// The local names of the command table's rows ("C:" + global name).
inline Texts commandTexts() {
  return {
    {353, "C:GTRACE"}, {355, "C:GPASTE"}, {356, "C:GSAVE"}, {357, "C:GCUT"}, {358, "C:GCROP"},
    {359, "C:GRASTER"}, {360, "C:GERASE"}, {361, "C:GSPECKL"}, {362, "C:GCOPY"}, {363, "C:GMOVE"},
    {364, "C:GSCALE"}, {365, "C:GROTATE"}, {366, "C:GMIRROR"}, {367, "C:GDESKEW"}, {368, "C:GVECTOR"},
    {369, "C:GINFO"}, {371, "C:GCHANGE"}, {373, "C:GCREATE"}, {376, "C:GSMOOTH"}, {377, "C:GINVERT"},
    {378, "C:GRESIZE"}, {380, "C:GTURN"}, {381, "C:GARRAY"}, {582, "C:GHELP"}, {583, "C:GINACTIVE"},
    {383, "C:GREFLCT"}, {386, "C:GCONVRT"}, {387, "C:GRUB"}, {388, "C:GOSNAP"}, {614, "C:GTCONVRT"},
    {616, "C:GEDGE"}, {684, "C:GECONVRT"}, {617, "C:GTCONFIG"}, {632, "C:GTRAIN"}, {1054, "C:GARC"},
    {1055, "C:GCIRCLE"}, {669, "C:GLINE"}, {672, "C:GOFFSET"}, {682, "C:GADESKEW"}, {727, "C:GQEL"},
    {596, "C:GBURN"}, {780, "C:GACTIVE"}, {781, "C:GATTACH"}, {844, "C:RNONE"}, {834, "C:REND"},
    {835, "C:RINT"}, {836, "C:RNEA"}, {843, "C:REDGE"}, {839, "C:RMID"}, {837, "C:RPER"}, {841, "C:RCEN"},
    {838, "C:RPERA"}, {842, "C:RTAN"}, {840, "C:RMIDA"}, {905, "C:GWARP"}, {911, "C:GVSCAN"},
    {925, "C:GSCAN"}, {940, "C:GCELEV"}, {941, "C:GRAHEAD"}, {942, "C:GRELIMIT"}, {943, "C:GJOIN"},
    {944, "C:GVSKEW"}, {945, "C:GCONCEN"}, {946, "C:GCALIKE"}, {1019, "C:GAUTOSNAP"}, {1058, "C:GACLEAN"},
    {1059, "C:GCLEANIOP"}, {1076, "C:GFILTER"}, {1077, "C:GSEPARATE"}, {1078, "C:GREDUCE"},
    {1095, "C:GBITONAL"}, {1145, "C:GSLICE"}, {1146, "C:GRECTANGLE"}, {1148, "C:GLINE2"}, {1151, "C:GCLINE"},
    {1152, "C:GCARC"}, {1153, "C:GCCIRCLE"}, {1154, "C:GCCIRCLE2P"}, {1158, "C:GDETACH"}, {1167, "C:GTEXT"},
    {1168, "C:GCTEXT"}, {1174, "C:GHYBRIDMODE"}, {1179, "C:GHTEXT"}, {1181, "C:GROTRECTANGLE"},
    {1196, "C:GMCOPY"}, {374, "C:GCOORDS"}, {1212, "C:GPDFATTACH"}, {1213, "C:GPDFSAVE"},
  };
}

inline Texts mainTexts() {
  Texts t = commandTexts();
  t[135] = "YES";
  t[136] = "Y";
  t[137] = "NO";
  t[138] = "N";
  for (int i = 0; i < 10; ++i) t[199 + i] = "SEL" + std::to_string(i);
  t[262] = "CMDECHO";
  t[332] = "ACADVER";
  t[556] = "NONE";
  t[557] = "ENDPOINT";
  t[558] = "MIDPOINT";
  t[562] = "MID";
  t[663] = "Raster editor";
  t[668] = "OSMODE";
  t[853] = "This command is disabled.\n";
  t[1031] = "Raster snaps cannot be nested.";
  t[1060] = "Test plot done.\n";
  return t;
}

inline Texts dialogTexts() {
  Texts t;
  t[0] = "Cannot load the dialog file ";
  t[1] = "Cannot open the dialog ";
  t[14] = "Value out of range.";
  t[18] = "CMDDIA";
  t[19] = "FILEDIA";
  t[21] = "Widths in inches";
  t[22] = "Widths in millimetres";
  const char *colours[] = {"Red", "Yellow", "Green", "Cyan", "Blue", "Magenta", "White"};
  for (int c = 1; c <= 7; ++c) t[22 + c] = std::string("%2d  ") + colours[c - 1] + "  %.3f";
  t[54] = "%2d  Pen %d  %.3f";
  t[181] = "Save changes";
  return t;
}

// A private folder for one test, under the test scratch folder.
inline std::filesystem::path scratch(const std::string &name) {
  const std::filesystem::path dir =
      std::filesystem::path(KORVANE_TEST_TMP) / ("pluginshell-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data");
  return dir;
}

// A program folder whose data/ holds the catalogues asked for.
struct SupportFolder {
  explicit SupportFolder(const std::string &name, bool dialogCatalogue = true, bool mainCatalogue = true,
                         const Texts &main = mainTexts(), const Texts &dialog = dialogTexts())
      : dir(scratch(name)) {
    if (dialogCatalogue) writeCatalogue(dir / "data" / "breldlg.pmt", dialog);
    if (mainCatalogue) writeCatalogue(dir / "data" / "brel.pmt", main);
    // The debug log goes into the folder too.
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  }
  std::filesystem::path dir;
};

// A session on the script, its program folder the support folder; drawings
// are opened by the test.
struct ModuleSession {
  ModuleSession(const std::string &text, const SupportFolder &support)
      : script(text, "test.scr"), session(script, [this](std::string_view t) { out.append(t); }, options(support)) {}

  static host::SessionOptions options(const SupportFolder &support) {
    host::SessionOptions o;
    o.programDir = support.dir.string();
    return o;
  }
  host::Module *load() {
    std::string error;
    host::Module *m = session.modules().loadLinked("rasedit", acrxEntryPoint, &error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  }
  int groupSize() { return static_cast<int>(session.commands().groupCommands("VYR_").size()); }
  size_t count(const std::string &text) const {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }

  std::string out;
  host::ScriptSource script;
  host::Session session;
};

} // namespace shelltest
