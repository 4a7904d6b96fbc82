// The command group "VYR_": one static table of 89 rows naming each command,
// its local name (a main-catalogue text "C:NAME"), its flags, its enable
// state and the wrapper the host calls; registration and removal of the
// group; the command prologues and the end-of-command handler that keep the
// command state and the document activation lock; and the function-code
// dispatch of the entry point.
#pragma once

#include <cstdint>

using CommandHandler = void (*)();

struct CommandEntry {
  const char *group;      // "VYR_"
  const char *globalName; // fixed literal
  const char *localName;  // main-catalogue text "C:NAME" (not owned)
  CommandHandler handler; // the wrapper, or DisabledCommandStub
  std::int32_t flags;     // 0 modal, 1 transparent, 2 pick set
  std::int16_t enableState; // 1 enabled, 2 disabled by the configuration
};

inline constexpr int CommandCount = 89;
inline constexpr const char *CommandGroupName = "VYR_";

extern CommandEntry CommandTable[CommandCount];

// Command state shared with the entry point (0 or 1 each).
extern int CommandRunning;
extern int GuardedCommandActive;
extern int GuardedCommandRefused;
extern int CommandsRegistered;

// Writes every row's global and local name (the catalogue must be read).
void FillCommandNames();
// Registers the first count rows with their help topics; 1 when all were,
// else 0 with none of them left registered.
int RegisterCommands(CommandEntry *table, int count);
// Removes the group and clears CommandsRegistered.
void RemoveCommands();
// Gives state to the first row whose local name equals localName exactly;
// 1 when one did, else 0.
int SetCommandState(const char *localName, int state);
// Handler of a command disabled by the configuration: prints text 853.
void DisabledCommandStub();

// Prologues (1 go on, 0 refused) and the end-of-command handler.
int BeginCommand();
int BeginGuardedCommand();
void EndCommand();
int IsCommandActive();

// The entry point's invoke-function message: runs the handler of the row
// named by the function code (0 to 88), else nothing.
void InvokeFunction();
