// The command stack: every command the user can type, grouped by the module
// that registered it. A command is found by its local name, by "_" and its
// global name, and (transparent ones, inside a prompt) by "'" and either
// name; names compare without regard to case. Groups are searched newest
// first, so a module's command can stand in front of a host command of the
// same name until its group is removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

class Session;

// Command flags (addCommand); the values the plug-in passes.
inline constexpr int ACRX_CMD_MODAL = 0;
inline constexpr int ACRX_CMD_TRANSPARENT = 1;
inline constexpr int ACRX_CMD_USEPICKSET = 2;
inline constexpr int ACRX_CMD_REDRAW = 4;
inline constexpr int ACRX_CMD_NOHISTORY = 0x80000;

// What a command answers: RTNORM when done, RTCAN when cancelled (the
// answers ran out or the user escaped), RTERROR/RTFAIL when it failed.
using CommandFunction = std::function<int()>;

struct Command {
  std::string group;
  std::string globalName;
  std::string localName;
  int flags = ACRX_CMD_MODAL;
  CommandFunction fn;
  int funcCode = -1;
  // Help topic set by acedSetFunHelp-style registration.
  std::string helpFile;
  std::string helpTopic;
  // UNDO and U: not an undo step of their own.
  bool undoCommand = false;
  bool transparent() const { return (flags & ACRX_CMD_TRANSPARENT) != 0; }
};

class CommandStack {
public:
  explicit CommandStack(Session &session) : session_(session) {}

  // false when the group already holds a command of that global or local
  // name (nothing is added then), or a name is empty.
  bool addCommand(const std::string &group, const std::string &globalName,
                  const std::string &localName, int flags, CommandFunction fn, int funcCode = -1);
  // Removes every command of the group; false when it had none.
  bool removeGroup(const std::string &group);
  bool removeCommand(const std::string &group, const std::string &globalName);

  // A typed name: "LINE", "_LINE", "_.LINE", ".LINE", "'ZOOM". Null when no
  // command answers to it. insidePrompt: only transparent commands, and only
  // when typed with "'".
  const Command *lookup(const std::string &typed, bool insidePrompt = false) const;
  const Command *lookupGlobal(const std::string &globalName) const;
  const Command *lookupLocal(const std::string &localName) const;
  Command *findMutable(const std::string &localOrGlobal);
  std::vector<const Command *> groupCommands(const std::string &group) const;

  // Runs a command with the editor reactors' start and end notifications.
  // Answers the command's result; an unknown name prints "Unknown command"
  // and answers RTERROR.
  int run(const std::string &typed);
  // Runs a transparent command from inside a prompt ("'NAME").
  int runTransparent(const std::string &typed);
  // A command run by a command (acedCommand style): tokens[0] names it, the
  // rest answer its prompts; when they are used up the command is cancelled
  // rather than reading on into the script. RTERROR for an empty list.
  int runWithArguments(const std::vector<std::string> &tokens);

  // Global name of the command running now (innermost); empty when none.
  std::string activeCommand() const;
  int depth() const { return static_cast<int>(active_.size()); }

private:
  int invoke(const Command &cmd, bool transparent);

  Session &session_;
  std::vector<Command> commands_; // in registration order
  std::vector<std::string> active_;
};

} // namespace host
