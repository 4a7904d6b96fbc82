// Plug-in modules: shared libraries with the entry point
//   extern "C" int acrxEntryPoint(int message, void *packet);
// The host loads a module only from a path its user gave (the program's
// command line, or the program's own folder), never from a name read out of
// a drawing, a script or a catalogue. Each module receives the life-cycle
// messages in the host's order: init application once, load drawing for each
// open document (and each one opened later), invoke function for its LISP
// functions without a registered function, save before each save, unload
// drawing as each document closes, pre-quit at quit, unload application.
// The packet of the application messages is the Module itself; that of the
// drawing messages is the Document.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

class Session;
class Document;

// Message codes of the entry point.
inline constexpr int kInitAppMsg = 1;
inline constexpr int kUnloadAppMsg = 2;
inline constexpr int kLoadDwgMsg = 3;
inline constexpr int kUnloadDwgMsg = 4;
inline constexpr int kInvkSubrMsg = 5;
inline constexpr int kSaveMsg = 9;
inline constexpr int kPreQuitMsg = 13;

using EntryPoint = int (*)(int message, void *packet);

class Module {
public:
  const std::string &path() const { return path_; }
  const std::string &name() const { return name_; }
  // Set by the module at init (unlockApplication / registerAppMDIAware).
  bool unlocked = false;
  bool mdiAware = false;

private:
  friend class ModuleLoader;
  std::string path_;
  std::string name_;
  void *handle_ = nullptr; // dlopen handle; null for a module linked in
  EntryPoint entry_ = nullptr;
};

class ModuleLoader {
public:
  explicit ModuleLoader(Session &session) : session_(session) {}
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader &) = delete;
  ModuleLoader &operator=(const ModuleLoader &) = delete;

  // Opens the shared library at path, finds its entry point, sends init
  // application and load drawing for every open document. Null with *error
  // naming the file when it cannot be opened, lacks the entry point, or is
  // loaded already.
  Module *load(const std::string &path, std::string *error);
  // The same for an entry point linked into the program (tests).
  Module *loadLinked(const std::string &name, EntryPoint entry, std::string *error);
  // Sends unload application and closes the library; false when the module
  // did not unlock itself (it stays loaded).
  bool unload(Module &m);
  // Unload of every module at the end of a session, whether unlocked or not.
  void unloadAll();

  Module *find(const std::string &nameOrPath) const;
  std::vector<Module *> modules() const;

  // Sends one message to every module in load order.
  void broadcast(int message, void *packet);
  int send(Module &m, int message, void *packet);
  // The module whose entry point runs now (null outside any message).
  Module *current() const { return current_; }

  // Every message sent, in order, as "name:code" (tests, transcripts).
  const std::vector<std::string> &log() const { return log_; }

private:
  Module *adopt(std::unique_ptr<Module> m);
  bool loaded(const Module *m) const;

  Session &session_;
  std::vector<std::unique_ptr<Module>> order_; // load order
  Module *current_ = nullptr;
  std::vector<std::string> log_;
};

} // namespace host
