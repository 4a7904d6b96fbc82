// Test support for the session: a session run on a script held in memory,
// its command-line output kept, and recorders of the reactors' events.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/script/script.h"

namespace apptest {

// A session on the script text with one new drawing open.
struct ScriptedSession {
  // The output callback holds this object's address, so a ScriptedSession must stay where it was
  // built. With newDrawing false no document is opened here, which lets a test add a reactor
  // before the first one is created.
  explicit ScriptedSession(const std::string &text, bool newDrawing = true)
      : script(text, "test.scr"),
        session(script, [this](std::string_view t) { out.append(t); }) {
    if (newDrawing) session.documents().newDocument();
  }
  // Needs a current document, so a session built with newDrawing false must open one first.
  host::Database &db() { return session.documents().curDocument()->database(); }
  int run() { return session.runScript(); }

  // Members are built in this order and destroyed in reverse: the text and the script exist before
  // the session that uses them and outlast it.
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

// The live entities of model space, in drawing order.
inline std::vector<host::EntityData> modelSpace(host::Database &db) {
  std::vector<host::EntityData> out;
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : block->entities()) {
    // An id that does not open for reading is left out. What is pushed is a copy, so the result
    // does not follow later changes to the drawing.
    auto ent = db.open<host::Entity>(id, host::OpenMode::ForRead);
    if (ent) out.push_back(ent->data());
  }
  return out;
}

// A private scratch folder under the test folder.
inline std::filesystem::path scratch(const std::string &name) {
  // The process id keeps test programs running at the same time out of each other's folders;
  // within one process, a second call with the same name empties the folder the first one made.
  const std::filesystem::path dir = std::filesystem::path(KORVANE_TEST_TMP) / ("hostapp-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Records every editor and document-manager event as "event NAME".
class EventLog : public host::EditorReactor, public host::DocManagerReactor {
public:
  // Both reactor interfaces write to this one list, so the order between editor and document
  // events can be checked. Each side has its own registration, addEditorReactor and addReactor,
  // and the log hears just the sides it was given to.
  std::vector<std::string> events;
  void commandWillStart(const std::string &n) override { events.push_back("commandWillStart " + n); }
  void commandEnded(const std::string &n) override { events.push_back("commandEnded " + n); }
  void commandCancelled(const std::string &n) override { events.push_back("commandCancelled " + n); }
  void commandFailed(const std::string &n) override { events.push_back("commandFailed " + n); }
  void beginSave(host::Database &, const std::string &) override { events.push_back("beginSave"); }
  void saveComplete(host::Database &, const std::string &) override { events.push_back("saveComplete"); }
  void abortSave(host::Database &) override { events.push_back("abortSave"); }
  void beginOpen(const std::string &) override { events.push_back("beginOpen"); }
  void endOpen(host::Database &, const std::string &) override { events.push_back("endOpen"); }
  void beginClose(host::Database &) override { events.push_back("beginClose"); }
  void beginQuit() override { events.push_back("beginQuit"); }
  void documentCreated(host::Document &d) override { events.push_back("created " + d.title()); }
  void documentToBeDestroyed(host::Document &d) override { events.push_back("toBeDestroyed " + d.title()); }
  void documentLockModeChanged(host::Document &d, host::LockMode, host::LockMode now,
                               const std::string &cmd) override {
    // The old mode is left out. The new one is written as its number, followed by the command name
    // if there is one: "lock Drawing1.dxf 4 GTEST", or "lock Drawing1.dxf 0" without.
    events.push_back("lock " + d.title() + " " + std::to_string(static_cast<int>(now)) + (cmd.empty() ? "" : " " + cmd));
  }
  void documentBecameCurrent(host::Document &d) override { events.push_back("becameCurrent " + d.title()); }
  void documentToBeActivated(host::Document &d) override { events.push_back("toBeActivated " + d.title()); }
  void documentToBeDeactivated(host::Document &d) override { events.push_back("toBeDeactivated " + d.title()); }
  void documentActivationModified(bool on) override { events.push_back(on ? "activation on" : "activation off"); }
};

} // namespace apptest
