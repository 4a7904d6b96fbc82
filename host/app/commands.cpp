// Command registration, lookup by the names a user types, and running.
#include "host/app/commands.h"

#include <algorithm>
#include <cctype>

#include "host/app/session.h"
#include "host/core/result.h"
#include "host/db/database.h"

namespace host {

namespace {

bool sameName(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

} // namespace

bool CommandStack::addCommand(const std::string &group, const std::string &globalName,
                              const std::string &localName, int flags, CommandFunction fn, int funcCode) {
  if (group.empty() || globalName.empty() || localName.empty() || !fn) return false;
  for (const Command &c : commands_)
    if (sameName(c.group, group) && (sameName(c.globalName, globalName) || sameName(c.localName, localName)))
      return false;
  commands_.push_back({group, globalName, localName, flags, std::move(fn), funcCode, {}, {}});
  return true;
}

bool CommandStack::removeGroup(const std::string &group) {
  return std::erase_if(commands_, [&](const Command &c) { return sameName(c.group, group); }) != 0;
}

bool CommandStack::removeCommand(const std::string &group, const std::string &globalName) {
  return std::erase_if(commands_, [&](const Command &c) {
           return sameName(c.group, group) && sameName(c.globalName, globalName);
         }) != 0;
}

const Command *CommandStack::lookupGlobal(const std::string &globalName) const {
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    if (sameName(it->globalName, globalName)) return &*it;
  return nullptr;
}

const Command *CommandStack::lookupLocal(const std::string &localName) const {
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    if (sameName(it->localName, localName)) return &*it;
  return nullptr;
}

Command *CommandStack::findMutable(const std::string &localOrGlobal) {
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    if (sameName(it->localName, localOrGlobal) || sameName(it->globalName, localOrGlobal)) return &*it;
  return nullptr;
}

const Command *CommandStack::lookup(const std::string &typed, bool insidePrompt) const {
  std::string name = typed;
  bool apostrophe = false;
  if (!name.empty() && name.front() == '\'') {
    apostrophe = true;
    name.erase(0, 1);
  }
  if (insidePrompt && !apostrophe) return nullptr;
  // "_" asks for the global name; "." for the host's own command even when
  // a module's command stands in front of it; both may come in any order.
  bool global = false, builtIn = false;
  while (!name.empty() && (name.front() == '_' || name.front() == '.')) {
    (name.front() == '_' ? global : builtIn) = true;
    name.erase(0, 1);
  }
  if (name.empty()) return nullptr;
  const Command *found = nullptr;
  // With "." the host's own command comes first, then any other.
  for (int pass = builtIn ? 0 : 1; pass < 2 && found == nullptr; ++pass)
    for (auto it = commands_.rbegin(); it != commands_.rend() && found == nullptr; ++it) {
      if (pass == 0 && !sameName(it->group, "ACAD")) continue;
      if (global ? sameName(it->globalName, name) : sameName(it->localName, name)) found = &*it;
    }
  if (found != nullptr && apostrophe && !found->transparent()) return nullptr;
  return found;
}

std::vector<const Command *> CommandStack::groupCommands(const std::string &group) const {
  std::vector<const Command *> out;
  for (const Command &c : commands_)
    if (sameName(c.group, group)) out.push_back(&c);
  return out;
}

std::string CommandStack::activeCommand() const { return active_.empty() ? std::string() : active_.back(); }

int CommandStack::run(const std::string &typed) {
  const Command *cmd = lookup(typed, false);
  if (cmd == nullptr) {
    session_.print("Unknown command \"" + typed + "\".\n");
    return RTERROR;
  }
  return invoke(*cmd, false);
}

int CommandStack::runTransparent(const std::string &typed) {
  const Command *cmd = lookup(typed, true);
  if (cmd == nullptr) {
    session_.print("Unknown transparent command \"" + typed + "\".\n");
    return RTERROR;
  }
  session_.print(">>" + cmd->localName + "\n");
  return invoke(*cmd, true);
}

int CommandStack::runWithArguments(const std::vector<std::string> &tokens) {
  if (tokens.empty()) return RTERROR;
  TokenList args(std::vector<std::string>(tokens.begin() + 1, tokens.end()));
  session_.answers().push(args);
  // The list goes with this frame, also when the command throws.
  struct Pop {
    Session &s;
    ~Pop() { s.answers().pop(); }
  } pop{session_};
  return run(tokens.front());
}

int CommandStack::invoke(const Command &found, bool transparent) {
  // A copy: the command may remove its own group while it runs.
  const Command cmd = found;
  Document *doc = session_.documents().curDocument();
  const bool outer = active_.empty();
  // Each outermost command is one undo step of the drawing it ran in, and
  // holds the document locked for automatic writes while it runs.
  const bool bracket = doc != nullptr && !transparent;
  size_t stepsBefore = 0;
  if (bracket) {
    session_.documents().lockDocument(*doc, LockMode::AutoWrite, cmd.globalName);
    if (outer && !cmd.undoCommand) {
      stepsBefore = doc->database().undoSteps();
      doc->database().beginUndoGroup();
    }
  }
  active_.push_back(cmd.globalName);
  session_.notifyEditor([&](EditorReactor &r) { r.commandWillStart(cmd.globalName); });
  const int status = cmd.fn();
  if (status == RTNORM)
    session_.notifyEditor([&](EditorReactor &r) { r.commandEnded(cmd.globalName); });
  else if (status == RTCAN)
    session_.notifyEditor([&](EditorReactor &r) { r.commandCancelled(cmd.globalName); });
  else
    session_.notifyEditor([&](EditorReactor &r) { r.commandFailed(cmd.globalName); });
  active_.pop_back();
  // The document may have been closed by the command (CLOSE, QUIT).
  if (bracket) {
    DocumentManager &docs = session_.documents();
    for (int i = 0; i < docs.documentCount(); ++i)
      if (docs.document(i) == doc) {
        if (outer && !cmd.undoCommand && doc->database().undoGroupOpen()) {
          doc->database().endUndoGroup();
          // A failed command leaves the drawing as it found it.
          if (status != RTNORM && status != RTCAN && doc->database().undoSteps() > stepsBefore)
            doc->database().undo();
        }
        docs.unlockDocument(*doc);
      }
  }
  return status;
}

} // namespace host
