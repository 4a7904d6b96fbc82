// The command table of the group "VYR_": its 89 rows, their names from the
// main catalogue, registration with the host's command stack (all rows or
// none), removal, the configuration's enable state, and the function-code
// dispatch. Each row's wrapper runs the row's prologue and then its body; a
// C++ exception out of a body ends the command, not the session.
#include "plugin/shell/commandtable.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/caught.h"

namespace {

using CommandBody = int (*)();

struct CommandRow {
  const char *globalName;
  int text; // main-catalogue number of "C:NAME"; 0: the global name is also the local one
  std::int32_t flags;
  bool guarded;
  CommandBody body;
};

constexpr CommandRow CommandRows[CommandCount] = {
    {"GTRACE", 353, 0, false, GTRACE},
    {"GPASTE", 355, 0, false, GPASTE},
    {"GSAVE", 356, 0, false, GSAVE},
    {"GCUT", 357, 0, false, GCUT},
    {"GCROP", 358, 0, false, GCROP},
    {"GRASTER", 359, 2, false, GRASTER},
    {"GERASE", 360, 0, false, GERASE},
    {"GSPECKL", 361, 0, false, GSPECKL},
    {"GCOPY", 362, 0, false, GCOPY},
    {"GMOVE", 363, 0, false, GMOVE},
    {"GSCALE", 364, 0, false, GSCALE},
    {"GROTATE", 365, 0, false, GROTATE},
    {"GMIRROR", 366, 0, false, GMIRROR},
    {"GDESKEW", 367, 0, false, GDESKEW},
    {"GVECTOR", 368, 0, false, GVECTOR},
    {"GINFO", 369, 0, false, GINFO},
    {"GCHANGE", 371, 0, false, GCHANGE},
    {"GCREATE", 373, 0, false, GCREATE},
    {"TESTPLOT", 0, 0, false, TESTPLOT},
    {"GSMOOTH", 376, 0, false, GSMOOTH},
    {"GINVERT", 377, 0, false, GINVERT},
    {"GRESIZE", 378, 0, false, GRESIZE},
    {"GTURN", 380, 0, false, GTURN},
    {"GARRAY", 381, 0, false, GARRAY},
    {"GHELP", 582, 0, false, GHELP},
    {"GINACTIVE", 583, 0, false, GINACTIVE},
    {"GREFLCT", 383, 0, false, GREFLCT},
    {"GCONVRT", 386, 0, false, GCONVRT},
    {"GRUB", 387, 0, false, GRUB},
    {"GOSNAP", 388, 0, false, GOSNAP},
    {"GTCONVRT", 614, 0, false, [] { return GTCONVRT(1); }},
    {"GEDGE", 616, 0, false, GEDGE},
    {"GECONVRT", 684, 0, false, GECONVRT},
    {"GTCONFIG", 617, 0, false, [] { return GTCONFIG(1); }},
    {"GTRAIN", 632, 0, false, [] { return GTRAIN(1); }},
    {"GARC", 1054, 0, false, GARC},
    {"GCIRCLE", 1055, 0, false, GCIRCLE},
    {"GLINE", 669, 0, false, GLINE},
    {"GOFFSET", 672, 0, false, GOFFSET},
    {"GADESKEW", 682, 0, false, GADESKEW},
    {"GQEL", 727, 0, false, GQEL},
    {"GBURN", 596, 0, false, GBURN},
    {"GACTIVE", 780, 0, false, GACTIVE},
    {"GATTACH", 781, 0, false, GATTACH},
    {"RNONE", 844, 1, true, [] { return RasterSnapCommand(0); }},
    {"REND", 834, 1, true, [] { return RasterSnapCommand(1); }},
    {"RINT", 835, 1, true, [] { return RasterSnapCommand(2); }},
    {"RNEA", 836, 1, true, [] { return RasterSnapCommand(4); }},
    {"REDGE", 843, 1, true, [] { return RasterSnapCommand(8); }},
    {"RMID", 839, 1, true, [] { return RasterSnapCommand(16); }},
    {"RPER", 837, 1, true, [] { return RasterSnapCommand(32); }},
    {"RCEN", 841, 1, true, [] { return RasterSnapCommand(64); }},
    {"RPERA", 838, 1, true, [] { return RasterSnapCommand(128); }},
    {"RTAN", 842, 1, true, [] { return RasterSnapCommand(256); }},
    {"RMIDA", 840, 1, true, [] { return RasterSnapCommand(512); }},
    {"GWARP", 905, 0, false, GWARP},
    {"GVSCAN", 911, 0, true, GVSCAN},
    {"GSCAN", 925, 0, true, GSCAN},
    {"GCELEV", 940, 0, true, GCELEV},
    {"GRAHEAD", 941, 2, true, GRAHEAD},
    {"GRELIMIT", 942, 0, true, GRELIMIT},
    {"GJOIN", 943, 0, true, GJOIN},
    {"GVSKEW", 944, 2, true, GVSKEW},
    {"GCONCEN", 945, 2, true, GCONCEN},
    {"GCALIKE", 946, 2, true, GCALIKE},
    {"GAUTOSNAP", 1019, 0, false, GAUTOSNAP},
    {"GACLEAN", 1058, 0, false, GACLEAN},
    {"GCLEANIOP", 1059, 0, false, GCLEANIOP},
    {"GFILTER", 1076, 0, false, GFILTER},
    {"GSEPARATE", 1077, 0, false, GSEPARATE},
    {"GREDUCE", 1078, 0, false, GREDUCE},
    {"GBITONAL", 1095, 0, false, GBITONAL},
    {"GSLICE", 1145, 0, false, GSLICE},
    {"GRECTANGLE", 1146, 0, false, GRECTANGLE},
    {"GLINE2", 1148, 0, false, GLINE2},
    {"GCLINE", 1151, 0, false, GCLINE},
    {"GCARC", 1152, 0, false, GCARC},
    {"GCCIRCLE", 1153, 0, false, GCCIRCLE},
    {"GCCIRCLE2P", 1154, 0, false, GCCIRCLE2P},
    {"GDETACH", 1158, 0, false, GDETACH},
    {"GTEXT", 1167, 0, false, GTEXT},
    {"GCTEXT", 1168, 0, false, GCTEXT},
    {"GHYBRIDMODE", 1174, 0, false, GHYBRIDMODE},
    {"GHTEXT", 1179, 0, false, GHTEXT},
    {"GROTRECTANGLE", 1181, 0, false, GROTRECTANGLE},
    {"GMCOPY", 1196, 0, false, GMCOPY},
    {"GCOORDS", 374, 0, false, GCOORDS},
    {"GPDFATTACH", 1212, 0, false, GPDFATTACH},
    {"GPDFSAVE", 1213, 0, false, GPDFSAVE},
};

constexpr int GsaveRow = 2;
// The help file of the group; its topics are the local names.
constexpr const char *HelpFile = "brelwin.chm";
constexpr int HelpKey = 257;

template <int Row> void RowWrapper() {
  const CommandRow &def = CommandRows[Row];
  RunCaught(def.globalName, [&def] {
    acedRetVoid();
    if (Row == GsaveRow) ImageSaveFlag = 1;
    if (def.guarded) {
      if (BeginGuardedCommand() == 0) return;
    } else {
      BeginCommand();
    }
    def.body();
  });
}

template <std::size_t... Row> constexpr auto wrappersOf(std::index_sequence<Row...>) {
  return std::array<CommandHandler, sizeof...(Row)>{RowWrapper<static_cast<int>(Row)>...};
}

constexpr auto Wrappers = wrappersOf(std::make_index_sequence<CommandCount>{});

// The name the command stack knows: the catalogue's "C:NAME" without "C:".
const char *StackName(const char *localName) {
  return std::strncmp(localName, "C:", 2) == 0 ? localName + 2 : localName;
}

} // namespace

CommandEntry CommandTable[CommandCount] = {};

namespace {

// Wrappers, flags and enable states exist from load; names come with the
// catalogue (FillCommandNames).
bool setTableRows() {
  for (int i = 0; i < CommandCount; ++i)
    CommandTable[i] = {CommandGroupName, nullptr, nullptr, Wrappers[static_cast<std::size_t>(i)],
                       CommandRows[i].flags, 1};
  return true;
}

const bool TableRowsSet = setTableRows();

} // namespace

namespace {

// "C:" + the global name, for rows whose catalogue text is missing or is no
// command name: without it such rows would share one local name and the
// group could not be registered.
std::array<std::string, CommandCount> FallbackNames;

} // namespace

void FillCommandNames() {
  (void)TableRowsSet;
  for (int i = 0; i < CommandCount; ++i) {
    const CommandRow &def = CommandRows[i];
    CommandTable[i].globalName = def.globalName;
    if (def.text == 0) {
      CommandTable[i].localName = def.globalName;
      continue;
    }
    const char *text = PromptText(def.text);
    if (std::strncmp(text, "C:", 2) == 0 && text[2] != '\0') {
      CommandTable[i].localName = text;
    } else {
      FallbackNames[static_cast<std::size_t>(i)] = std::string("C:") + def.globalName;
      CommandTable[i].localName = FallbackNames[static_cast<std::size_t>(i)].c_str();
    }
  }
}

int RegisterCommands(CommandEntry *table, int count) {
  for (int i = 0; i < count; ++i)
    if (table[i].enableState == 2) table[i].handler = DisabledCommandStub;
  host::CommandStack *stack = acedRegCmds();
  if (stack == nullptr) return 0;
  int added = 0;
  bool ok = true;
  for (; added < count && ok; ++added) {
    CommandEntry &row = table[added];
    if (row.globalName == nullptr || row.localName == nullptr) {
      ok = false;
      break;
    }
    const CommandHandler handler = row.handler;
    if (!stack->addCommand(row.group, row.globalName, StackName(row.localName), row.flags, [handler] {
          handler();
          return host::RTNORM;
        })) {
      ok = false;
      break;
    }
    // The topic is the local name without its "C:".
    if (acedSetFunHelp(row.localName, HelpFile, StackName(row.localName), HelpKey) != host::RTNORM) {
      ++added;
      ok = false;
      break;
    }
  }
  if (!ok) {
    // Take back what this attempt added, so that the next one can succeed.
    for (int i = 0; i < added; ++i) stack->removeCommand(table[i].group, table[i].globalName);
    return 0;
  }
  CommandsRegistered = 1;
  return 1;
}

void RemoveCommands() {
  if (host::CommandStack *stack = acedRegCmds()) stack->removeGroup(CommandGroupName);
  CommandsRegistered = 0;
}

int SetCommandState(const char *localName, int state) {
  if (localName == nullptr) return 0;
  for (CommandEntry &row : CommandTable)
    if (row.localName != nullptr && std::strcmp(row.localName, localName) == 0) {
      row.enableState = static_cast<std::int16_t>(state);
      return 1;
    }
  return 0;
}

void InvokeFunction() {
  acedRetVoid();
  const int code = acedGetFunCode();
  if (code >= 0 && code < CommandCount && CommandTable[code].handler != nullptr) CommandTable[code].handler();
}
