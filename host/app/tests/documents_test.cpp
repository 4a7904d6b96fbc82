// The document manager: documents made current, activation switched off and
// on, nested locks, and every reactor event in its order.
#include "host/app/tests/apptest.h"

#include "host/app/commands.h"

using apptest::EventLog;
using apptest::ScriptedSession;
using host::LockMode;

// Checks the document manager mainly through the events it sends: where order matters, an
// EventLog's whole list is compared, so a missing, extra or misplaced event fails. Titles count up
// from Drawing1.dxf within a session, and a session that starts with a drawing has created
// Drawing1 before the log is registered, so that event is not in the list. Editor events arrive
// only where the log is also given to addEditorReactor. Each registered log is removed before it
// goes out of scope, ahead of the session.
TEST(Documents, NewDocumentsBecomeCurrentInOrder) {
  // Starts without a drawing so that the log is in place for the first document's events.
  ScriptedSession s("", false);
  EventLog log;
  s.session.documents().addReactor(&log);
  host::Document &a = s.session.documents().newDocument();
  host::Document &b = s.session.documents().newDocument();
  EXPECT_EQ(s.session.documents().curDocument(), &b);
  EXPECT_EQ(s.session.documents().documentCount(), 2);
  EXPECT_TRUE(s.session.documents().setCurDocument(a));
  // The first document has no predecessor, so no toBeDeactivated comes before it; on the later
  // switches the old document is announced before the new one.
  EXPECT_EQ(log.events, (std::vector<std::string>{
                            "created Drawing1.dxf", "toBeActivated Drawing1.dxf", "becameCurrent Drawing1.dxf",
                            "created Drawing2.dxf", "toBeDeactivated Drawing1.dxf", "toBeActivated Drawing2.dxf",
                            "becameCurrent Drawing2.dxf", "toBeDeactivated Drawing2.dxf",
                            "toBeActivated Drawing1.dxf", "becameCurrent Drawing1.dxf"}));
  s.session.documents().removeReactor(&log);
}

TEST(Documents, ActivationDisabledKeepsTheCurrentDocument) {
  ScriptedSession s("");
  host::DocumentManager &dm = s.session.documents();
  host::Document &first = *dm.curDocument();
  EventLog log;
  dm.addReactor(&log);
  dm.disableDocumentActivation();
  EXPECT_FALSE(dm.isDocumentActivationEnabled());
  // The document is created but not made current, so "created" is its one event until activation
  // is back on.
  host::Document &second = dm.newDocument();
  EXPECT_EQ(dm.curDocument(), &first);
  EXPECT_FALSE(dm.setCurDocument(second));
  EXPECT_EQ(dm.curDocument(), &first);
  dm.enableDocumentActivation();
  EXPECT_TRUE(dm.setCurDocument(second));
  EXPECT_EQ(log.events, (std::vector<std::string>{"activation off", "created Drawing2.dxf", "activation on",
                                                  "toBeDeactivated Drawing1.dxf", "toBeActivated Drawing2.dxf",
                                                  "becameCurrent Drawing2.dxf"}));
  dm.removeReactor(&log);
}

TEST(Documents, LocksNestAndReportEachChange) {
  ScriptedSession s("");
  host::DocumentManager &dm = s.session.documents();
  host::Document &doc = *dm.curDocument();
  EventLog log;
  dm.addReactor(&log);
  EXPECT_EQ(dm.lockDocument(doc, LockMode::Write, "GTEST"), host::RTNORM);
  EXPECT_EQ(dm.lockDocument(doc, LockMode::Read), host::RTNORM);
  // The innermost lock sets the mode, and each unlock brings back the one beneath it: Write, Read,
  // Write, None.
  EXPECT_EQ(doc.lockMode(), LockMode::Read);
  EXPECT_EQ(dm.unlockDocument(doc), host::RTNORM);
  EXPECT_EQ(doc.lockMode(), LockMode::Write);
  EXPECT_EQ(dm.unlockDocument(doc), host::RTNORM);
  EXPECT_EQ(doc.lockMode(), LockMode::None);
  // One unlock too many is an error and sends no event, so the five calls leave four entries in
  // the log.
  EXPECT_EQ(dm.unlockDocument(doc), host::RTERROR);
  EXPECT_EQ(log.events, (std::vector<std::string>{"lock Drawing1.dxf 4 GTEST", "lock Drawing1.dxf 32",
                                                  "lock Drawing1.dxf 4", "lock Drawing1.dxf 0"}));
  dm.removeReactor(&log);
}

TEST(Documents, ClosingTheCurrentDocumentMakesAnotherCurrent) {
  ScriptedSession s("");
  host::DocumentManager &dm = s.session.documents();
  dm.newDocument();
  EventLog log;
  dm.addReactor(&log);
  s.session.addEditorReactor(&log);
  dm.closeDocument(*dm.curDocument());
  ASSERT_EQ(dm.documentCount(), 1);
  EXPECT_EQ(dm.curDocument()->title(), "Drawing1.dxf");
  // The closed document gets no toBeDeactivated; the remaining one is activated after
  // toBeDestroyed has been sent.
  EXPECT_EQ(log.events, (std::vector<std::string>{"beginClose", "toBeDestroyed Drawing2.dxf",
                                                  "toBeActivated Drawing1.dxf", "becameCurrent Drawing1.dxf"}));
  dm.removeReactor(&log);
  s.session.removeEditorReactor(&log);
}

TEST(Documents, ACommandLocksItsDocumentWhileItRuns) {
  ScriptedSession s("LINE 0,0 10,0 \n");
  EventLog log;
  s.session.documents().addReactor(&log);
  s.session.addEditorReactor(&log);
  EXPECT_EQ(s.run(), host::RTNORM);
  // The lock encloses the command's own events and carries its name; the release has no name.
  EXPECT_EQ(log.events, (std::vector<std::string>{"lock Drawing1.dxf 1 LINE", "commandWillStart LINE",
                                                  "commandEnded LINE", "lock Drawing1.dxf 0"}));
  s.session.documents().removeReactor(&log);
  s.session.removeEditorReactor(&log);
}

TEST(Documents, AReactorRemovedWhileNotifiedHearsNoMore) {
  ScriptedSession s("");
  struct SelfRemoving : host::DocManagerReactor {
    host::DocumentManager *dm = nullptr;
    int heard = 0;
    void documentCreated(host::Document &) override {
      ++heard;
      // Changes the set of reactors from inside a notification, which must not disturb the
      // manager's round through them.
      dm->removeReactor(this);
    }
  } r;
  r.dm = &s.session.documents();
  EventLog after;
  s.session.documents().addReactor(&r);
  s.session.documents().addReactor(&after);
  s.session.documents().newDocument();
  s.session.documents().newDocument();
  EXPECT_EQ(r.heard, 1);
  // The session opened with Drawing1, so the two calls make Drawing2 and Drawing3. r hears the
  // first, and after, registered behind it, still hears the second.
  EXPECT_EQ(std::count(after.events.begin(), after.events.end(), "created Drawing3.dxf"), 1);
  s.session.documents().removeReactor(&after);
}

TEST(Documents, ModifiedUntilSaved) {
  ScriptedSession s("CIRCLE 0,0 5\n");
  host::Document &doc = *s.session.documents().curDocument();
  // Opening a new drawing does not count as a change; the CIRCLE from the script does.
  EXPECT_FALSE(doc.isModified());
  EXPECT_EQ(s.run(), host::RTNORM);
  EXPECT_TRUE(doc.isModified());
  EXPECT_EQ(doc.formatForSave(), host::kSaveFormatR15Dxf);
}
