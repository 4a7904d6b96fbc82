// A scripted session watched by every kind of reactor at once: the events
// of opening a drawing, modifying, erasing, undoing and saving it, in the
// order they happen.
#include <fstream>

#include "host/app/tests/apptest.h"

using apptest::EventLog;
using apptest::ScriptedSession;

namespace fs = std::filesystem;

namespace {

// Adds database events to the log, attached to each document as it is made.
class Watcher : public EventLog, public host::DatabaseReactor {
public:
  // Database events are heard only from this point on, so whatever was put into the database
  // before the document was announced is not in the log.
  void documentCreated(host::Document &d) override {
    EventLog::documentCreated(d);
    d.database().addReactor(this);
    watched.push_back(&d.database());
  }
  // The reactor is taken off while the database still exists, and the pointer is forgotten with
  // it.
  void documentToBeDestroyed(host::Document &d) override {
    EventLog::documentToBeDestroyed(d);
    d.database().removeReactor(this);
    std::erase(watched, &d.database());
  }
  void objectAppended(const host::Database &, const host::DbObject &o) override {
    // Only circles are logged, so that other objects added to the database do not disturb the
    // expected list.
    if (std::string(o.kindName()) == "CIRCLE") events.push_back("appended CIRCLE");
  }
  void objectUnappended(const host::Database &, const host::DbObject &o) override {
    if (std::string(o.kindName()) == "CIRCLE") events.push_back("unappended CIRCLE");
  }
  void objectErased(const host::Database &, const host::DbObject &o, bool erasing) override {
    events.push_back(std::string(erasing ? "erased " : "unerased ") + o.kindName());
  }
  // Databases currently being listened to; the documents own them, not this list.
  std::vector<host::Database *> watched;
};

} // namespace

TEST(Reactors, OpenModifyEraseUndoSaveInOrder) {
  const fs::path dir = apptest::scratch("reactors");
  const std::string file = (dir / "start.dxf").string();
  {
    // The inner scope ends this session before the next one opens the file it saved.
    ScriptedSession maker("CIRCLE 0,0 1\nSAVEAS \"" + file + "\"\n");
    ASSERT_EQ(maker.run(), host::RTNORM) << maker.out;
  }
  // L answers ERASE with the last object and the empty answer after it ends the selection. U then
  // takes back the ERASE alone, so the circle is present again when QSAVE runs.
  ScriptedSession s("OPEN \"" + file + "\"\nCIRCLE 5,5 2\nERASE L \nU\nQSAVE\nCLOSE\n", false);
  Watcher w;
  s.session.documents().addReactor(&w);
  s.session.addEditorReactor(&w);
  ASSERT_EQ(s.run(), host::RTNORM) << s.out;
  // w is declared after s and so is destroyed before it. Without these two removals the session
  // would still hold pointers to a dead reactor during its own destruction.
  s.session.documents().removeReactor(&w);
  s.session.removeEditorReactor(&w);
  std::vector<std::string> seen;
  for (const std::string &e : w.events)
    if (e.rfind("lock ", 0) != 0) seen.push_back(e);
  // Lock events were filtered out above. Undoing the erase shows up as unerased, not as a second
  // append, and each database event falls between the start and end of its command.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "commandWillStart OPEN", "beginOpen", "created start.dxf", "toBeActivated start.dxf",
                      "becameCurrent start.dxf", "endOpen", "commandEnded OPEN",
                      "commandWillStart CIRCLE", "appended CIRCLE", "commandEnded CIRCLE",
                      "commandWillStart ERASE", "erased CIRCLE", "commandEnded ERASE",
                      "commandWillStart U", "unerased CIRCLE", "commandEnded U",
                      "commandWillStart QSAVE", "beginSave", "saveComplete", "commandEnded QSAVE",
                      "commandWillStart CLOSE", "beginClose", "toBeDestroyed start.dxf", "commandEnded CLOSE"}));
}
